// The analysis window's commands: each hands the work to the subsystem that owns it
// and brings the window's state fields and controls up to date afterwards.
#include "audit/steps.h"
#include "core/messages.h"
#include "drilldown/drilldown.h"
#include "export/gridexport.h"
#include "filtering/commands.h"
#include "filtering/dlgextended.h"
#include "filtering/filterengine.h"
#include "filtering/keptsteps.h"
#include "filtering/levelsort.h"
#include "find/finddialog.h"
#include "find/findingrid.h"
#include "layouts/layouteditor.h"
#include "layouts/layoutstore.h"
#include "layouts/managelayoutsdialog.h"
#include "printing/printpreview.h"
#include "reports/ledgerload.h"
#include "reports/levels.h"
#include "reports/reportlayout.h"
#include "reports/reportload.h"
#include "reports/reportshost.h"
#include "reports/totals.h"
#include "shell/backnavigation.h"
#include "shell/buttonbar.h"
#include "shell/frmanalyze.h"
#include "shell/longwork.h"
#include "shell/mdimain.h"
#include "shell/sourceviews.h"
#include "shell/tabcontrol.h"
#include "shell/tieoutwindow.h"
#include "text/checkpoint.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tabulo {
namespace {

// Qt keeps override cursors on a stack, so one restore only uncovers the cursor set before it. The
// loop pops until none is left: three nested wait cursors take three rounds, and with none set
// nothing happens.
void restoreMousePointer()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// What the loaders reach of the analysis window.
class AnalysisReportsHost final : public reports::ReportsHost
{
public:
    // Keeps a reference to the window, so the host must not outlive it. The loaders get one that
    // lives on the stack for the length of a single load.
    explicit AnalysisReportsHost(frmAnalyze &window) : m_window(window) {}
    void selectPage(int page) override { m_window.selectPage(page); }
    // Runs queued events, user input included, in the middle of a load, so other handlers of the
    // window can be entered before the loader returns.
    void processPendingEvents() override { QCoreApplication::processEvents(); }
    void setWaitCaption(const QString &caption) override { m_window.waitLabel()->setText(caption); }
    void setRemoveFilterItemsEnabled(bool enabled) override
    {
        m_window.setRemoveFilterItemsEnabled(enabled);
    }
    // The popup menu belongs to the main window and serves several grids, so its sort items are
    // chosen again for the grid just coloured.
    void levelGridColoured(GridModel &grid) override
    {
        chooseSortItems(*m_window.mainWindow().popmenu(), grid, m_window.program());
    }
    // Passed on to the window, which clears what it remembers of the old Level 2 selection and
    // places the cursor.
    void levelGridBuilt(GridModel &grid) override { m_window.levelGridBuilt(grid); }

private:
    frmAnalyze &m_window;
};

// Copies the window's fields into the value the loaders work on. What a loader changes in it
// reaches the window only through storeLevelState, so the two calls belong around each load of
// level grids.
reports::LevelState levelStateOf(frmAnalyze &window)
{
    const AnalysisState &state = window.state();
    reports::LevelState levels;
    levels.developerMode = window.program().developerMode;
    levels.reportFormatError = state.reportFormatError;
    levels.groupNumber = state.groupNumber;
    levels.groupTitle = state.groupTitle;
    levels.levelSortCaption = state.levelSortCaption;
    return levels;
}

// Counterpart of levelStateOf. developerMode is not written back, as it only goes in; a field
// added to the pair that a loader may change has to be added here too.
void storeLevelState(frmAnalyze &window, const reports::LevelState &levels)
{
    AnalysisState &state = window.state();
    state.reportFormatError = levels.reportFormatError;
    // The number is narrowed to 16 bits, so only values from -32768 to 32767 come back unchanged.
    state.groupNumber = std::int16_t(levels.groupNumber);
    state.groupTitle = levels.groupTitle;
    state.levelSortCaption = levels.levelSortCaption;
}

// Collects what a sort or filter step needs. It is built anew for each command because the menu
// cells are taken as they stand now; a context kept from an earlier command would point at an
// earlier cell. The callbacks hold the window by reference, so the context must not outlive it.
filtering::FilterContext filterContext(frmAnalyze &window)
{
    AnalysisState &state = window.state();
    ProgramState &program = window.program();
    filtering::FilterContext context{window.VSFlexGridL3(), program.filterStack,
                                     state.filterCaption, state.sortCaption};
    context.menuRow = state.menuRow;
    context.menuCol = state.menuCol;
    context.ledgerMenuRow = program.ledgerMenuRow;
    context.ledgerMenuCol = program.ledgerMenuCol;
    // Goes through the window's own method rather than straight to the reports routine, so that
    // ledgerShown is emitted after a step as well.
    context.host.computeLedgerTotals = [&window] { window.computeLedgerTotals(); };
    context.host.restoreMousePointer = restoreMousePointer;
    context.host.setRemoveItemsEnabled = [&window](bool enabled) {
        window.setRemoveFilterItemsEnabled(enabled);
    };
    context.host.setBackEnabled = [&window](bool enabled) {
        window.mainWindow().mainButton(MainButton::Back)->setEnabled(enabled);
    };
    context.tallyColumns = window.sources().tallyColumns(window.VSFlexGridL3());
    context.host.stepApplied = [&window](const filtering::StepReport &report) {
        window.sources().stepApplied(report);
    };
    // Comes last, when the cells, tally columns and callbacks of the context are all filled in.
    window.sources().keptSteps().follow(context);
    return context;
}

} // namespace

