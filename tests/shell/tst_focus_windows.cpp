// The keyboard focus and the first clicks, through the real windows: a click on either
// toolbar leaves the marks of layout editing where they are, the first click after the
// help box of Create counts, Level 1/2 is shown without the focus, and from start-up
// the cursor cell of a level is highlighted, so that the first double-click drills and
// the tool tips say where.
#include "examplewindows.h"
#include "layouts/layoutstore.h"
#include "shell/buttonbar.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QToolTip>

using namespace tabulo;
using test::ExampleWindows;
using test::toolTipAt;

namespace {

const QString kOpenGroup = QStringLiteral("Double-click to open this group");
const QString kSeeEntries = QStringLiteral("Double-click to see the entries behind this figure");

// A click with the mouse on a toolbar button, as the user makes it.
void clickButton(ButtonBar *bar, QAction *button)
{
    QWidget *widget = bar->widgetForAction(button);
    QVERIFY(widget);
    // A button just shown is laid out on the bar's next round of events.
    QTRY_VERIFY(widget->isVisible());
    QVERIFY(widget->isEnabled());
    QTest::mouseClick(widget, Qt::LeftButton);
}

} // namespace

class FocusWindowsTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ExampleWindows> m_run;

    frmAnalyze &analysis() { return m_run->analysis(); }
    ButtonBar *tbMain() { return m_run->main->tbMain(); }
    QAction *layoutsMenu() { return m_run->main->menu(QStringLiteral("layouts"))->menuAction(); }

    // The program in front, with the keyboard focus in the grid of its first page.
    void startActive(GridModel &grid)
    {
        // The load showed and hid its progress window; what the window system says of
        // that may still be on its way. It goes first.
        QCoreApplication::processEvents();
        m_run->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_run->main.get()));
        QTRY_COMPARE(QApplication::focusWidget(), m_run->shownView(grid));
    }

    void create()
    {
        m_run->main->udl()->findChild<QAction *>(QStringLiteral("Cudl"))->trigger();
        QCOMPARE(m_run->messages.boxes.size(), 1);
        m_run->messages.clear();
        QVERIFY(!m_run->main->state().layouts.layoutViewMode);
    }

    QByteArray storeBytes() const
    {
        QFile file(m_run->storePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<ExampleWindows>();
        QVERIFY(m_run->isValid());
    }

    void cleanup() { m_run.reset(); }

    void layoutSave_storesTheMarksOnScreen_data()
    {
        QTest::addColumn<bool>("analysisToolbar");
        QTest::newRow("analysis toolbar") << true;
        QTest::newRow("main toolbar") << false;
    }

    // Two columns marked in edit mode, then Save clicked on a toolbar: the file holds
    // exactly those two marked, and the ledger shows them. The click leaves the focus
    // in the grid.
    void layoutSave_storesTheMarksOnScreen()
    {
        QFETCH(bool, analysisToolbar);
        QVERIFY(m_run->startLedger(QStringLiteral("sales.csv")));
        GridModel &ledger = analysis().VSFlexGridL3();
        startActive(ledger);
        create();
        const int description = ExampleWindows::columnOf(ledger, QStringLiteral("Description"));
        const int net = ExampleWindows::columnOf(ledger, QStringLiteral("Net"));
        QCOMPARE(description, 4);
        QCOMPARE(net, 6);
        m_run->click(ledger, 6, description);
        m_run->click(ledger, 9, net);

        if (analysisToolbar)
            clickButton(analysis().tbrAccountCodes(),
                        analysis().tbrAccountCodes()->button(QStringLiteral("Save")));
        else
            clickButton(tbMain(), tbMain()->button(7));
        QCOMPARE(m_run->messages.texts(), QStringList());
        QVERIFY(m_run->main->state().layouts.layoutViewMode);
        QCOMPARE(storeBytes(), (layouts::kHeaderLine1 + QStringLiteral("\r\n") +
                                layouts::kHeaderLine2 + QStringLiteral("\r\n"))
                                       .toLatin1() +
                                   "[NLDETAIL][0][NLDETAILLayout0]\r\n"
                                   "1\xAC"
                                   "2>2|1\xAC"
                                   "3>3|0\xAC"
                                   "4>4|1\xAC"
                                   "5>5|0\xAC"
                                   "6>6|1\xAC"
                                   "7>7\r\n");
        QStringList shown;
        for (int c = 2; c < ledger.Cols(); ++c) {
            if (!ledger.ColHidden(c))
                shown << ledger.TextMatrix(3, c);
        }
        QCOMPARE(shown, (QStringList{"Description", "Net"}));
        QCOMPARE(QApplication::focusWidget(), analysis().view(ledger));
    }

    // The help box of Create is a window of its own: the main window loses the focus
    // to it, and on some desktops gets it back only from the click that the user then
    // makes on the ledger. That click marks its column.
    void firstClickAfterTheHelpBox_marksTheColumn()
    {
        QVERIFY(m_run->startLedger(QStringLiteral("sales.csv")));
        GridModel &ledger = analysis().VSFlexGridL3();
        startActive(ledger);
        m_run->messages.onShow = [](const MessageBoxRequest &request) {
            QMessageBox box(QMessageBox::NoIcon, request.title, request.text, QMessageBox::Ok);
            QTimer::singleShot(0, &box, [&box] {
                QVERIFY(QTest::qWaitForWindowActive(&box));
                box.accept();
            });
            box.exec();
        };
        create();
        const int net = ExampleWindows::columnOf(ledger, QStringLiteral("Net"));
        m_run->click(ledger, 7, net);
        m_run->main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_run->main.get()));
        QCOMPARE(QApplication::focusWidget(), analysis().view(ledger));
        QCOMPARE(ledger.backColour(4, net), Colour::Green);
        QCOMPARE(ledger.backColour(ledger.Rows() - 1, net), Colour::Green);
    }

    void page8_leavesTheFocusWhereItWas_data()
    {
        QTest::addColumn<bool>("analysisToolbar");
        QTest::newRow("analysis toolbar Level 1/2") << true;
        QTest::newRow("main toolbar Level1+2") << false;
    }

    // From Level 1 with the focus, Level 1/2 becomes current: "Level 1" is enabled and
    // nothing else changes until the user gives the Level 1/2 grid the focus.
    void page8_leavesTheFocusWhereItWas()
    {
        QFETCH(bool, analysisToolbar);
        QVERIFY(m_run->startReport());
        GridModel &level12 = analysis().VSFlexGridL0();
        startActive(analysis().VSFlexGridL1());
        // As the focus handling of Level 1 sets them.
        QVERIFY(!tbMain()->button(1)->isEnabled());
        QVERIFY(!tbMain()->button(2)->isEnabled());
        QVERIFY(tbMain()->button(3)->isEnabled());
        // Shown, so that the Level 1/2 grid's focus handling, which hides it, would show.
        layoutsMenu()->setVisible(true);

        if (analysisToolbar)
            clickButton(analysis().tbrAccountCodes(),
                        analysis().tbrAccountCodes()->button(QStringLiteral("l12")));
        else
            clickButton(tbMain(), tbMain()->button(3));
        QCOMPARE(analysis().CurrTab(), 8);
        GridView *view = m_run->shownView(level12);
        QVERIFY(QApplication::focusWidget() != view);
        QVERIFY(tbMain()->button(1)->isEnabled());
        QVERIFY(!tbMain()->button(2)->isEnabled());
        QVERIFY(tbMain()->button(3)->isEnabled());
        QVERIFY(layoutsMenu()->isVisible());
        // Its cursor cell is highlighted all the same.
        QCOMPARE(level12.backColour(level12.CursorRow(), level12.CursorCol()), Colour::Yellow);

        const int row = ExampleWindows::findRow(level12, 4, QStringLiteral("Overheads"));
        m_run->click(level12, row, 6);
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(tbMain()->button(1)->isEnabled());
        QVERIFY(!tbMain()->button(2)->isEnabled());
        QVERIFY(!tbMain()->button(3)->isEnabled());
        QVERIFY(!layoutsMenu()->isVisible());
        QCOMPARE(m_run->messages.texts(), QStringList());
    }

    void firstDoubleClickAfterStartUp_drills_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("findCol"); // the row is found by its text in this column
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("drilledPage");
        QTest::newRow("Level 1 group") << 1 << 4 << "Cost of sales" << 7 << 2;
        QTest::newRow("Level 1/2 group") << 8 << 4 << "Overheads" << 6 << 2;
        QTest::newRow("Level 1/2 code") << 8 << 2 << "5010" << 8 << 3;
    }

    // From a fresh start, the level shows one highlighted cell, its cursor cell on a
    // figure that drills; the first double-click on another figure drills.
    void firstDoubleClickAfterStartUp_drills()
    {
        QFETCH(int, page);
        QFETCH(int, findCol);
        QFETCH(QString, rowText);
        QFETCH(int, col);
        QFETCH(int, drilledPage);
        QVERIFY(m_run->startReport());
        if (page == 8)
            clickButton(analysis().tbrAccountCodes(),
                        analysis().tbrAccountCodes()->button(QStringLiteral("l12")));
        GridModel &grid = page == 8 ? analysis().VSFlexGridL0() : analysis().VSFlexGridL1();
        QCOMPARE(analysis().CurrTab(), page);
        QCOMPARE(ExampleWindows::selectionColouredCells(grid), 1);
        QCOMPARE(grid.backColour(grid.CursorRow(), grid.CursorCol()), Colour::Yellow);

        const int row = ExampleWindows::findRow(grid, findCol, rowText);
        QVERIFY(row > 3);
        QVERIFY(row != grid.CursorRow() || col != grid.CursorCol());
        m_run->doubleClick(grid, row, col);
        QCOMPARE(m_run->messages.texts(), QStringList());
        QCOMPARE(analysis().CurrTab(), drilledPage);
        if (drilledPage == 2)
            QCOMPARE(analysis().state().groupNumber, grid.TextMatrix(row, 2).trimmed().toInt());
        else
            QCOMPARE(m_run->main->state().drillCodes, rowText);
    }

    void drillableCells_sayWhatADoubleClickOpens_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("findCol");
        QTest::addColumn<QString>("rowText");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("Level 1 group") << 1 << 4 << "Overheads" << 9 << kOpenGroup;
        QTest::newRow("Level 1 formula") << 1 << 4 << "Gross profit" << 5 << QString();
        QTest::newRow("Level 1/2 group") << 8 << 4 << "Sales" << 5 << kOpenGroup;
        QTest::newRow("Level 1/2 code") << 8 << 2 << "4010" << 11 << kSeeEntries;
        QTest::newRow("Level 1/2 formula") << 8 << 4 << "Net profit" << 6 << QString();
        QTest::newRow("Level 2 code") << 2 << 2 << "6010" << 6 << kSeeEntries;
        QTest::newRow("Level 2 note, no lines") << 2 << 3 << "6100" << 6 << QString();
        QTest::newRow("Level 2 group line") << 2 << 4 << "Overheads" << 6 << QString();
    }

    void drillableCells_sayWhatADoubleClickOpens()
    {
        QFETCH(int, page);
        QFETCH(int, findCol);
        QFETCH(QString, rowText);
        QFETCH(int, col);
        QFETCH(QString, toolTip);
        QVERIFY(m_run->startReport());
        GridModel *grid = &analysis().VSFlexGridL1();
        if (page == 8) {
            QVERIFY(analysis().selectPage(8));
            grid = &analysis().VSFlexGridL0();
        } else if (page == 2) {
            QVERIFY(m_run->openGroup(QStringLiteral("3")));
            grid = &analysis().VSFlexGridL2();
        }
        const int row = ExampleWindows::findRow(*grid, findCol, rowText);
        QVERIFY(row > 3);
        GridView *view = m_run->shownView(*grid);
        if (toolTip.isEmpty())
            QTRY_COMPARE(toolTipAt(view, row, col), QString());
        else
            QCOMPARE(toolTipAt(view, row, col), toolTip);
        QCOMPARE(m_run->messages.texts(), QStringList());
    }
};

QTEST_MAIN(FocusWindowsTest)
#include "tst_focus_windows.moc"
