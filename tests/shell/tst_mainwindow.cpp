// The main window's commands and the analysis window's pages, through the real
// windows: forwarding to the active child window, the error box, Quit, the developer
// tools and the page switch handling.
#include "core/error.h"
#include "examplewindows.h"
#include "find/finddialog.h"
#include "gridview/gridview.h"
#include "shell/application.h"
#include "shell/buttonbar.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "shell/tabcontrol.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace tabulo;

namespace {

// Records, into a shared list, the name of each watched window as it closes.
class CloseWatcher final : public QObject
{
public:
    // The list is held by reference, so it must outlive the watcher; the caller declares it first
    // for that reason.
    explicit CloseWatcher(QStringList &order) : m_order(order) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Other events pass unrecorded, and the list therefore holds the names in the order in
        // which the close events arrived.
        if (event->type() == QEvent::Close)
            m_order.append(watched->objectName());
        // False lets the event go on to the window. True would swallow the close, and the window
        // under test would stay open.
        return false;
    }

private:
    QStringList &m_order;
};

// A child window whose Back command fails inside itself.
class FailingWindow final : public QWidget
{
    Q_OBJECT

public Q_SLOTS:
    // Carries its own number, so the error box is expected to show 13 with this text.
    void backMethod() { throw TabuloError(13, QStringLiteral("Type mismatch")); }
    // A standard exception has no error number; the test expects the box to show it as error 51
    // with the text of what().
    void exportMethod() { throw std::runtime_error("disk full"); }
};

} // namespace

// Each test function, and each row of a data table, gets a fresh program from init() and drops it
// in cleanup(), so switches, pages and recorded boxes do not carry over from one test to the next.
class MainWindowTest final : public QObject
{
    Q_OBJECT

private:
    // Holds the running program together with the message boxes and program ends it records. It is
    // set from init() to cleanup(), and the accessors below dereference it unchecked.
    std::unique_ptr<test::ScratchProgram> m_run;

    MDImain &main() { return *m_run->main; }
    frmAnalyze &analysis() { return *m_run->main->analysisWindow(); }

    // A child window like a print preview: it offers none of the analysis window's
    // commands.
    QWidget *addPreview(const QString &name)
    {
        auto *preview = new QWidget;
        // The object name is what CloseWatcher records, while the Window menu lists the title; the
        // analysis window shows the difference, as "frmAnalyze" in one and "Report Analysis" in
        // the other.
        preview->setObjectName(name);
        preview->setWindowTitle(name);
        main().addChildWindow(preview);
        return preview;
    }

    // Expects exactly one recorded box since the last clear, and that the error did not end the
    // program.
    void checkUnexpectedErrorBox(int number, const QString &text)
    {
        QCOMPARE(m_run->messages.boxes.size(), 1);
        const MessageBoxRequest &box = m_run->messages.boxes.first();
        QCOMPARE(box.title, QStringLiteral("Unexpected Error ") + QString::number(number));
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, MsgIcon::Critical);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QVERIFY(box.foreground);
        QCOMPARE(m_run->ends.calls, 0);
        // Emptying the record lets the next call in the same test count from zero again.
        m_run->messages.clear();
    }