// Switches both undo items of the popup menu together, finding them by name. An item the menu does
// not hold is passed over.
void frmAnalyze::setRemoveFilterItemsEnabled(bool enabled)
{
    for (const char *name : {"filterBack", "removefilter"}) {
        if (QAction *item = m_main.popmenu()->item(QLatin1String(name)))
            item->setEnabled(enabled);
    }
}

void frmAnalyze::computeLedgerTotals()
{
    // The marked columns are listed as loaded; a layout may have moved them since.
    reports::computeLedgerTotals(m_gridL3, m_gridL3Total,
                                 reports::columnsNow(m_gridL3, m_state.totalColumns));
    // Emitted after the totals row is settled, and also when the computation ends in Overflow and
    // the earlier figures stay.
    Q_EMIT ledgerShown();
}

QString frmAnalyze::ledgerTitle() const
{
    // Takes column 5, or the last one in a narrower grid: with 4 columns it is column 3. Without
    // columns the result is -1, which the next line turns into an empty title.
    const int col = std::min(5, m_gridL3.Cols() - 1);
    return col >= 0 && m_gridL3.Rows() > 0 ? m_gridL3.TextMatrix(0, col).trimmed() : QString();
}

// Turns the stored list into numbers at the columns' present positions: "4|6|9" gives 4, 6 and 9
// as long as no column has moved. Empty parts are skipped because toInt would read them as 0 and
// add column 0 to the result.
std::vector<int> frmAnalyze::ledgerTotalColumns() const
{
    std::vector<int> columns;
    for (const QString &col : reports::columnsNow(m_gridL3, m_state.totalColumns)
                                  .split(QLatin1Char('|'), Qt::SkipEmptyParts))
        columns.push_back(col.toInt());
    return columns;
}

void frmAnalyze::applyLedgerSteps(const std::vector<filtering::FilterEntry> &entries)
{
    // The guard is held until the method returns. When it tests false the command ends here,
    // before any entry is pushed; the other commands use it the same way.
    const LongWork work(m_main.work(), QStringLiteral("filtering the ledger"));
    if (!work)
        return;
    filtering::FilterContext context = filterContext(*this);
    for (const filtering::FilterEntry &entry : entries) {
        // The order matters: the entry becomes the current filter, is pushed, and is then applied
        // under the entry count read after the push. Each step therefore works on what the one
        // before it left.
        m_program.filterStack.currentFilter = entry;
        m_program.filterStack.pushFilter();
        filtering::applyFilterSort(context, m_program.filterStack.entryCount());
    }
}

