// The context menu of the four level grids, prepared by a mouse press at a cell's
// centre on the real grid views.
#include "examplewindows.h"
#include "gridview/gridview.h"
#include "shell/application.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "shell/popmenu.h"

#include <QTest>

using namespace tabulo;

namespace {

// The order matters: shownItems() walks this list, and QStringList comparison is order-sensitive,
// so the expected lists in the tests have to follow the same sequence.
const QStringList kAllItems = {"correct",     "sortasc",
                               "sectionAsc",  "reportAsc",
                               "sortdesc",    "sectionDesc",
                               "reportDesc",  "sepf1",
                               "filterField", "exFilter",
                               "filterBack",  "removefilter",
                               "sepf2",       "showSortFilterOptions"};

} // namespace

// Each test gets a fresh program from init(), fills one grid with known texts, sends real mouse or
// key events to that grid's view, and then reads back three things: the recorded menu cell, the
// menu's Tag and captions, and which items are visible. Starting anew for each data row matters
// because several expectations, such as the filter caption on the level grids, are that a press
// leaves the initial state alone.
class ContextMenuTest final : public QObject
{
    Q_OBJECT

private:
    // Owns the running program. References obtained through analysis(), menu() and grid() are good
    // only until cleanup() resets it.
    std::unique_ptr<test::ScratchProgram> m_run;

    frmAnalyze &analysis() { return *m_run->main->analysisWindow(); }
    PopMenu &menu() { return *m_run->main->popmenu(); }

    // Finds a grid by its Name(), so that data rows can carry plain strings. An unknown name ends
    // the whole test run through qFatal, which is why no return follows the loop.
    GridModel &grid(const QString &name)
    {
        frmAnalyze &window = analysis();
        for (GridModel *g : {&window.VSFlexGridL0(), &window.VSFlexGridL1(), &window.VSFlexGridL2(),
                             &window.VSFlexGridL3()}) {
            if (g->Name() == name)
                return *g;
        }
        qFatal("no grid %s", qPrintable(name));
    }

    // The page number is the last digit of the grid's name, except that 0 stands for page 8:
    // "VSFlexGridL3" gives 3, "VSFlexGridL0" gives 8.
    static int pageOf(const QString &name)
    {
        if (name.endsWith(QLatin1Char('0')))
            return 8;
        return name.right(1).toInt();
    }

