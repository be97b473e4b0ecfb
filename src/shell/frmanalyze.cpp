/*
 * Builds the analysis window's toolbar, tabbed pages and grids, and routes what the user does in
 * them to the modules that do the work. Signals from the toolbar, the source strips and the grid
 * views end in handlers here, which go through the main window's runCommand except for mouse
 * presses. The handlers share m_state and the program's state, and syncMenu carries the save,
 * print and find flags from there to the controls. Page changes pass through pageSwitch, which may
 * refuse them, while focus changes pass through focusMoved to gridFocus. Closing waits until a
 * long command is done and then ends the program.
 */
#include "shell/frmanalyze.h"

#include "core/programend.h"
#include "drilldown/drilldown.h"
#include "duplicates/duplicatemarks.h"
#include "grid/gridrows.h"
#include "grid/selectioncolours.h"
#include "gridview/gridview.h"
#include "layouts/layouteditor.h"
#include "layouts/layoutstore.h"
#include "reports/reportshost.h"
#include "shell/buttonbar.h"
#include "shell/longwork.h"
#include "shell/mdimain.h"
#include "shell/sourceviews.h"
#include "shell/tabcontrol.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

namespace tabulo {

namespace Page = reports::Page;

namespace {

// The caption is the label's text from construction; showWaitPage replaces it with the text
// without the trailing dots, and showNothingShown with a reason.
const QString kWaitCaption = QStringLiteral("Generating Report. Please Wait...");
const QString kWaitText = QStringLiteral("Generating Report. Please Wait.");

} // namespace

// The order of the steps matters. The toolbar must exist before windowLoad, whose syncMenu looks
// up its buttons, and m_sources before buildPages, which has it wrap two of the pages. The views
// must exist before setupLayoutEditor, which connects to them through view(). The focus signal is
// connected last, so focusMoved can't run on a half-built window.
frmAnalyze::frmAnalyze(MDImain &main, ProgramState &program, QWidget *parent)
    : QWidget(parent), m_main(main), m_program(program)
{
    setObjectName(QStringLiteral("frmAnalyze"));
    setWindowTitle(QStringLiteral("Report Analysis"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildToolbar();
    layout->addWidget(m_toolbar);
    m_sources = new SourceViews(this);
    connect(m_sources, &SourceViews::stepChosen, this,
            [this](int index) { m_main.runCommand([this, index] { backToStep(index); }); });
    connect(m_sources, &SourceViews::castColumnChosen, this,
            [this](int column) { m_main.runCommand([this, column] { goToCastColumn(column); }); });
    buildPages();
    // The strips and the steps panel start at the grids' font size.
    m_sources->setPointSize(m_gridL3.font().pointSizeF());
    layout->addWidget(m_tabs, 1);
    setupLayoutEditor();
    windowLoad();
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget *, QWidget *now) { focusMoved(now); });
}

// Defined here because the header only forward-declares LayoutEditor, and the unique_ptr needs the
// complete type to delete it.
frmAnalyze::~frmAnalyze() = default;

// Gives the grid and its view the same name, which is what view() later matches them by, so each
// name must be unique and must stay unchanged. The grid starts with its fixed rows and columns and
// nothing else: the ledger, for example, has kFirstDataRow rows and two columns until a load fills
// it.
GridView *frmAnalyze::addView(GridModel &grid, const QString &name, int fixedRows, int fixedCols)
{
    grid.setName(name);
    grid.setRows(fixedRows);
    grid.setCols(fixedCols);
    grid.setFixedRowCount(fixedRows);
    grid.setFixedColCount(fixedCols);
    auto *view = new GridView(&grid);
    view->setObjectName(name);
    m_views.append(view);
    return view;
}

void frmAnalyze::buildPages()
{
    m_tabs = new TabControl(this);
    // The handler receives a refuse flag, through which pageSwitch can stop the change before the
    // page becomes current.
    m_tabs->setSwitchHandler([this](int index, bool *refuse) { pageSwitch(index, refuse); });

    GridView *l1 = addView(m_gridL1, QStringLiteral("VSFlexGridL1"), kFirstDataRow, 5);
    GridView *l2 = addView(m_gridL2, QStringLiteral("VSFlexGridL2"), kFirstDataRow, 5);
    GridView *l0 = addView(m_gridL0, QStringLiteral("VSFlexGridL0"), kFirstDataRow, 5);
    GridView *l3 = addView(m_gridL3, QStringLiteral("VSFlexGridL3"), kFirstDataRow, 2);
    m_gridL3.setUserCanDragColumns(true);
    m_gridL3.setHeadingClickSelectsColumn(true);
    GridView *total = addView(m_gridL3Total, QStringLiteral("vsFlexGridL3Total"), 1, 0);
    m_gridL3Total.setUserCanResize(false);
    GridView *report = addView(m_gridReport, QStringLiteral("VSFlexGridReport"), 3, 0);
    m_gridReport.setUserCanResize(false);
    // As a screen reader reads them: the level grids from their account column on, each
    // row named by its account and description; the ledger from its first data column.
    for (GridView *level : {l1, l2, l0})
        level->setTableShape({3, {3, 4}});
    l3->setTableShape({2, {}});
    l1->setAccessibleName(QStringLiteral("Level 1"));
    l2->setAccessibleName(QStringLiteral("Level 2"));
    l0->setAccessibleName(QStringLiteral("Level 1/2"));
    l3->setAccessibleName(QStringLiteral("Ledger"));
    total->setAccessibleName(QStringLiteral("Ledger totals"));
    report->setAccessibleName(QStringLiteral("Report data"));
    // On Level 2 a yellow cell is a selected one.
    l2->setCellSelected(
        [this](int row, int col) { return m_gridL2.backColour(row, col) == Colour::Yellow; });

    auto *ledgerPage = new QWidget;
    auto *ledgerLayout = new QVBoxLayout(ledgerPage);
    ledgerLayout->setContentsMargins(0, 0, 0, 0);
    ledgerLayout->setSpacing(0);
    ledgerLayout->addWidget(l3, 1);
    // The totals grid shows its heading and its one row of figures, with room for a
    // horizontal scroll bar.
    const int rowPixels = qCeil(m_gridL3Total.defaultRowHeight() / m_gridL3Total.twipsPerPixel());
    // Height is two rows, the frame's top and bottom, and one scroll bar. With a row of 240 twips
    // at 15 twips a pixel, a frame of 1 and a scroll bar of 17, that gives 2 * 16 + 2 + 17 = 51
    // pixels. Rounding the row up keeps the figures from being cut off.
    total->setFixedHeight(2 * rowPixels + 2 * total->frameWidth() +
                          total->horizontalScrollBar()->sizeHint().height());
    ledgerLayout->addWidget(total);

    auto *lineLevel = new QFrame;
    lineLevel->setFrameShape(QFrame::StyledPanel);

    m_wait = new QLabel(kWaitCaption);
    m_wait->setObjectName(QStringLiteral("wait"));
    m_wait->setAlignment(Qt::AlignCenter);
    m_wait->setWordWrap(true);

    // The order of these calls fixes the page numbers, counted from 0: Level 1 is 1, Level 2 is 2,
    // the ledger is 3 and Level 1/2 is 8. The Page constants used in the switches below must
    // agree, so the empty pages hold their places and a new page belongs at the end.
    m_tabs->addPage(QStringLiteral("Setup"), new QWidget);
    m_tabs->addPage(QStringLiteral("L1-ReportLevel"), l1);
    m_tabs->addPage(QStringLiteral("L2-Group Level"), m_sources->level2Page(l2));
    m_tabs->addPage(QStringLiteral("L3-Ledger Level"), m_sources->ledgerPage(ledgerPage));
    m_tabs->addPage(QStringLiteral("L4-Line Level"), lineLevel);
    m_tabs->addPage(QStringLiteral("TradingReport"), report);
    m_tabs->addPage(QStringLiteral("notify"), m_wait);
    m_tabs->addPage(QStringLiteral("Whole Ledger"), new QWidget);
    // Level 1/2 is shown without taking the keyboard focus: its grid gets it only from
    // the user.
    m_tabs->addPage(QStringLiteral("CashReport"), l0, TabControl::PageFocus::Kept);
    m_tabs->addPage(QStringLiteral("trial balance"), new QWidget);

    // The totals and report grids are left out: they get no key, click or menu handling from this
    // window.
    setupGridEvents(m_gridL0, l0);
    setupGridEvents(m_gridL1, l1);
    setupGridEvents(m_gridL2, l2);
    setupGridEvents(m_gridL3, l3);
}

// Wires one view to the handlers shared by the level grids and the ledger. The grid is captured by
// reference, which holds because the grids passed in are members of this window. Call it once for
// each view, since a second call would connect the handlers twice.
void frmAnalyze::setupGridEvents(GridModel &grid, GridView *view)
{
    connect(view, &GridView::mousePressed, this,
            [this, &grid](int button, int shift, int x, int y) {
                gridMousePressed(grid, button, shift, x, y);
            });
    // A failure inside a grid event is reported as a command's is; the program goes on.
    connect(view, &GridView::keyPressed, this, [this, &grid](int keyCode, int shift) {
        // The inner lambda captures the handler's arguments by reference, so it is valid only
        // while this handler is still running. A command that is put off until later must capture
        // by value, as the toolbar's does with its tag.
        m_main.runCommand([&] { gridKeyPressed(grid, keyCode, shift); });
    });
    connect(view, &GridView::keyReleased, this, [this, &grid](int keyCode, int shift) {
        m_main.runCommand([&] { gridKeyReleased(grid, keyCode, shift); });
    });
    connect(view, &GridView::doubleClicked, this,
            [this, &grid] { m_main.runCommand([&] { gridDoubleClicked(grid); }); });
    if (&grid == &m_gridL2) {
        connect(view, &GridView::clicked, this,
                [this] { m_main.runCommand([this] { level2Clicked(); }); });
    }
    // The ledger is left out because its cursor moves belong to the layout editor:
    // setupLayoutEditor installs a handler of its own on that grid. The other grids get the drill
    // hint both as a tool tip and as the cell's description.
    if (&grid != &m_gridL3) {
        view->setCellToolTip(
            [&grid](int row, int col) { return drilldown::drillToolTip(grid, row, col); });
        view->setCellDescription(
            [&grid](int row, int col) { return drilldown::drillToolTip(grid, row, col); });
        grid.setCursorChangeHandler([this, &grid](int oldRow, int oldCol, int newRow, int newCol,
                                                  bool *) {
            m_main.runCommand([&] { highlightCursorCell(grid, oldRow, oldCol, newRow, newCol); });
        });
    }
}

// Hands the ledger grid to the layout store and creates the editor that works on it. It needs the
// views from buildPages and must run before the ledger can take the focus, because gridFocus uses
// m_layoutEditor without testing it.
void frmAnalyze::setupLayoutEditor()
{
    layouts::LayoutStore &store = m_main.layoutStore();
    store.setLedgerGrid(&m_gridL3);
    m_layoutEditor = std::make_unique<layouts::LayoutEditor>(m_gridL3, m_program.layouts, store);
    m_layoutEditor->setLedgerOnly(m_program.ledgerOnly);
    // Lets the editor set button states without knowing this window. An index with no button is
    // skipped, and a button whose shown value is empty keeps its present visibility. The three
    // flags are stored first, because syncMenu reads them from m_state.
    m_layoutEditor->applyButtonState = [this](const layouts::L3ButtonState &buttons) {
        for (const layouts::MainButtonState &button : buttons.buttons) {
            QAction *action = m_main.tbMain()->button(button.index);
            if (!action)
                continue;
            action->setEnabled(button.enabled);
            if (button.shown)
                action->setVisible(*button.shown);
        }
        m_state.canSave = buttons.canSave;
        m_state.canPrint = buttons.canPrint;
        m_state.canFind = buttons.canFind;
        syncMenu();
    };
    m_gridL3.setCursorChangeHandler([this](int oldRow, int oldCol, int newRow, int newCol, bool *) {
        m_main.runCommand(
            [&] { m_layoutEditor->highlightLedgerCursorCell(oldRow, oldCol, newRow, newCol); });
    });
    connect(view(m_gridL3), &GridView::clicked, this,
            [this] { m_main.runCommand([this] { m_layoutEditor->ledgerClick(); }); });
    for (GridModel *grid : {&m_gridL0, &m_gridL1, &m_gridL2, &m_gridL3}) {
        connect(view(*grid), &GridView::resizedByUser, this,
                [grid](int, int) { layouts::restoreHeaderRowHeights(*grid); });
    }
}

// Inside the main window the widget sits in a QMdiSubWindow, and closing only the inner widget
// would leave that frame behind. Closing the frame asks the inner widget to close as well, so
// closeEvent runs on either path and can still refuse.
void frmAnalyze::closeAnalysisWindow()
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

// A button has a key, by which syncMenu finds it, and a tag, by which toolbarClick picks the
// command. The two may differ in case: the first button has the key "L1" and the tag "l1". Both
// are compared as plain strings, so changing one here means changing it there too.
void frmAnalyze::buildToolbar()
{
    m_toolbar = new ButtonBar(QStringLiteral("tbrAccountCodes"), this);
    m_toolbar->setAccessibleName(QStringLiteral("Analysis toolbar"));
    m_toolbar->addButton(QStringLiteral("Level 1"), QStringLiteral("L1"), QStringLiteral("l1"));
    m_toolbar->addButton(QStringLiteral("Level 2"), QStringLiteral("l2"), QStringLiteral("l2"));
    m_toolbar->addButton(QStringLiteral("Level 3"), QStringLiteral("l3"), QStringLiteral("l3"));
    m_toolbar->addButton(QStringLiteral("Level 4"), QStringLiteral("l4"), QStringLiteral("l4"))
        ->setVisible(false);
    m_toolbar->addButton(QStringLiteral("Level 1/2"), QStringLiteral("l12"), QStringLiteral("l12"));
    m_toolbar->addGap();
    m_toolbar
        ->addButton(QStringLiteral("&Save"), QStringLiteral("Save"), QStringLiteral("Save"),
                    QStringLiteral("Save"))
        ->setVisible(false);
    m_toolbar->addGap();
    QAction *print = m_toolbar->addButton(QStringLiteral("&Print"), QStringLiteral("Print"),
                                          QStringLiteral("Print"), QStringLiteral("Print"));
    auto *printMenu = new QMenu(this);
    QAction *braces =
        printMenu->addAction(QStringLiteral("Print using braces for negative values"));
    braces->setObjectName(QStringLiteral("braces"));
    braces->setProperty("Key", QStringLiteral("braces"));
    braces->setProperty("Tag", QStringLiteral("braces"));
    m_toolbar->setDropDown(print, printMenu);
    connect(braces, &QAction::triggered, this, [this] {
        m_main.runCommand([this] {
            // The choice stays in the program's state after the print, so it has to be set before
            // printMethod runs. The plain Print button clears it first; without that, one print
            // with braces would carry over to the next plain one.
            m_program.printBraces = QStringLiteral("(B");
            printMethod();
        });
    });
    m_toolbar
        ->addButton(QStringLiteral("&Find"), QStringLiteral("Find"), QStringLiteral("find"),
                    QStringLiteral("Find"))
        ->setEnabled(false);
    m_toolbar
        ->addButton(QStringLiteral("&List"), QStringLiteral("List"), QStringLiteral("&List"),
                    QStringLiteral("List"))
        ->setVisible(false);
    m_toolbar->addGap();
    m_toolbar->addButton(QStringLiteral("&Back"), QStringLiteral("Back"), QStringLiteral("Back"));
    m_toolbar->addGap();
    m_toolbar->addButton(QStringLiteral("&Export"), QStringLiteral("Export"),
                         QStringLiteral("Export"));
    m_toolbar->addGap();
    m_toolbar->addButton(QStringLiteral("&Quit"), QStringLiteral("Quit"), QStringLiteral("Quit"));
    connect(m_toolbar, &ButtonBar::buttonClick, this, [this](QAction *button) {
        const QString tag = ButtonBar::tag(button);
        // A failure inside a command is reported and the program goes on.
        m_main.runCommand([this, tag] { toolbarClick(tag); });
    });
}

// Sets the starting state. The flags come before syncMenu, which copies them to the menu and the
// toolbar. The current tab is only recorded as Level 1 here; no page is selected, so pageSwitch
// doesn't run.
void frmAnalyze::windowLoad()
{
    m_state.canSave = false;
    m_state.canPrint = true;
    m_state.canFind = false;
    m_state.ctrlSelect = false;
    m_state.shiftSelect = false;
    m_program.layouts.lastReportType = QStringLiteral("\u00AC");
    m_program.layouts.lastLayout.clear();
    m_program.layouts.layoutViewMode = true;
    syncMenu();
    m_state.currentTab = Page::Level1;
}

// The level tags only ask for a page, and pageSwitch may still refuse it, as it does the line
// level outside developer mode. The comparison is case-sensitive, and a tag without a branch does
// nothing.
void frmAnalyze::toolbarClick(const QString &tag)
{
    if (tag == QLatin1String("l1"))
        selectPage(Page::Level1);
    else if (tag == QLatin1String("l2"))
        selectPage(Page::Level2);
    else if (tag == QLatin1String("l3"))
        selectPage(Page::Ledger);
    else if (tag == QLatin1String("l4"))
        selectPage(Page::LineLevel);
    else if (tag == QLatin1String("l12"))
        selectPage(Page::Level12);
    else if (tag == QLatin1String("Save"))
        saveMethod();
    else if (tag == QLatin1String("Print")) {
        m_program.printBraces.clear();
        printMethod();
    } else if (tag == QLatin1String("Back"))
        backMethod();
    else if (tag == QLatin1String("Export"))
        exportMethod();
    else if (tag == QLatin1String("Quit"))
        quitMethod();
}

// Finds the view by the name that addView gave to both sides. The result is nullptr for a grid
// that was never passed to addView.
GridView *frmAnalyze::view(const GridModel &grid) const
{
    for (GridView *view : m_views) {
        if (view->objectName() == grid.Name())
            return view;
    }
    return nullptr;
}

// Pages without a level grid or the ledger, such as the wait page and the report data, give
// nullptr, so callers must test the result.
GridModel *frmAnalyze::currentGrid()
{
    switch (CurrTab()) {
    case Page::Level1:
        return &m_gridL1;
    case Page::Level2:
        return &m_gridL2;
    case Page::Ledger:
        return &m_gridL3;
    case Page::Level12:
        return &m_gridL0;
    default:
        return nullptr;
    }
}

void frmAnalyze::focusCurrentGrid()
{
    if (GridModel *grid = currentGrid()) {
        if (GridView *shown = view(*grid); shown && shown->isVisible())
            shown->setFocus(Qt::ShortcutFocusReason);
    }
}

// Worked out anew at each call, so a strip or panel that is hidden or disabled at the moment drops
// out of the round. The order of the add calls is the order in which Tab moves.
QList<QWidget *> frmAnalyze::tabOrder() const
{
    QList<QWidget *> order;
    const auto add = [&order](QWidget *widget) {
        if (widget && widget->isVisible() && widget->isEnabled())
            order.append(widget);
    };
    switch (CurrTab()) {
    case Page::Level1:
        add(view(m_gridL1));
        break;
    case Page::Level12:
        add(view(m_gridL0));
        break;
    case Page::Level2:
        add(view(m_gridL2));
        add(m_sources->level2Strip());
        break;
    case Page::Ledger:
        add(view(m_gridL3));
        add(m_sources->ledgerStrip());
        add(m_sources->stepsPanel());
        add(view(m_gridL3Total));
        break;
    default:
        break;
    }
    return order;
}

bool frmAnalyze::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab go round the controls of the page, from whichever control of the
    // window has the focus; from a control outside the round, to the page's grid.
    const QList<QWidget *> order = tabOrder();
    if (order.isEmpty())
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = order.size();
    const qsizetype at = order.indexOf(QApplication::focusWidget());
    // Adding count - 1 steps back by one without going negative. With four controls, Shift+Tab
    // from the first gives (0 + 3) % 4 = 3, the last, and Tab from the last gives (3 + 1) % 4 = 0.
    // A control outside the list has at = -1 and leads to entry 0.
    const qsizetype to = at < 0 ? 0 : (at + (next ? 1 : count - 1)) % count;
    order[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// ---- pages ----

int frmAnalyze::CurrTab() const
{
    return m_tabs->CurrTab();
}

bool frmAnalyze::selectPage(int index)
{
    return m_tabs->setCurrTab(index);
}

// Runs before the page changes. The selection state is cleared and the menu synced even when the
// switch is refused, so a refused click also ends a selection by keys. Pages that fall to the
// default branch, the ledger among them, leave m_state.currentTab as it was.
void frmAnalyze::pageSwitch(int index, bool *refuse)
{
    m_state.ctrlSelect = false;
    m_state.shiftSelect = false;
    m_state.keySelection = drilldown::KeySelection::None;
    if (index == Page::LineLevel && !m_program.developerMode)
        *refuse = true;
    syncMenu();
    switch (index) {
    case Page::Level1:
        m_gridL1.SetFocus();
        m_state.currentTab = Page::Level1;
        showCursorCell(m_gridL1);
        break;
    case Page::Level2:
        m_gridL2.SetFocus();
        m_state.currentTab = Page::Level2;
        showCursorCell(m_gridL2);
        break;
    case Page::Level12:
        // This page is added with PageFocus::Kept, so showing it doesn't move the focus to its
        // grid and gridFocus doesn't run. The Level 1 button is therefore enabled here directly.
        m_main.mainButton(MainButton::Level1)->setEnabled(true);
        m_state.currentTab = Page::Level12;
        showCursorCell(m_gridL0);
        break;
    default:
        break;
    }
}

void frmAnalyze::showCursorCell(GridModel &grid)
{
    // Painted again as a move from the cursor cell to itself, as the focus handling does,
    // whether or not the grid has the focus.
    const int row = grid.CursorRow();
    const int col = grid.CursorCol();
    highlightCursorCell(grid, row, col, row, col);
}

// Repaints and then lets pending events run, so that the page is on screen before the caller
// starts work that would block painting. Those events can include user input such as a request to
// close, so callers must be ready for handlers to run inside this call.
void frmAnalyze::showWaitPage()
{
    m_wait->setText(kWaitText);
    selectPage(Page::Wait);
    m_tabs->repaint();
    QCoreApplication::processEvents();
}

void frmAnalyze::showNothingShown(const QString &why)
{
    m_wait->setText(reports::nothingShownCaption(why));
    selectPage(Page::Wait);
    m_tabs->repaint();
}

// Copies the state flags to the controls, so code that changes a flag must call this for the
// change to show. The main window's menus must exist before this window is built, because
// windowLoad already calls here. The ledger-only block disables the level buttons, and nothing
// here enables them again.
void frmAnalyze::syncMenu()
{
    m_main.menuItem(QStringLiteral("AWprint"))->setEnabled(m_state.canPrint);
    m_toolbar->button(QStringLiteral("Save"))->setVisible(m_state.canSave);
    m_toolbar->button(QStringLiteral("Print"))->setEnabled(m_state.canPrint);
    m_toolbar->button(QStringLiteral("Find"))->setEnabled(m_state.canFind);
    m_main.menu(QStringLiteral("edit"))->menuAction()->setEnabled(true);
    m_main.menu(QStringLiteral("layouts"))->menuAction()->setEnabled(true);
    if (m_program.ledgerOnly) {
        for (const char *key : {"L1", "l2", "l3", "l12"})
            m_toolbar->button(QLatin1String(key))->setEnabled(false);
    }
}

// ---- grid events ----

void frmAnalyze::focusMoved(QWidget *now)
{
    // The focus handling runs when a level grid takes the focus from another control of
    // the main window. Nothing runs when the focus comes back to the control that had it:
    // after a message box, a dialog, a menu or another program had it (none of them is
    // a control of the main window), or when the analysis window's frame, given the
    // focus by a click on its toolbar, hands it back.
    if (!now || now->window() != window() || qobject_cast<QMdiSubWindow *>(now))
        return;
    // A long command's turn: the focus has not moved for the user, and the grids may
    // be half-way through the command's work.
    if (m_main.work().turning())
        return;
    // The holder changes only for controls that pass the tests above. If the ledger has the focus
    // and a message box opens and closes, the box is never recorded, so the ledger is both
    // previous and now and nothing runs. After a move to a source strip the holder is the strip,
    // and going back to the ledger does run the handling.
    const QPointer<QWidget> previous = std::exchange(m_focusHolder, now);
    if (previous == now)
        return;
    for (GridModel *grid : {&m_gridL0, &m_gridL1, &m_gridL2, &m_gridL3}) {
        if (view(*grid) == now) {
            gridFocus(*grid);
            return;
        }
    }
}

// Sets the main toolbar and the "&Layouts" menu for the grid that took the focus, then paints its
// cursor cell. The Level 1/2 branch leaves the Back button as it is. In ledger-only mode the
// ledger offers neither the level buttons nor Back. Any grid other than these four is ignored.
void frmAnalyze::gridFocus(GridModel &grid)
{
    const auto set = [this](MainButton button, bool enabled) {
        m_main.mainButton(button)->setEnabled(enabled);
    };
    QAction *layouts = m_main.menu(QStringLiteral("layouts"))->menuAction();
    const bool levels = !m_program.ledgerOnly;
    if (&grid == &m_gridL0) {
        set(MainButton::Level1, true);
        set(MainButton::Level2, false);
        set(MainButton::Level1And2, false);
        layouts->setVisible(false);
    } else if (&grid == &m_gridL1) {
        set(MainButton::Level1, false);
        set(MainButton::Level2, false);
        set(MainButton::Level1And2, true);
        set(MainButton::Back, false);
        layouts->setVisible(false);
    } else if (&grid == &m_gridL2) {
        set(MainButton::Level1, true);
        set(MainButton::Level2, false);
        set(MainButton::Level1And2, false);
        set(MainButton::Back, true);
        layouts->setVisible(false);
    } else if (&grid == &m_gridL3) {
        set(MainButton::Level1, levels);
        set(MainButton::Level2, levels);
        set(MainButton::Level1And2, false);
        set(MainButton::Back, levels);
        layouts->setVisible(true);
    } else {
        return;
    }

    // Old selection colours go first, so that clearing them can't wipe out the cursor highlight
    // painted below.
    clearSelectionColours(grid);
    if (&grid == &m_gridL2)
        m_state.keySelection = drilldown::KeySelection::None;
    // Painting the cursor cell again, as a move from the cursor cell to itself.
    const int row = grid.CursorRow();
    const int col = grid.CursorCol();
    if (&grid == &m_gridL3) {
        m_layoutEditor->highlightLedgerCursorCell(row, col, row, col);
    } else {
        highlightCursorCell(grid, row, col, row, col);
    }
}

// On Level 2 the press is handled before the menu is prepared, so the menu sees the selection
// state that the press left. Only the ledger's menu uses the mouse position, and the menu opens
// only if the prepare function says so.
void frmAnalyze::gridMousePressed(GridModel &grid, int button, int shift, int x, int y)
{
    Q_UNUSED(shift);
    if (&grid == &m_gridL2)
        level2MousePressed(button);
    PopMenu &menu = *m_main.popmenu();
    bool open = false;
    if (&grid == &m_gridL3)
        open = prepareLedgerMenu(menu, grid, button, x, y, m_state, m_program);
    else if (&grid == &m_gridL0)
        open = prepareLevelMenu(menu, grid, GridLevel::Level12, button, m_state, m_program);
    else if (&grid == &m_gridL1)
        open = prepareLevelMenu(menu, grid, GridLevel::Level1, button, m_state, m_program);
    else if (&grid == &m_gridL2)
        open = prepareLevelMenu(menu, grid, GridLevel::Level2, button, m_state, m_program);
    if (open)
        menu.popup(QCursor::pos());
}

// Takes the same path as a right click, but MenuCell::Cursor makes the cursor cell the target, and
// the ledger's 0, 0 position is only a filler. Unlike a real press, it doesn't call
// level2MousePressed.
void frmAnalyze::openMenuForCursorCell(GridModel &grid)
{
    PopMenu &menu = *m_main.popmenu();
    bool open = false;
    if (&grid == &m_gridL3)
        open =
            prepareLedgerMenu(menu, grid, kRightButton, 0, 0, m_state, m_program, MenuCell::Cursor);
    else if (&grid == &m_gridL0)
        open = prepareLevelMenu(menu, grid, GridLevel::Level12, kRightButton, m_state, m_program,
                                MenuCell::Cursor);
    else if (&grid == &m_gridL1)
        open = prepareLevelMenu(menu, grid, GridLevel::Level1, kRightButton, m_state, m_program,
                                MenuCell::Cursor);
    else if (&grid == &m_gridL2)
        open = prepareLevelMenu(menu, grid, GridLevel::Level2, kRightButton, m_state, m_program,
                                MenuCell::Cursor);
    GridView *shown = view(grid);
    if (!open || !shown)
        return;
    // At the cursor cell's lower left corner, the cell brought into view first.
    shown->ensureCellVisible(grid.CursorRow(), grid.CursorCol());
    // Clipping keeps the menu at the visible part of the cell. In a viewport 400 pixels high, a
    // cell covering 390 to 409 is cut to 390 to 399, and the menu opens at 399. If no part is
    // visible, the middle of the viewport is used.
    const QRect cell =
        shown->cellRect(grid.CursorRow(), grid.CursorCol()).intersected(shown->viewport()->rect());
    const QPoint at = cell.isEmpty() ? shown->viewport()->rect().center() : cell.bottomLeft();
    menu.popup(shown->viewport()->mapToGlobal(at));
}

void frmAnalyze::reduceFontSize()
{
    GridModel &grid = m_gridL3;
    const int lastRow = grid.Rows() - 1;
    const int lastCol = grid.Cols() - 1;
    // A ledger grid without data cells has no range to change.
    if (lastRow < kHeadingRow || lastCol < 2)
        return;
    // Raising the size to at least 2 keeps the result at 1 or more: 10 becomes 9, while 1.5 is
    // raised to 2 and becomes 1. The range starts at the heading row and column 2, leaving out the
    // two fixed columns.
    double size = grid.Cell(CellProperty::FontSize, kHeadingRow, 2, lastRow, lastCol).toDouble();
    if (size < 2)
        size = 2;
    grid.setCell(CellProperty::FontSize, kHeadingRow, 2, lastRow, lastCol, size - 1);
    const double readBack =
        grid.Cell(CellProperty::FontSize, kHeadingRow, 2, lastRow, lastCol).toDouble();
    grid.Refresh();
    setWindowTitle(QString::number(readBack));
    // The strips and the steps panel get the size read back from the grid, not the one asked for,
    // so they match what the grid reports.
    m_sources->setPointSize(readBack);
}

void frmAnalyze::closeEvent(QCloseEvent *event)
{
    // Asked during a long command (in one of its turns, or where it lets the window
    // system run, as the load's wait page does): the window and the grids that the
    // command works on stay until the command is done, then it closes.
    if (m_main.work().busy()) {
        event->ignore();
        // Closing again later comes back to closeEvent, which by then finds no work running and
        // accepts. The QPointer covers the case where the window is destroyed before the callback
        // runs.
        m_main.work().whenDone([window = QPointer<frmAnalyze>(this)] {
            if (window)
                window->closeAnalysisWindow();
        });
        return;
    }
    event->accept();
    endProgram(0);
}

} // namespace tabulo