// ---- loading ----

void frmAnalyze::buildLevel2()
{
    const LongWork work(m_main.work(), QStringLiteral("building Level 2"));
    if (!work)
        return;
    AnalysisReportsHost host(*this);
    // The group number and title must already be in the window's state, because this copy is how
    // they reach the loader; runDrillAction sets them before it calls this method.
    reports::LevelState levels = levelStateOf(*this);
    reports::buildLevel2(m_gridReport, m_gridL2, levels, host);
    // Stored before the source views are told, since the group title they get on the next line is
    // read from the window's state.
    storeLevelState(*this, levels);
    m_sources->level2Built(m_gridReport, m_gridL2, m_state.groupTitle);
}

void frmAnalyze::loadfile(const QString &fileName, const QString &level, bool suppressTabChange)
{
    const LongWork work(m_main.work(), level == QLatin1String("3")
                                           ? QStringLiteral("loading the ledger")
                                           : QStringLiteral("loading the report"));
    if (!work)
        return;
    // The ledger page is shown whatever suppressTabChange says; the report load makes
    // its own pages current.
    Q_UNUSED(suppressTabChange);
    // Shown before the load starts, so that the captions the loader sets on the wait label can be
    // seen.
    showWaitPage();
    if (level == QLatin1String("3")) {
        // Starts as false because loadLedger writes it only after a ledger has really been loaded.
        bool fileChanged = false;
        // The load was ended early: no page is selected here and the caller decides what to show.
        if (!loadLedger(fileName, &fileChanged))
            return;
        text::checkpoint();
        selectPage(reports::Page::Ledger);
        m_gridL3.SetFocus();
        // What was read is on show: then the user is told it may not be all.
        if (fileChanged)
            showMessage(reports::ledgerChangedMessage(fileName));
    } else if (level == QLatin1String("1")) {
        // Kept for later commands too: drill-downs and the tie-out take the report's folder from
        // this name.
        m_state.reportFileName = fileName;
        AnalysisReportsHost host(*this);
        reports::LevelState levels = levelStateOf(*this);
        // The grids are matched by position, and the one of Level 1 and Level 0 stand before that
        // of Level 2.
        reports::loadReport(fileName, {m_gridReport, m_gridL1, m_gridL0, m_gridL2}, levels, host);
        storeLevelState(*this, levels);
    }
    // Any other level: the wait page stays.
}

// Returns false only when the load was ended. A load that brought nothing returns true, so
// loadfile still goes on to the ledger page.
bool frmAnalyze::loadLedger(const QString &fileName, bool *fileChanged)
{
    // Announced before the loader touches the ledger grid, so listeners can let go of what they
    // hold about the old ledger.
    Q_EMIT ledgerLoading();
    AnalysisReportsHost host(*this);
    reports::LedgerLoadInput input;
    input.drillCodes = m_program.drillCodes;
    input.ledgerPeriodFilter = m_state.ledgerPeriodFilter;
    input.developerMode = m_program.developerMode;
    const reports::LedgerLoadResult result =
        reports::loadLedger(fileName, m_gridL3, m_gridL3Total, input, host);
    if (result.ended)
        return false;
    // Nothing was loaded: captions, report type and total columns keep their earlier values, and
    // neither the layout nor the filter stack is touched.
    if (!result.loaded)
        return true;
    // The pointer is optional; a caller that does not care about the change passes null.
    if (fileChanged)
        *fileChanged = result.fileChanged;
    m_state.tempFileName = result.tempFileName;
    m_program.reportType = result.reportType;
    m_state.filterCaption = result.filterCaption;
    m_state.sortCaption = result.sortCaption;
    m_program.layouts.layoutViewMode = result.layoutViewMode;
    m_state.totalColumnCount = result.totalColumnCount;
    m_state.totalColumns = result.totalColumns;

    // A ledger of the report type shown before comes up in the layout last applied
    // to it; a new report type with every column in file order.
    m_layoutEditor->ledgerLoaded(m_program.reportType);
    text::checkpoint();
    // Follows the layout editor's ledgerLoaded, which may have applied a layout that the menu has
    // to reflect.
    m_main.mirrorLayoutMenu();
    // Has to wait until the layout is in place, because the base entry takes the key of whichever
    // column then stands first.
    resetFilterStack();
    // Also after the layout: columnsNow gives the positions of the marked columns as they are now,
    // not as they were in the file.
    m_sources->ledgerLoaded(m_gridL3, reports::columnsNow(m_gridL3, m_state.totalColumns), fileName,
                            m_program.drillCodes, m_program.reportType, &m_program.tiedRelations);
    return true;
}

