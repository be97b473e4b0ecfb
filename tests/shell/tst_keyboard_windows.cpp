// The program from the keyboard alone, through the real windows: each step a key press
// at the control that has the focus, as a user without a mouse makes it. Enter drills,
// Ctrl+arrows and Ctrl+Space pick the figures of Level 2, Tab goes round the page, F6
// returns to the grid, Alt+Left goes Back, the menu keys open the context menu at the
// cursor cell, and the filter steps are chosen with the arrows and Enter.
#include "examplewindows.h"
#include "shell/buttonbar.h"
#include "shell/popmenu.h"
#include "shell/sourceviews.h"

#include <QApplication>

using namespace tabulo;
using test::ExampleWindows;

class KeyboardWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    PopMenu &menu() { return *m_run->main->popmenu(); }

    // A key pressed and let go at whichever control has the focus.
    static void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, k, modifiers);
    }

    // The program in front with the focus in the grid of its first page.
    bool startActive(bool report = true)
    {
        if (!(report ? m_run->startReport() : m_run->startLedger(QStringLiteral("sales.csv"))))
            return false;
        QCoreApplication::processEvents();
        m_run->main->activateWindow();
        if (!QTest::qWaitForWindowActive(m_run->main.get()))
            return false;
        GridModel &grid = report ? analysis().VSFlexGridL1() : analysis().VSFlexGridL3();
        return QTest::qWaitFor(
            [&] { return QApplication::focusWidget() == analysis().view(grid); });
    }

    // Arrow presses (with the modifiers) until the cursor is on the cell; false when the
    // arrows cannot reach it.
    static bool moveTo(GridModel &grid, int row, int col, Qt::KeyboardModifiers modifiers = {})
    {
        for (int guard = 0; guard < 200; ++guard) {
            if (grid.CursorRow() == row && grid.CursorCol() == col)
                return true;
            const int before = grid.CursorRow() * 1000 + grid.CursorCol();
            if (grid.CursorRow() != row)
                key(grid.CursorRow() < row ? Qt::Key_Down : Qt::Key_Up, modifiers);
            else
                key(grid.CursorCol() < col ? Qt::Key_Right : Qt::Key_Left, modifiers);
            if (grid.CursorRow() * 1000 + grid.CursorCol() == before)
                return false;
        }
        return false;
    }

    // Level 1 to Level 2 of a group: the arrows to the group's first figure, Enter.
    bool openGroupByKeys(const QString &title)
    {
        GridModel &level1 = analysis().VSFlexGridL1();
        const int row = ExampleWindows::findRow(level1, 4, title);
        if (row < 0 || !moveTo(level1, row, 5))
            return false;
        key(Qt::Key_Return);
        return analysis().CurrTab() == 2 && QTest::qWaitFor([&] {
                   return QApplication::focusWidget() == analysis().view(analysis().VSFlexGridL2());
               });
    }

    QList<QStringList> ledgerLines()
    {
        const GridModel &ledger = analysis().VSFlexGridL3();
        QList<QStringList> lines;
        for (int row = 4; row < ledger.Rows(); ++row) {
            if (ledger.RowHidden(row))
                continue;
            QStringList line;
            for (int col = 0; col < ledger.Cols(); ++col)
                line << ledger.TextMatrix(row, col).trimmed();
            lines << line;
        }
        return lines;
    }

    static QList<QStringList> trimmed(const QList<QStringList> &lines)
    {
        QList<QStringList> out;
        for (QStringList line : lines) {
            for (QString &field : line)
                field = field.trimmed();
            out << line;
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<ExampleWindows>();
        QVERIFY(m_run->isValid());
    }
    void cleanup() { m_run.reset(); }

    // Enter on a group's figure opens its Level 2, which opens with no cell highlighted;
    // the cursor highlight follows the arrow keys.
    void enterOnLevel1_opensTheGroup()
    {
        QVERIFY(startActive());
        GridModel &level1 = analysis().VSFlexGridL1();
        const int row = ExampleWindows::findRow(level1, 4, QStringLiteral("Cost of sales"));
        QVERIFY(moveTo(level1, row, 7));
        QCOMPARE(level1.backColour(row, 7), Colour::Yellow);
        QCOMPARE(ExampleWindows::selectionColouredCells(level1), 1);
        key(Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 2);
        QCOMPARE(analysis().state().groupNumber, 2);

        GridModel &level2 = analysis().VSFlexGridL2();
        QTRY_COMPARE(QApplication::focusWidget(), analysis().view(level2));
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);
        const int cursorRow = level2.CursorRow();
        key(Qt::Key_Down);
        QCOMPARE(level2.CursorRow(), cursorRow + 1);
        QCOMPARE(level2.backColour(cursorRow + 1, level2.CursorCol()), Colour::Yellow);
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 1);
        // Enter where a double-click does nothing does nothing: a heading-less Level 1
        // row that carries no note.
        analysis().selectPage(1);
        const int blank = ExampleWindows::findRow(level1, 4, QStringLiteral("INCOME"));
        QVERIFY(moveTo(level1, blank, 5));
        key(Qt::Key_Return);
        QCOMPARE(analysis().CurrTab(), 1);
        QCOMPARE(m_run->messages.texts(), QStringList());
    }

    // Two figures of Level 2 picked with Ctrl+arrows and Ctrl+Space, then Enter: the
    // codes, the period and the ledger lines of a Ctrl double-click on the second.
    void ctrlSpaceAndEnter_drillTwoFigures()
    {
        QVERIFY(startActive());
        QVERIFY(openGroupByKeys(QStringLiteral("Sales")));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int first = ExampleWindows::findRow(level2, 2, QStringLiteral("4000"));
        const int second = ExampleWindows::findRow(level2, 2, QStringLiteral("4020"));
        const int col = ExampleWindows::columnOf(level2, QStringLiteral("Mar 2026"));
        QVERIFY(first > 3 && second > first + 1 && col > 5);
        QCOMPARE(level2.CursorRow(), first);

        QVERIFY(moveTo(level2, first, col, Qt::ControlModifier));
        // Moved with Ctrl held: no highlight, nothing selected yet.
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);
        key(Qt::Key_Space, Qt::ControlModifier);
        QVERIFY(moveTo(level2, second, col, Qt::ControlModifier));
        key(Qt::Key_Space, Qt::ControlModifier);
        QCOMPARE(level2.backColour(first, col), Colour::Yellow);
        QCOMPARE(level2.backColour(second, col), Colour::Yellow);
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 2);
        key(Qt::Key_Return);

        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 3);
        QCOMPARE(m_run->main->state().drillCodes, QStringLiteral("|4000|4020|"));
        QCOMPARE(analysis().state().ledgerPeriodFilter, QString::number(col + 5));
        const test::ExampleLedger file =
            test::readExampleLedger(m_run->path(QStringLiteral("ledgers/sales.csv")));
        const QList<QStringList> expected = file.linesFor({"4000", "4020"}, col + 5);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(ledgerLines(), trimmed(expected));
        QCOMPARE(ExampleWindows::selectionColouredCells(level2), 0);
    }

    // Shift+arrows extend a range from the cursor cell; Enter drills its codes as a
    // Shift double-click does, in the cursor's column.
    void shiftArrowsAndEnter_drillTheRange()
    {
        QVERIFY(startActive());
        QVERIFY(openGroupByKeys(QStringLiteral("Overheads")));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int first = ExampleWindows::findRow(level2, 2, QStringLiteral("6000"));
        QCOMPARE(level2.CursorRow(), first);
        QVERIFY(moveTo(level2, first, 6));
        key(Qt::Key_Down, Qt::ShiftModifier);
        key(Qt::Key_Down, Qt::ShiftModifier);
        key(Qt::Key_Right, Qt::ShiftModifier);
        key(Qt::Key_Return);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().drillCodes, QStringLiteral("|6000|6010|6020|"));
        QCOMPARE(analysis().state().ledgerPeriodFilter, QStringLiteral("11"));
        QCOMPARE(analysis().CurrTab(), 3);
    }

    // A double-click on the heading of a column whose codes are all empty drills
    // nothing, Level 2 having opened with no cell selected; the first Ctrl-click on the
    // first figure selects it.
    void level2OpensWithNoSelection()
    {
        // No June figures for the codes of Sales.
        QVERIFY(!m_run
                     ->writeReport(QStringLiteral("report.csv"),
                                   [](const QByteArray &line) {
                                       QList<QByteArray> fields = line.split(',');
                                       if (line.startsWith("1,2,Code,") && fields.size() > 15)
                                           fields[15].clear();
                                       return fields.join(',') + '\n';
                                   })
                     .isEmpty());

        QVERIFY(startActive());
        QVERIFY(openGroupByKeys(QStringLiteral("Sales")));
        GridModel &level2 = analysis().VSFlexGridL2();
        const int june = ExampleWindows::columnOf(level2, QStringLiteral("Jun 2026"));
        QVERIFY(june > 5);
        m_run->doubleClick(level2, 3, june);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), 2);
        QCOMPARE(analysis().VSFlexGridL3().Rows(), 4);
        QCOMPARE(m_run->main->state().drillCodes, QString());

        // Ctrl-click on the first figure, Ctrl double-click on another: both codes.
        const int first = ExampleWindows::findRow(level2, 2, QStringLiteral("4000"));
        const int second = ExampleWindows::findRow(level2, 2, QStringLiteral("4010"));
        GridView *view = analysis().view(level2);
        QTest::keyPress(view, Qt::Key_Control, Qt::ControlModifier);
        m_run->click(level2, first, 5, Qt::ControlModifier);
        QCOMPARE(level2.backColour(first, 5), Colour::Yellow);
        m_run->doubleClick(level2, second, 5, Qt::ControlModifier);
        QTest::keyRelease(view, Qt::Key_Control, Qt::ControlModifier);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(m_run->main->state().drillCodes, QStringLiteral("|4000|4010|"));
    }

    // On the ledger page Tab goes from the grid to the strip, the filter steps and the
    // totals and back to the grid, Shift+Tab the other way; the arrows work in the
    // totals grid; F6 returns to the ledger; Alt+Left and Ctrl+B go Back.
    void tabOrder_F6_andBack()
    {
        QVERIFY(startActive());
        QVERIFY(openGroupByKeys(QStringLiteral("Sales")));
        key(Qt::Key_Return);
        QCOMPARE(analysis().CurrTab(), 3);
        GridView *ledger = analysis().view(analysis().VSFlexGridL3());
        GridView *totals = analysis().view(analysis().vsFlexGridL3Total());
        SourceViews &sources = analysis().sources();
        QTRY_COMPARE(QApplication::focusWidget(), ledger);
        const QList<QWidget *> round{ledger, sources.ledgerStrip(), sources.stepsPanel(), totals};
        for (int i = 1; i <= 4; ++i) {
            key(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), round[i % 4]);
        }
        for (int i = 3; i >= 0; --i) {
            key(Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), round[i]);
        }
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), totals);
        GridModel &totalsGrid = analysis().vsFlexGridL3Total();
        key(Qt::Key_Right);
        QCOMPARE(totalsGrid.CursorRow(), 1);
        const int col = totalsGrid.CursorCol();
        key(Qt::Key_Right);
        QCOMPARE(totalsGrid.CursorCol(), col + 1);

        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sources.ledgerStrip());
        key(Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), ledger);

        key(Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(analysis().CurrTab(), 2);
        // On Level 2 the strip follows the grid, and Tab comes back round.
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), sources.level2Strip());
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), analysis().view(analysis().VSFlexGridL2()));
        key(Qt::Key_B, Qt::ControlModifier);
        QCOMPARE(analysis().CurrTab(), 1);
        QCOMPARE(m_run->messages.texts(), QStringList());
    }

    void menuKeys_openTheMenuAtTheCursorCell_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("shiftF10");
        QTest::newRow("Level 1, Shift+F10") << 1 << true;
        QTest::newRow("Level 1/2, menu key") << 8 << false;
        QTest::newRow("ledger, Shift+F10") << 3 << true;
    }

    // The context menu for the cursor cell, placed at that cell, wherever the pointer.
    void menuKeys_openTheMenuAtTheCursorCell()
    {
        QFETCH(int, page);
        QFETCH(bool, shiftF10);
        QVERIFY(startActive(page != 3));
        GridModel *grid = &analysis().VSFlexGridL1();
        if (page == 8) {
            QVERIFY(analysis().selectPage(8));
            grid = &analysis().VSFlexGridL0();
            GridView *shown = m_run->shownView(*grid);
            shown->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), shown);
        } else if (page == 3) {
            grid = &analysis().VSFlexGridL3();
        }
        GridView *view = analysis().view(*grid);
        key(Qt::Key_Down);
        key(Qt::Key_Right);
        grid->setMouseCell(-1, -1);
        if (shiftF10)
            key(Qt::Key_F10, Qt::ShiftModifier);
        else
            key(Qt::Key_Menu);
        QTRY_VERIFY(menu().isVisible());
        QCOMPARE(analysis().state().menuRow, grid->CursorRow());
        QCOMPARE(analysis().state().menuCol, grid->CursorCol());
        QCOMPARE(menu().Tag(), QString::number(page == 8 ? 0 : page));
        QCOMPARE(menu().pos(),
                 view->viewport()->mapToGlobal(
                     view->cellRect(grid->CursorRow(), grid->CursorCol()).bottomLeft()));
        menu().hide();
    }

    // A filter chosen from the menu with the keys, then the step before it chosen in the
    // filter steps panel with the arrows and Enter: the ledger as before the filter.
    void filterSteps_chosenWithTheKeys()
    {
        QVERIFY(startActive(false));
        GridModel &ledger = analysis().VSFlexGridL3();
        const int all = ExampleWindows::visibleDataRows(ledger);
        const int description = ExampleWindows::columnOf(ledger, QStringLiteral("Description"));
        QVERIFY(moveTo(ledger, 5, description));
        key(Qt::Key_Menu);
        QTRY_VERIFY(menu().isVisible());
        QAction *filter = menu().item(QStringLiteral("filterField"));
        for (int guard = 0; guard < 20 && menu().activeAction() != filter; ++guard)
            QTest::keyClick(&menu(), Qt::Key_Down);
        QCOMPARE(menu().activeAction(), filter);
        QTest::keyClick(&menu(), Qt::Key_Return);
        QTRY_VERIFY(ExampleWindows::visibleDataRows(ledger) < all);

        FilterStepsPanel *panel = analysis().sources().stepsPanel();
        QTRY_COMPARE(QApplication::focusWidget(), analysis().view(ledger));
        key(Qt::Key_Tab);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), panel);
        key(Qt::Key_Up);
        QCOMPARE(panel->currentStep(), 1);
        QVERIFY(panel->textCursor().hasSelection());
        key(Qt::Key_Return);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(ExampleWindows::visibleDataRows(ledger), all);
    }
};

QTEST_MAIN(KeyboardWindowsTest)
#include "tst_keyboard_windows.moc"