private Q_SLOTS:
    void init()
    {
        m_run = std::make_unique<test::ScratchProgram>();
        // A level that loads nothing: the analysis window opens on its wait page.
        QVERIFY(m_run->start({QStringLiteral("nothing.csv"), QStringLiteral("9")}));
        // Later checks count boxes from here, so a box left over from the start would spoil them.
        QVERIFY(m_run->messages.boxes.isEmpty());
    }

    void cleanup() { m_run.reset(); }

    // The newly added preview is the active child window, so forwarded commands go to it and not
    // to the analysis window. Buttons are addressed by key or by index; both ways are used here.
    void forwardingToAWindowWithoutTheMethod_showsError438()
    {
        addPreview(QStringLiteral("preview"));
        // Toolbar: Back and Excel reach the preview; the box names the window and the
        // command it lacks.
        main().tbMain()->button(QStringLiteral("Back"))->trigger();
        checkUnexpectedErrorBox(438, QStringLiteral("The preview window has no Back command."));
        main().tbMain()->button(9)->trigger();
        checkUnexpectedErrorBox(438, QStringLiteral("The preview window has no Export command."));
        // Menus report the same way; the developer's tab stepping too.
        main().menuItem(QStringLiteral("AWfind"))->trigger();
        checkUnexpectedErrorBox(438, QStringLiteral("The preview window has no Find command."));
        // Stepping through pages has a wording of its own, instead of the "has no ... command"
        // text.
        main().menuItem(QStringLiteral("nexttab"))->trigger();
        checkUnexpectedErrorBox(438,
                                QStringLiteral("The preview window has no pages to step through."));
        // The program goes on: the analysis window is still there, and a level
        // button, which acts on it directly, still works behind the preview.
        QVERIFY(analysis().isVisible());
        // Triggering a disabled action does nothing, so the button is enabled first. Button 3
        // leads to page 8.
        main().tbMain()->button(3)->setEnabled(true);
        main().tbMain()->button(3)->trigger();
        QCOMPARE(analysis().CurrTab(), 8);
        QVERIFY(m_run->messages.boxes.isEmpty());
        QCOMPARE(analysis().vsIndexTabcodes()->Tag(), QString());
    }

    void errorInsideACommand_isReportedAndTheProgramGoesOn()
    {
        // The new window becomes the active child, so button 8 reaches its backMethod and button 9
        // its exportMethod. Both methods exist, and the error comes from inside them: the box must
        // show that error and not 438.
        main().addChildWindow(new FailingWindow);
        main().tbMain()->button(8)->trigger();
        checkUnexpectedErrorBox(13, QStringLiteral("Type mismatch"));
        main().tbMain()->button(9)->trigger();
        checkUnexpectedErrorBox(51, QStringLiteral("disk full"));
        QVERIFY(main().isVisible());
    }

    void forwardingToTheAnalysisWindow_callsItsMethod()
    {
        // Forwarding goes to the active child window. The MDI area activates the frame around a
        // widget, which is the widget's parent, hence the cast.
        main().mdiArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow *>(analysis().parentWidget()));
        // With canPrint false, a syncMenu that really ran is visible as a disabled Print item.
        analysis().state().canPrint = false;
        main().forwardToActiveWindow(QStringLiteral("syncMenu"));
        QVERIFY(!main().menuItem(QStringLiteral("AWprint"))->isEnabled());
        // Called directly, the forwarding throws to its caller; the error box appears when the
        // command comes through a toolbar button or a menu item.
        QVERIFY_THROWS_EXCEPTION(TabuloError,
                                 main().forwardToActiveWindow(QStringLiteral("noSuchMethod")));
    }

    void quit_closesLastLoadedFirstAndEnds()
    {
        // Declared before the watcher, which refers to it, and so destroyed after it.
        QStringList order;
        CloseWatcher watcher(order);
        // The filter sits on the child widgets themselves, not on their MDI frames, so the
        // recorded names are the widgets' own.
        analysis().installEventFilter(&watcher);
        addPreview(QStringLiteral("preview1"))->installEventFilter(&watcher);
        addPreview(QStringLiteral("preview2"))->installEventFilter(&watcher);
        main().tbMain()->button(10)->trigger();
        QCOMPARE(order, (QStringList{"preview2", "preview1", "frmAnalyze"}));
        // The end of the program is counted by the test setup instead of being carried out, which
        // lets the checks go on after Quit.
        QCOMPARE(m_run->ends.calls, 1);
        QVERIFY(m_run->messages.boxes.isEmpty());
        QVERIFY(!analysis().isVisible());
    }

    void closingTheMainWindow_closesTheAnalysisWindowAndEnds()
    {
        // close() returns false because the main window does not accept the close itself; the
        // analysis window is closed and the program end is requested once.
        QVERIFY(!main().close());
        QVERIFY(!analysis().isVisible());
        QCOMPARE(m_run->ends.calls, 1);
    }

    void toggleDeveloperSwitchTwice()
    {
        QAction *toggle = main().menuItem(QStringLiteral("toggle_in_dev"));
        // The check mark and the developerMode flag are separate values; both are checked after
        // each trigger.
        QVERIFY(toggle->isCheckable());
        toggle->trigger();
        QVERIFY(main().state().developerMode);
        QVERIFY(toggle->isChecked());
        toggle->trigger();
        QVERIFY(!main().state().developerMode);
        QVERIFY(!toggle->isChecked());
    }

    void mainDataGrid_showsReportDataAndLeavesDeveloperModeOff()
    {
        QAction *datagrid = main().menuItem(QStringLiteral("datagrid"));
        datagrid->trigger();
        QCOMPARE(analysis().CurrTab(), 5);
        QVERIFY(!main().state().developerMode);

        // From developer mode: the flag ends false, the check mark stays.
        main().menuItem(QStringLiteral("toggle_in_dev"))->trigger();
        // Leaves page 5, so that the next check proves a new switch and does not pass on the page
        // left from before.
        analysis().selectPage(1);
        datagrid->trigger();
        QCOMPARE(analysis().CurrTab(), 5);
        QVERIFY(!main().state().developerMode);
        QVERIFY(main().menuItem(QStringLiteral("toggle_in_dev"))->isChecked());
    }

    void page4_refusedOutsideDeveloperMode()
    {
        // Page 2 is a level page, so currentTab becomes 2 and serves as the known value for the
        // checks below.
        QVERIFY(analysis().selectPage(2));
        AnalysisState &state = analysis().state();
        // These values are set so that the side effects of a refused switch show: the two
        // selection flags must be cleared, and canPrint must reach the menu.
        state.ctrlSelect = true;
        state.shiftSelect = true;
        state.canPrint = false;
        QVERIFY(!analysis().selectPage(4));
        QCOMPARE(analysis().CurrTab(), 2);
        QVERIFY(!state.ctrlSelect);
        QVERIFY(!state.shiftSelect);
        // The menu synchronisation ran all the same.
        QVERIFY(!main().menuItem(QStringLiteral("AWprint"))->isEnabled());
        QCOMPARE(state.currentTab, 2);

        main().menuItem(QStringLiteral("toggle_in_dev"))->trigger();
        QVERIFY(analysis().selectPage(4));
        QCOMPARE(analysis().CurrTab(), 4);
        // Page 4 is shown but is not a level page, so currentTab keeps 2 while CurrTab() gives 4.
        QCOMPARE(state.currentTab, 2);
    }

    // currentTab remembers the last level page, which can differ from the page shown: 8 is
    // recorded, 3 leaves it at 8, and 1 replaces it.
    void pageSwitch_followsLevelPagesOnly()
    {
        AnalysisState &state = analysis().state();
        analysis().selectPage(8);
        QCOMPARE(state.currentTab, 8);
        QVERIFY(main().tbMain()->button(1)->isEnabled());
        QVERIFY(!main().tbMain()->button(2)->isEnabled());
        analysis().selectPage(3);
        QCOMPARE(state.currentTab, 8);
        analysis().selectPage(1);
        QCOMPARE(state.currentTab, 1);
    }

    void stepTabs_staysInsideThePages()
    {
        // The stepping items act on the active child window, so the analysis window has to be that
        // one.
        main().mdiArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow *>(analysis().parentWidget()));
        QAction *previous = main().menuItem(QStringLiteral("previoustab"));
        QAction *next = main().menuItem(QStringLiteral("nexttab"));
        // Steps stop at the ends of the range 0 to 9 without an error box: 1 goes to 0 and stays
        // there, and 8 goes to 9 and stays there.
        analysis().selectPage(1);
        previous->trigger();
        QCOMPARE(analysis().CurrTab(), 0);
        previous->trigger();
        QCOMPARE(analysis().CurrTab(), 0);
        analysis().selectPage(8);
        next->trigger();
        QCOMPARE(analysis().CurrTab(), 9);
        next->trigger();
        QCOMPARE(analysis().CurrTab(), 9);
        // Stepping onto page 4 is refused outside developer mode.
        analysis().selectPage(3);
        next->trigger();
        QCOMPARE(analysis().CurrTab(), 3);
        QVERIFY(m_run->messages.boxes.isEmpty());
    }

    void tileAndCascade_arrangeTheChildWindows()
    {
        addPreview(QStringLiteral("preview"));
        // In creation order the analysis window is subs[0] and the preview subs[1]; the position
        // checks below depend on that.
        const QList<QMdiSubWindow *> subs =
            main().mdiArea()->subWindowList(QMdiArea::CreationOrder);
        QCOMPARE(subs.size(), 2);
        main().menuItem(QStringLiteral("htile"))->trigger();
        // "htile" puts the windows one above the other: same left edge, the first ending before
        // the second begins.
        QCOMPARE(subs[0]->geometry().left(), subs[1]->geometry().left());
        QVERIFY(subs[0]->geometry().bottom() < subs[1]->geometry().top());
        main().menuItem(QStringLiteral("vtile"))->trigger();
        // "vtile" puts them side by side: same top edge, the first to the left.
        QCOMPARE(subs[0]->geometry().top(), subs[1]->geometry().top());
        QVERIFY(subs[0]->geometry().right() < subs[1]->geometry().left());
        main().menuItem(QStringLiteral("cascade"))->trigger();
        QVERIFY(subs[0]->geometry().topLeft() != subs[1]->geometry().topLeft());
    }

    void windowMenu_listsAndActivatesChildWindows()
    {
        addPreview(QStringLiteral("preview"));
        QMenu *window = main().menu(QStringLiteral("window"));
        // The window entries are brought up to date when the menu is about to open. The test does
        // not open it, so it sends the signal itself.
        Q_EMIT window->aboutToShow();
        QList<QAction *> listed;
        for (QAction *action : window->actions()) {
            // The checkable actions are the window entries; the other actions of this menu are
            // passed over.
            if (action->isCheckable())
                listed.append(action);
        }
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed[0]->text(), QStringLiteral("&1 Report Analysis"));
        QCOMPARE(listed[1]->text(), QStringLiteral("&2 preview"));
        listed[0]->trigger();
        // currentSubWindow() also gives an answer when the application does not have the focus, as
        // can happen in a test run, where activeSubWindow() may be null.
        QCOMPARE(main().mdiArea()->currentSubWindow()->widget(), &analysis());
    }

    void gridFocus_setsTheMainToolbarAndLayoutsMenu_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<bool>("ledgerOnly");
        QTest::addColumn<QString>("enabled"); // buttons 1, 2, 3, 8; '-' untouched
        QTest::addColumn<bool>("layouts");
        // Read by position: "100-" wants button 1 enabled, 2 and 3 disabled, and 8 left as it was.
        QTest::newRow("L0") << "VSFlexGridL0" << false << "100-" << false;
        QTest::newRow("L1") << "VSFlexGridL1" << false << "0010" << false;
        QTest::newRow("L2") << "VSFlexGridL2" << false << "1001" << false;
        QTest::newRow("L3") << "VSFlexGridL3" << false << "1101" << true;
        // The same grid as the row above; ledgerOnly alone turns "1101" into "0000", while the
        // Layouts menu stays visible.
        QTest::newRow("L3 ledger-only") << "VSFlexGridL3" << true << "0000" << true;
    }

    void gridFocus_setsTheMainToolbarAndLayoutsMenu()
    {
        QFETCH(QString, grid);
        QFETCH(bool, ledgerOnly);
        QFETCH(QString, enabled);
        QFETCH(bool, layouts);
        // Set before gridFocus(), which has to see it when it chooses the button states.
        main().state().ledgerOnly = ledgerOnly;
        GridModel *model = nullptr;
        for (GridModel *g : {&analysis().VSFlexGridL0(), &analysis().VSFlexGridL1(),
                             &analysis().VSFlexGridL2(), &analysis().VSFlexGridL3()}) {
            if (g->Name() == grid)
                model = g;
        }
        // Stops the test when the name in the data table fits none of the four grids.
        QVERIFY(model);
        // Six rows and columns make the cells (4, 5) and (5, 5), coloured below, exist.
        model->setRows(6);
        model->setCols(6);
        // One cell in the yellow of a highlight and one in light grey: gridFocus() must turn the
        // yellow one white and leave the grey one alone.
        model->setBackColour(4, 5, Colour::Yellow);
        model->setBackColour(5, 5, Colour::LightGrey);
        // Button 8 starts in the opposite state, so that "untouched" shows.
        main().tbMain()->button(8)->setEnabled(false);
        analysis().gridFocus(*model);
        const int indexes[] = {1, 2, 3, 8};
        for (int i = 0; i < 4; ++i) {
            const QChar want = enabled.at(i);
            const bool is = main().tbMain()->button(indexes[i])->isEnabled();
            // For '-' the expected state is false, because button 8 was disabled before the call.
            QCOMPARE(is, want == QLatin1Char('-') ? false : want == QLatin1Char('1'));
        }
        QCOMPARE(main().menu(QStringLiteral("layouts"))->menuAction()->isVisible(), layouts);
        QCOMPARE(model->backColour(4, 5), Colour::White);
        QCOMPARE(model->backColour(5, 5), Colour::LightGrey);
    }

    // The level buttons switch the page and leave the Find dialog closed; the Find
    // button searches the grid of the current page; "Find Again" goes on from there.
    void findButtonAndLevelButtons()
    {
        GridModel &level1 = analysis().VSFlexGridL1();
        level1.setRows(10);
        level1.setCols(6);
        // Rows 5, 7 and 9 hold "odd". The first search must therefore stop on row 5, and the
        // repeated one on row 7.
        for (int r = 4; r < 10; ++r)
            level1.setTextMatrix(r, 5, r % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
        // Stands in for the user: it fills in the text, presses OK and returns the dialog's own
        // result. Its counter also proves where no dialog came up. A dialog of another type makes
        // the reference cast throw.
        test::DialogResponder responder([](QDialog &dialog) {
            auto &find = dynamic_cast<find::frmFindDialog &>(dialog);
            find.txtFind->setText(QStringLiteral("odd"));
            find.cmdOK->click();
            return int(dialog.result());
        });
        main().tbMain()->button(3)->setEnabled(true);
        // Goes to page 8 first, so that button 1 has a real switch to make.
        main().tbMain()->button(3)->trigger();
        main().tbMain()->button(1)->trigger();
        QCOMPARE(analysis().CurrTab(), 1);
        QCOMPARE(responder.shown, 0);

        QAction *findAgain = main().menuItem(QStringLiteral("findagain"));
        // There is nothing to repeat until a first search has been made, so the item starts
        // disabled.
        QVERIFY(!findAgain->isEnabled());
        main().tbMain()->button(5)->trigger();
        QCOMPARE(responder.shown, 1);
        QCOMPARE(level1.CursorRow(), 5);
        QVERIFY(findAgain->isEnabled());
        findAgain->trigger();
        QCOMPARE(level1.CursorRow(), 7);
        QVERIFY(m_run->messages.boxes.isEmpty());

        // A page without a grid has nothing to search: no dialog and no box.
        analysis().selectPage(6);
        main().tbMain()->button(5)->trigger();
        QVERIFY(m_run->messages.boxes.isEmpty());
        QCOMPARE(responder.shown, 1);
    }

    // The analysis toolbar's Print prints with a minus sign, its drop-down item with
    // braces; the preview opens as a child window, and the main toolbar's Print then
    // reaches the preview.
    void printButtonAndBracesItem()
    {
        GridModel &level1 = analysis().VSFlexGridL1();
        level1.setRows(6);
        level1.setCols(7);
        level1.setTextMatrix(4, 5, QStringLiteral("-12.50"));
        analysis().selectPage(1);
        // Refuses the printer dialog. It stays in place for the whole test, so its count covers
        // both previews and the final Print.
        test::DialogResponder printer([](QDialog &) { return int(QDialog::Rejected); });
        // One Yes for each of the two preview questions, used up in turn.
        m_run->messages.answers = {MsgResult::Yes, MsgResult::Yes};

        QAction *braces = analysis().findChild<QAction *>(QStringLiteral("braces"));
        QVERIFY(braces);
        QCOMPARE(braces->text(), QStringLiteral("Print using braces for negative values"));
        braces->trigger();
        QCOMPARE(main().state().printBraces, QStringLiteral("(B"));
        // The analysis window and the first preview.
        QCOMPARE(main().mdiArea()->subWindowList().size(), 2);

        // The first preview is now the active child, so the analysis window is made active again
        // before its own Print button is used.
        main().mdiArea()->setActiveSubWindow(
            qobject_cast<QMdiSubWindow *>(analysis().parentWidget()));
        analysis().tbrAccountCodes()->button(QStringLiteral("Print"))->trigger();
        // The plain Print clears the braces choice, so the setting from the drop-down item does
        // not stick.
        QVERIFY(main().state().printBraces.isEmpty());
        QCOMPARE(main().mdiArea()->subWindowList().size(), 3);
        QCOMPARE(m_run->messages.texts(),
                 (QStringList{"Do you want to preview first?", "Do you want to preview first?"}));
        m_run->messages.clear();

        // The preview is the active child: Print shows its printer dialog.
        QVERIFY(main().mdiArea()->currentSubWindow()->widget() != &analysis());
        main().tbMain()->button(6)->trigger();
        // A count of one shows that neither preview asked for a printer, and that this Print did.
        QCOMPARE(printer.shown, 1);
        QVERIFY(m_run->messages.boxes.isEmpty());
    }

    void reduceFontSize_neverBelowOnePoint_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("after");
        QTest::newRow("8.25") << 8.25 << 7.25;
        QTest::newRow("2") << 2.0 << 1.0;
        // The size is raised to 2 before one point is taken off: 1.5 becomes 2, then 1. Without
        // that step it would end at 0.5.
        QTest::newRow("1.5 counts as 2") << 1.5 << 1.0;
    }

    void reduceFontSize_neverBelowOnePoint()
    {
        QFETCH(double, size);
        QFETCH(double, after);
        GridModel &ledger = analysis().VSFlexGridL3();
        ledger.setRows(8);
        ledger.setCols(5);
        // Sets rows 3 to 7 and columns 2 to 4; row 7, column 4 is the last cell of the 8 by 5
        // grid. The two opposite corners are checked afterwards.
        ledger.setFontSize(3, 2, 7, 4, size);
        analysis().reduceFontSize();
        QCOMPARE(ledger.fontSize(3, 2), after);
        QCOMPARE(ledger.fontSize(7, 4), after);
        // The new size is also shown as the window title, for example "7.25", or "1" without
        // decimals.
        QCOMPARE(analysis().windowTitle(), QString::number(after));
    }
};

// Supplies main() with the application object that the windows need. The moc include after it is
// required because classes with Q_OBJECT are defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