void frmAnalyze::resetFilterStack()
{
    // The base entry sorts on the column that stands first among the data columns as
    // the ledger comes up, also once a layout has moved it.
    m_program.filterStack.resetFilterStack(m_gridL3.ColumnKey(filtering::kFirstDataCol));
}

// ---- commands called by name ----

void frmAnalyze::printMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("printing"));
    if (!work)
        return;
    // Only the level pages and the ledger have a grid to print; elsewhere Print does
    // nothing.
    GridModel *grid = currentGrid();
    if (!grid)
        return;
    // The source of the ledger or Level 2 is printed under its table.
    const audit::SourceAccount source =
        m_sources->printAccountFor(CurrTab(), *grid, m_program.printBraces);
    printing::frmPrintPreview *preview =
        printing::printGrid(*grid, m_program.printBraces, source.rows(), source.headingRows(),
                            m_program.printDefinition, m_program.developerMode);
    // Without a preview no child window is opened and the command just ends.
    if (preview)
        m_main.addChildWindow(preview)->showMaximized();
}

void frmAnalyze::exportMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("exporting"));
    if (!work)
        return;
    // The grid's address decides which kind of export follows. On a page without a grid the extras
    // keep their default kind and the null pointer is handed on to exportGrid.
    GridModel *grid = currentGrid();
    exporting::ExportExtras extras;
    if (grid == &m_gridL3) {
        extras.kind = exporting::GridKind::Ledger;
        // The export gets the marked columns at their present positions, so a ledger rearranged by
        // a layout still has the right columns totalled.
        for (const QString &col : reports::columnsNow(m_gridL3, m_state.totalColumns)
                                      .split(QLatin1Char('|'), Qt::SkipEmptyParts))
            extras.totalColumns.append(col.toInt());
    } else if (grid == &m_gridL1) {
        extras.kind = exporting::GridKind::Level1;
    } else if (grid == &m_gridL2) {
        extras.kind = exporting::GridKind::Level2;
    } else if (grid == &m_gridL0) {
        extras.kind = exporting::GridKind::Level12;
    }
    // Looked up by page rather than by grid, and for every kind of export, not just the ledger.
    const audit::SourceAccount source = m_sources->accountFor(CurrTab());
    extras.sourceRows = source.rows();
    extras.sourceHeadingRows = source.headingRows();
    extras.sourceAmountColumns = source.amountColumns();
    exporting::exportGrid(grid, extras);
}

// Needs a Level 1 or Level 1-2 page, a report file name and at least one report row. Rows count
// from 0, so Rows() greater than kFirstReportRow means that this row exists.
bool frmAnalyze::canTieOutWholeReport()
{
    const int page = CurrTab();
    return (page == reports::Page::Level1 || page == reports::Page::Level12) &&
           !m_state.reportFileName.isEmpty() && m_gridReport.Rows() > reports::kFirstReportRow;
}