    // Ten rows, six columns, headings in row 3 and a text in every data cell.
    void fill(GridModel &g, const QString &heading)
    {
        g.setRows(10);
        g.setCols(6);
        // Column 3 takes the caller's heading because most tests press there. The others get H0,
        // H1 and so on, so a caption built from the wrong column would show.
        for (int c = 0; c < 6; ++c)
            g.setTextMatrix(3, c, c == 3 ? heading : QStringLiteral("H%1").arg(c));
        // Each text spells out its own position, so a caption such as "Filter on 'r5c3'" proves
        // which cell was read.
        for (int r = 4; r < 10; ++r) {
            for (int c = 0; c < 6; ++c)
                g.setTextMatrix(r, c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
    }

    // Reads each item's own visible flag, which does not depend on the menu being open. Rows that
    // expect no menu can therefore still compare a full list.
    QStringList shownItems() const
    {
        QStringList shown;
        for (const QString &name : kAllItems) {
            if (m_run->main->popmenu()->item(name)->isVisible())
                shown.append(name);
        }
        return shown;
    }

    void press(GridModel &g, int row, int col, Qt::MouseButton button)
    {
        // The page has to be selected and the view visible before the cell's position is worked
        // out and the events are sent.
        GridView *view = analysis().view(g);
        QVERIFY(view);
        QVERIFY(analysis().selectPage(pageOf(g.Name())));
        QTRY_VERIFY(view->isVisible());
        const QPoint at = view->cellCenter(row, col);
        QTest::mousePress(view->viewport(), button, Qt::NoModifier, at);
        QTest::mouseRelease(view->viewport(), button, Qt::NoModifier, at);
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<test::ScratchProgram>();
        QVERIFY(m_run->start({QStringLiteral("nothing.csv"), QStringLiteral("9")}));
    }

    void cleanup()
    {
        // Cleanup also runs after a failed init(), when the program or its main window may not
        // exist. An open menu is hidden before its owner is destroyed.
        if (m_run && m_run->main)
            m_run->main->popmenu()->hide();
        m_run.reset();
    }

    void pressOnACell_data()
    {
        // Every newRow() below must stream its values in this column order and with these types,
        // and pressOnACell() fetches them by these names.
        QTest::addColumn<QString>("gridName");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("sectionRow"); // row 6's last cell coloured
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("ascCaption");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("filterCaption");

        const QStringList plain = {"sortasc", "sortdesc"};
        // With sections present these four take the place of the plain pair; they are not added to
        // it.
        const QStringList sections = {"sectionAsc", "reportAsc", "sectionDesc", "reportDesc"};
        const QStringList allSorts = {"sortasc",  "sectionAsc",  "reportAsc",
                                      "sortdesc", "sectionDesc", "reportDesc"};
        const QStringList ledger = {"sortasc",      "sortdesc", "sepf1",
                                    "filterField",  "exFilter", "filterBack",
                                    "removefilter", "sepf2",    "showSortFilterOptions"};
        // The level grids are expected to leave this caption alone; only the ledger puts the
        // pressed cell's text into it.
        const QString untouched = QStringLiteral("Filter on this field");

        QTest::newRow("L1 plain") << "VSFlexGridL1" << 5 << 3 << true << "Amount" << false << "1"
                                  << true << "Sort ascending on Amount" << plain << untouched;
        QTest::newRow("L1 sections") << "VSFlexGridL1" << 5 << 3 << true << "Amount" << true << "1"
                                     << true << "Sort ascending on Amount" << sections << untouched;
        QTest::newRow("L0 sections") << "VSFlexGridL0" << 7 << 3 << true << "Amount" << true << "0"
                                     << true << "Sort ascending on Amount" << sections << untouched;
        // With no heading text a level grid falls back to "Title", whereas the ledger row further
        // down expects nothing after "on ".
        QTest::newRow("L1 empty heading")
            << "VSFlexGridL1" << 5 << 3 << true << "" << false << "1" << true
            << "Sort ascending on Title" << plain << untouched;
        // The handler does not choose Level 2's sort items: the form's six stay.
        QTest::newRow("L2") << "VSFlexGridL2" << 4 << 3 << true << "Code" << true << "2" << true
                            << "Sort ascending on Code" << allSorts << untouched;
        // Header rows: no menu, but captions and Tag follow the press.
        QTest::newRow("L1 heading row")
            << "VSFlexGridL1" << 2 << 3 << true << "Amount" << true << "1" << false
            << "Sort ascending on Amount" << allSorts << untouched;
        // A left press updates Tag and captions but opens nothing, and all six sort items stay
        // visible because the choice between plain and section sorts is not made.
        QTest::newRow("L0 left button")
            << "VSFlexGridL0" << 6 << 3 << false << "Amount" << false << "0" << false
            << "Sort ascending on Amount" << allSorts << untouched;
        QTest::newRow("L3") << "VSFlexGridL3" << 5 << 3 << true << "Narrative" << false << "3"
                            << true << "Sort ascending on Narrative" << ledger
                            << "Filter on 'r5c3'";
        QTest::newRow("L3 empty heading")
            << "VSFlexGridL3" << 5 << 3 << true << "" << false << "3" << true
            << "Sort ascending on " << ledger << "Filter on 'r5c3'";
        // Row 3 holds the headings, so the pressed cell's text is the heading itself and the
        // filter caption quotes 'Narrative'.
        QTest::newRow("L3 heading row")
            << "VSFlexGridL3" << 3 << 3 << true << "Narrative" << false << "3" << false
            << "Sort ascending on Narrative" << ledger << "Filter on 'Narrative'";
    }

    void pressOnACell()
    {
        QFETCH(QString, gridName);
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(bool, right);
        QFETCH(QString, heading);
        QFETCH(bool, sectionRow);
        QFETCH(QString, tag);
        QFETCH(bool, opens);
        QFETCH(QString, ascCaption);
        QFETCH(QStringList, shown);
        QFETCH(QString, filterCaption);

        GridModel &g = grid(gridName);
        fill(g, heading);
        // Column 5 is the last of the six and row 6 lies inside the data rows 4 to 9. The last row
        // would not count, as lastRowIsNotASectionRow() checks.
        if (sectionRow)
            g.setBackColour(6, 5, Colour::LightGrey);
        press(g, row, col, right ? Qt::RightButton : Qt::LeftButton);

        QCOMPARE(analysis().state().menuRow, row);
        QCOMPARE(analysis().state().menuCol, col);
        QCOMPARE(menu().Tag(), tag);
        QCOMPARE(menu().isVisible(), opens);
        QCOMPARE(menu().item(QStringLiteral("sortasc"))->text(), ascCaption);
        // Derives the second caption from the first: "Sort ascending on Amount" becomes "Sort
        // descending on Amount". The replacement works on a copy, leaving ascCaption as fetched.
        QCOMPARE(
            menu().item(QStringLiteral("sortdesc"))->text(),
            QString(ascCaption).replace(QStringLiteral("ascending"), QStringLiteral("descending")));
        QCOMPARE(shownItems(), shown);
        QCOMPARE(menu().item(QStringLiteral("filterField"))->text(), filterCaption);
        QCOMPARE(menu().item(QStringLiteral("exFilter"))->text(),
                 QStringLiteral("Filter Excluding this field"));
        if (gridName == QLatin1String("VSFlexGridL3")) {
            QCOMPARE(m_run->main->state().ledgerMenuRow, row);
            QCOMPARE(m_run->main->state().ledgerMenuCol, col);
            // A press in data row 5 moves the cursor to row 5. A press in heading row 3 leaves the
            // cursor row at 0, yet the column still becomes 3.
            QCOMPARE(g.CursorRow(), row > 3 ? row : 0);
            QCOMPARE(g.CursorCol(), col);
        }
        // Level 2 is left out because its press does not choose sort items, and closed-menu rows
        // because the sections are not looked for there.
        if (gridName != QLatin1String("VSFlexGridL2") && opens)
            QCOMPARE(m_run->main->state().hasSections, sectionRow);
    }

    void lastRowIsNotASectionRow()
    {
        GridModel &g = grid(QStringLiteral("VSFlexGridL1"));
        fill(g, QStringLiteral("Amount"));
        // Row 9 is the last of the ten. The same colour in row 6 would switch the menu to the
        // section sorts.
        g.setBackColour(9, 5, Colour::LightGrey);
        press(g, 5, 3, Qt::RightButton);
        QVERIFY(!m_run->main->state().hasSections);
        QCOMPARE(shownItems(), (QStringList{"sortasc", "sortdesc"}));
    }

    void ledgerCursorKeepsFixedColumns()
    {
        GridModel &g = grid(QStringLiteral("VSFlexGridL3"));
        fill(g, QStringLiteral("Narrative"));
        g.setCursor(6, 4);
        // The cursor follows the press from row 6 to 8 but keeps column 4, since column 1 is a
        // fixed one. The filter caption still quotes the cell pressed, r8c1.
        press(g, 8, 1, Qt::RightButton);
        QCOMPARE(g.CursorRow(), 8);
        QCOMPARE(g.CursorCol(), 4);
        QCOMPARE(menu().item(QStringLiteral("filterField"))->text(),
                 QStringLiteral("Filter on 'r8c1'"));
    }

    // The context-menu key opens the ledger's menu for the cursor cell, wherever the
    // mouse pointer is, placed at that cell.
    void ledgerContextMenuKey()
    {
        GridModel &ledger = grid(QStringLiteral("VSFlexGridL3"));
        fill(ledger, QStringLiteral("Narrative"));
        QVERIFY(analysis().selectPage(3));
        GridView *view = analysis().view(ledger);
        QTRY_VERIFY(view->isVisible());
        ledger.setCursor(6, 4);
        // Clears the cell under the pointer, so that the 6 and 4 expected below can only come from
        // the cursor.
        ledger.setMouseCell(-1, -1);
        QTest::keyClick(view, Qt::Key_Menu);
        QTRY_VERIFY(menu().isVisible());
        QCOMPARE(menu().pos(), view->viewport()->mapToGlobal(view->cellRect(6, 4).bottomLeft()));
        QCOMPARE(analysis().state().menuRow, 6);
        QCOMPARE(analysis().state().menuCol, 4);
        QCOMPARE(m_run->main->state().ledgerMenuRow, 6);
        QCOMPARE(menu().Tag(), QStringLiteral("3"));
        QCOMPARE(menu().item(QStringLiteral("filterField"))->text(),
                 QStringLiteral("Filter on 'r6c4'"));
    }

    // Outside the cells the level grids record the cell under the pointer and stop;
    // the ledger changes nothing.
    void pressOutsideTheCells()
    {
        GridModel &level = grid(QStringLiteral("VSFlexGridL1"));
        fill(level, QStringLiteral("Amount"));
        // Records row 5 and Tag "1" first. The press below the rows must then replace the row with
        // -1 while the Tag stays.
        press(level, 5, 3, Qt::RightButton);
        menu().hide();
        GridView *view = analysis().view(level);
        const QPoint below = view->cellCenter(9, 3) + QPoint(0, 200);
        // The point must still lie within the viewport, or the press would not test the empty area
        // under the last row.
        QVERIFY(view->viewport()->rect().contains(below));
        QTest::mousePress(view->viewport(), Qt::RightButton, Qt::NoModifier, below);
        QCOMPARE(analysis().state().menuRow, -1);
        QVERIFY(!menu().isVisible());
        QCOMPARE(menu().Tag(), QStringLiteral("1"));

        GridModel &ledger = grid(QStringLiteral("VSFlexGridL3"));
        fill(ledger, QStringLiteral("Narrative"));
        // A left press records row 5 for the ledger without opening the menu.
        press(ledger, 5, 3, Qt::LeftButton);
        // A marker text: if the next press rebuilt the captions, it would be overwritten.
        menu().item(QStringLiteral("sortasc"))->setText(QStringLiteral("unchanged"));
        GridView *ledgerView = analysis().view(ledger);
        QTest::mousePress(ledgerView->viewport(), Qt::RightButton, Qt::NoModifier,
                          ledgerView->cellCenter(9, 3) + QPoint(0, 200));
        // Still the 5 of the earlier press, where the level grid above went to -1.
        QCOMPARE(analysis().state().menuRow, 5);
        QCOMPARE(m_run->main->state().ledgerMenuRow, 5);
        QCOMPARE(menu().item(QStringLiteral("sortasc"))->text(), QStringLiteral("unchanged"));
        QVERIFY(!menu().isVisible());
    }
};

// Supplies main() with the application object and runs the private slots. The .moc include is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(ContextMenuTest)
#include "tst_contextmenu.moc"