// Tests the condition again itself, so a caller need not have asked canTieOutWholeReport first.
void frmAnalyze::tieOutWholeReport()
{
    if (!canTieOutWholeReport())
        return;
    audit::ReportTieOut result;
    {
        // The guard ends with this block, which is why the result is declared outside it: the work
        // is over before the result window is created.
        const LongWork work(m_main.work(), QStringLiteral("tying out the report"));
        if (!work)
            return;
        result = audit::tieOutReport(m_gridReport, QFileInfo(m_state.reportFileName).absolutePath(),
                                     m_program.tiedRelations);
    }
    // The tie-out window can stay open after this one is gone. The pointer turns null then, and
    // choosing a figure does nothing.
    const QPointer<frmAnalyze> self(this);
    // The result is moved into the window and must not be used here afterwards.
    auto *window = new TieOutWindow(std::move(result), m_gridReport.TextMatrix(0, 0).trimmed(),
                                    m_main, [self](const audit::FigureCheck &figure) {
                                        if (self)
                                            self->m_main.runCommand([&] {
                                                self->drillToFigure(figure.groupKey, figure.code,
                                                                    figure.reportColumn);
                                            });
                                    });
    // Three quarters of the MDI area each way: an area of 1200 by 800 gives a window of 900 by
    // 600.
    m_main.addChildWindow(window)->resize(m_main.mdiArea()->size() * 3 / 4);
}

void frmAnalyze::backMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("going back"));
    if (!work)
        return;
    // backOutcome makes the decision from the page, the earlier tab, the ledger-only mode and the
    // number of steps; the switch only carries it out.
    const BackOutcome outcome = backOutcome(CurrTab(), m_state.currentTab, m_program.ledgerOnly,
                                            m_program.filterStack.entryCount());
    switch (outcome.kind) {
    case BackOutcome::Kind::Nothing:
        break;
    // Undoes one step of the ledger without changing the page here.
    case BackOutcome::Kind::UndoLedgerStep: {
        filtering::FilterContext context = filterContext(*this);
        filtering::filterBackClick(context);
        break;
    }
    case BackOutcome::Kind::DisableBack:
        // There is nowhere left to go, so the button is switched off and syncMenu brings the menu
        // into line with it.
        m_main.mainButton(MainButton::Back)->setEnabled(false);
        syncMenu();
        break;
    case BackOutcome::Kind::SelectPage:
        selectPage(outcome.page);
        break;
    }
}

void frmAnalyze::backToStep(int index)
{
    // Read once, before anything is undone, because going back changes the number of entries.
    const int entries = m_program.filterStack.entryCount();
    const LongWork work(m_main.work(), index > entries
                                           ? QStringLiteral("applying the kept steps again")
                                           : QStringLiteral("going back"));
    if (!work)
        return;
    if (index > entries) {
        // A step kept from going back: the kept steps up to it are taken again.
        filtering::FilterContext context = filterContext(*this);
        // The index counts on past the applied entries: with 3 entries, index 5 takes the first 2
        // kept steps again.
        filtering::reapplyKeptSteps(context, m_sources->keptSteps(), index - entries);
        return;
    }
    const int presses = audit::backPressesTo(index, entries);
    // Each round is one press of Back. The page is tested every time, because once tab 3 is no
    // longer current a further press would act on another page instead of undoing a ledger step.
    for (int i = 0; i < presses && CurrTab() == 3; ++i)
        backMethod();
}

void frmAnalyze::findMethod()
{
    // The level buttons leave this marker: the net effect of their click is the page
    // switch alone.
    if (m_tabs->Tag() == QLatin1String("Button")) {
        // The marker works once: it is cleared here so that the next Find really opens the dialog.
        m_tabs->setTag(QString());
        return;
    }
    const LongWork work(m_main.work(), QStringLiteral("searching"));
    if (!work)
        return;
    // Clears any wait cursor first, so that the dialog does not come up under it.
    restoreMousePointer();
    // A page without a grid has nothing to search.
    GridModel *grid = currentGrid();
    if (!grid)
        return;
    find::runFindDialog(*grid, m_program.find, &m_main);
}

// Takes no grid of its own: it works from the same search state that findMethod hands to the
// dialog.
void frmAnalyze::findAgain()
{
    const LongWork work(m_main.work(), QStringLiteral("searching"));
    if (!work)
        return;
    find::findAgain(m_program.find);
}

// ---- the ledger's sort and filter steps ----

void frmAnalyze::sortasc_Click()
{
    const LongWork work(m_main.work(), QStringLiteral("sorting the ledger"));
    if (!work)
        return;
    // Built only once the guard is held, so it carries the menu cell as it is when the step runs.
    filtering::FilterContext context = filterContext(*this);
    filtering::sortasc_Click(context);
}

void frmAnalyze::sortdesc_Click()
{
    const LongWork work(m_main.work(), QStringLiteral("sorting the ledger"));
    if (!work)
        return;
    filtering::FilterContext context = filterContext(*this);
    filtering::sortdesc_Click(context);
}

void frmAnalyze::filterField_Click()
{
    const LongWork work(m_main.work(), QStringLiteral("filtering the ledger"));
    if (!work)
        return;
    filtering::FilterContext context = filterContext(*this);
    filtering::filterField_Click(context);
}

void frmAnalyze::filterExField_Click()
{
    const LongWork work(m_main.work(), QStringLiteral("filtering the ledger"));
    if (!work)
        return;
    filtering::FilterContext context = filterContext(*this);
    filtering::filterExField_Click(context);
}

// The popup's RemoveAFilter action does not come through here; popMenuCommand calls
// filterBackClick for it, as Back does.
void frmAnalyze::removeAFilter()
{
    const LongWork work(m_main.work(), QStringLiteral("removing a filter"));
    if (!work)
        return;
    filtering::FilterContext context = filterContext(*this);
    filtering::removeAFilter(context);
}

void frmAnalyze::removeAllfilter_Click()
{
    const LongWork work(m_main.work(), QStringLiteral("removing the filters"));
    if (!work)
        return;
    filtering::FilterContext context = filterContext(*this);
    filtering::removeAllfilter_Click(context);
}

// ---- the context menu's commands ----

void frmAnalyze::popMenuCommand(const QString &item)
{
    const LongWork work(m_main.work(), QStringLiteral("working on the grid"));
    if (!work)
        return;
    using filtering::PopupAction;
    using filtering::PopupItem;
    // Built once, on the first call. The keys must match the names of the menu's items;
    // "filterBack" and "removefilter" are also looked up by setRemoveFilterItemsEnabled.
    static const QHash<QString, PopupItem> items = {
        {QStringLiteral("sortasc"), PopupItem::sortasc},
        {QStringLiteral("sectionAsc"), PopupItem::sectionAsc},
        {QStringLiteral("reportAsc"), PopupItem::reportAsc},
        {QStringLiteral("sortdesc"), PopupItem::sortdesc},
        {QStringLiteral("sectionDesc"), PopupItem::sectionDesc},
        {QStringLiteral("reportDesc"), PopupItem::reportDesc},
        {QStringLiteral("filterField"), PopupItem::filterField},
        {QStringLiteral("exFilter"), PopupItem::exFilter},
        {QStringLiteral("filterBack"), PopupItem::filterBack},
        {QStringLiteral("removefilter"), PopupItem::removefilter},
        {QStringLiteral("showSortFilterOptions"), PopupItem::showSortFilterOptions},
    };
    const auto found = items.constFind(item);
    // A name that is not in the table does nothing.
    if (found == items.constEnd())
        return;
    // The tag tells which grid the menu was opened for, and it affects both the route and the grid
    // that is sorted.
    const QString tag = m_main.popmenu()->Tag();
    const filtering::PopupRoute route = filtering::routePopupCommand(*found, tag);
    switch (route.action) {
    case PopupAction::Nothing:
        break;
    case PopupAction::SortLevel:
        // A tag that names no level grid gives null, and the sort is left out.
        if (GridModel *grid = levelGridForTag(tag)) {
            filtering::LevelSortContext context{m_state.menuRow, m_state.menuCol,
                                                m_program.hasSections, m_state.levelSortCaption,
                                                tag};
            filtering::sortLevel(route.sortOrder, *grid, context, route.allSections);
        }
        break;
    // The analysis window's own commands are reached by name on the active window.
    case PopupAction::SortAscClick:
        m_main.forwardToActiveWindow(QStringLiteral("sortasc_Click"));
        break;
    case PopupAction::SortDescClick:
        m_main.forwardToActiveWindow(QStringLiteral("sortdesc_Click"));
        break;
    case PopupAction::FilterFieldClick:
        m_main.forwardToActiveWindow(QStringLiteral("filterField_Click"));
        break;
    case PopupAction::FilterExFieldClick:
        m_main.forwardToActiveWindow(QStringLiteral("filterExField_Click"));
        break;
    case PopupAction::RemoveAFilter: {
        // Undone directly instead of by name, with the same routine that Back uses for a ledger
        // step.
        filtering::FilterContext context = filterContext(*this);
        filtering::filterBackClick(context);
        break;
    }
    case PopupAction::RemoveAllFilterClick:
        m_main.forwardToActiveWindow(QStringLiteral("removeAllfilter_Click"));
        break;
    case PopupAction::OpenExtendedDialog: {
        filtering::FilterContext context = filterContext(*this);
        filtering::showSortFilterOptions(context, &m_main);
        break;
    }
    }
    // Applied after the action, whichever it was, so that an action which enabled the items
    // through the context's callback does not have the last word.
    if (route.disableRemoveItems)
        setRemoveFilterItemsEnabled(false);
    if (route.restoresPointer)
        restoreMousePointer();
}

// Only "0", "1" and "2" name a level grid. Every other tag, including an empty one, gives null,
// which the caller has to test.
GridModel *frmAnalyze::levelGridForTag(const QString &tag)
{
    if (tag == QLatin1String("0"))
        return &m_gridL0;
    if (tag == QLatin1String("1"))
        return &m_gridL1;
    if (tag == QLatin1String("2"))
        return &m_gridL2;
    return nullptr;
}

// ---- layouts ----

void frmAnalyze::saveMethod()
{
    const LongWork work(m_main.work(), QStringLiteral("saving the layout"));
    if (!work)
        return;
    m_layoutEditor->saveMethod();
    // Mirrored after the save, so the menu shows the layouts as the save left them.
    m_main.mirrorLayoutMenu();
}

void frmAnalyze::quitMethod()
{
    // The layout editor decides what quitting means: the window is closed only on this answer and
    // stays open on any other.
    if (m_layoutEditor->quitMethod() == layouts::QuitAction::CloseAnalysisWindow)
        closeAnalysisWindow();
}

void frmAnalyze::replayL3Layout(bool live)
{
    const LongWork work(m_main.work(), QStringLiteral("applying the layout"));
    if (!work)
        return;
    m_layoutEditor->replayL3Layout(live);
}

void frmAnalyze::defaultL3Layout()
{
    const LongWork work(m_main.work(), QStringLiteral("applying the layout"));
    if (!work)
        return;
    m_layoutEditor->defaultL3Layout();
}

void frmAnalyze::editUser_L3Layout()
{
    const LongWork work(m_main.work(), QStringLiteral("applying the layout"));
    if (!work)
        return;
    m_layoutEditor->editUser_L3Layout();
}

void frmAnalyze::setL3ButtonState()
{
    m_layoutEditor->setL3ButtonState();
}

void frmAnalyze::displayAllColumns()
{
    const LongWork work(m_main.work(), QStringLiteral("applying the layout"));
    if (!work)
        return;
    m_layoutEditor->displayAllColumns();
}

void frmAnalyze::manageLayouts()
{
    // The callback hands the index of the layout picked for editing to this window's layout
    // editor.
    layouts::showManageLayouts(
        m_main.layoutStore(), m_program.reportType,
        [this](int index) { m_layoutEditor->editExistingLayout(index); }, &m_main);
    // Done after the dialog call returns, whatever the user did there, because layouts may have
    // changed.
    m_main.mirrorLayoutMenu();
}

void frmAnalyze::applyLayoutSlot(int n)
{
    const LongWork work(m_main.work(), QStringLiteral("applying the layout"));
    if (!work)
        return;
    m_layoutEditor->layoutSlotChosen(n);
}

} // namespace tabulo
