// The analysis window's grid events: the cursor highlight of the level grids, the
// drill-down double-clicks, Level 2's selection and the grids' keys.
#include "audit/casting.h"
#include "drilldown/drilldown.h"
#include "export/gridexport.h"
#include "gridview/gridview.h"
#include "reports/reportshost.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "shell/sourceviews.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace tabulo {
namespace {

// Takes a snapshot of the Level 2 selection state. The drill-down routines work on this copy, so a
// handler that lets them change it must call storeDrillState afterwards.
drilldown::DrillState drillStateOf(const AnalysisState &state)
{
    drilldown::DrillState drill;
    drill.ctrlSelect = state.ctrlSelect;
    drill.shiftSelect = state.shiftSelect;
    drill.keySelection = state.keySelection;
    drill.cursorShown = state.level2CursorShown;
    return drill;
}

// Writes back all four fields, so anything that changed them in the window since the snapshot is
// overwritten. Store before starting work that can change them.
void storeDrillState(AnalysisState &state, const drilldown::DrillState &drill)
{
    state.ctrlSelect = drill.ctrlSelect;
    state.shiftSelect = drill.shiftSelect;
    state.keySelection = drill.keySelection;
    state.level2CursorShown = drill.cursorShown;
}

} // namespace

void frmAnalyze::highlightCursorCell(GridModel &grid, int oldRow, int oldCol, int newRow,
                                     int newCol)
{
    // The state is only read here, so nothing is stored back.
    drilldown::highlightCursorCell(grid, oldRow, oldCol, newRow, newCol, drillStateOf(m_state));
}

void frmAnalyze::levelGridBuilt(GridModel &grid)
{
    if (&grid == &m_gridL2) {
        // Cleared before the cursor is placed below, so that the new grid does not start with a
        // key selection or shown cursor that belonged to the old one. The Ctrl and Shift flags are
        // left alone.
        m_state.level2CursorShown = false;
        m_state.keySelection = drilldown::KeySelection::None;
    }
    drilldown::placeCursorOnFirstFigure(grid);
}

void frmAnalyze::gridKeyPressed(GridModel &grid, int keyCode, int shift)
{
    // Stays None for a grid that matches none of the four, and the key is then ignored.
    drilldown::KeyAction action = drilldown::KeyAction::None;
    if (&grid == &m_gridL1) {
        action = drilldown::level1KeyDown(keyCode, shift);
    } else if (&grid == &m_gridL0) {
        action = drilldown::level12KeyDown(keyCode, shift);
    } else if (&grid == &m_gridL2) {
        drilldown::DrillState drill = drillStateOf(m_state);
        action = drilldown::level2KeyPressed(m_gridL2, drill, keyCode, shift);
        // Stored before the action runs, because a drill goes on to gridDoubleClicked, which takes
        // a fresh snapshot from the window.
        storeDrillState(m_state, drill);
    } else if (&grid == &m_gridL3) {
        action = drilldown::level3KeyDown(keyCode, shift);
    }
    switch (action) {
    case drilldown::KeyAction::None:
        break;
    case drilldown::KeyAction::CopyGrid:
        exporting::copyGridToClipboard(grid);
        break;
    case drilldown::KeyAction::ContextMenu:
        openMenuForCursorCell(grid);
        break;
    case drilldown::KeyAction::Drill: {
        // Enter: a double-click on the cursor cell, through the same routine; the mouse
        // cell is the pointer's again afterwards, whatever the drill ends in.
        struct PointerCell
        {
            // Must stay the first member: row and col are initialised after it, in order of
            // declaration, and read the mouse cell through it.
            GridModel &grid;
            int row = grid.MouseCellRow();
            int col = grid.MouseCellCol();
            // Puts the mouse cell back on every way out of the block, an exception included.
            ~PointerCell() { grid.setMouseCell(row, col); }
        } const pointer{grid};
        // The double-click routine works on the mouse cell, so that is moved to the cursor cell
        // for the length of the drill.
        grid.setMouseCell(grid.CursorRow(), grid.CursorCol());
        gridDoubleClicked(grid);
        break;
    }
    }
}

void frmAnalyze::gridKeyReleased(GridModel &grid, int keyCode, int shift)
{
    Q_UNUSED(keyCode);
    Q_UNUSED(shift);
    // Only Level 2 keeps selection state that a key release can end.
    if (&grid != &m_gridL2)
        return;
    drilldown::DrillState drill = drillStateOf(m_state);
    drilldown::level2KeyUp(drill);
    storeDrillState(m_state, drill);
}

void frmAnalyze::level2MousePressed(int button)
{
    drilldown::DrillState drill = drillStateOf(m_state);
    drilldown::level2MousePressed(m_gridL2, drill, button);
    storeDrillState(m_state, drill);
}

void frmAnalyze::level2Clicked()
{
    // Passes a temporary snapshot, so a click leaves the window's selection fields as they are.
    drilldown::level2Click(m_gridL2, drillStateOf(m_state));
}

void frmAnalyze::goToCastColumn(int column)
{
    GridModel &grid = m_gridL2;
    const int row = audit::level2GroupRow(grid);
    // Leaves the cursor alone when there is no group row or the column cannot be shown. With 2
    // fixed columns out of 10, only columns 2 to 9 pass, and of these only the visible ones.
    if (row < 0 || column < grid.FixedColCount() || column >= grid.Cols() || grid.ColHidden(column))
        return;
    grid.setCursor(row, column);
    // The cursor is set in the model either way; scrolling and focus need a view.
    if (GridView *gridView = view(grid)) {
        gridView->ensureCellVisible(row, column);
        gridView->setFocus(Qt::OtherFocusReason);
    }
}

void frmAnalyze::gridDoubleClicked(GridModel &grid)
{
    const drilldown::ReportContext report{m_gridReport,
                                          QFileInfo(m_state.reportFileName).absolutePath()};
    drilldown::DrillAction action;
    if (&grid == &m_gridL1) {
        action = drilldown::level1DoubleClick(m_gridL1, report);
    } else if (&grid == &m_gridL0) {
        action = drilldown::level12DoubleClick(m_gridL0, report);
    } else if (&grid == &m_gridL2) {
        drilldown::DrillState drill = drillStateOf(m_state);
        action = drilldown::level2DoubleClick(m_gridL2, report, drill);
        // Stored before the action runs: a load processes events, and their handlers read and
        // write the same fields.
        storeDrillState(m_state, drill);
    } else {
        // The ledger is the last level, so a double-click there drills no further.
        return;
    }
    runDrillAction(action);
}

void frmAnalyze::drillToFigure(const QString &groupKey, const QString &code, int reportColumn)
{
    const drilldown::ReportContext report{m_gridReport,
                                          QFileInfo(m_state.reportFileName).absolutePath()};
    // The drill shows the ledger on this window's page, or its message over it.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        m_main.mdiArea()->setActiveSubWindow(sub);
    runDrillAction(drilldown::drillToFigure(report, groupKey, code, reportColumn));
}

void frmAnalyze::runDrillAction(const drilldown::DrillAction &action)
{
    switch (action.kind) {
    case drilldown::DrillAction::Kind::None:
        break;
    case drilldown::DrillAction::Kind::BuildLevel2:
        // Set before the build, since buildLevel2 reads the group from the window's state.
        m_state.groupNumber = std::int16_t(action.groupNumber);
        m_state.groupTitle = action.groupTitle;
        buildLevel2();
        break;
    case drilldown::DrillAction::Kind::LoadLedger:
        // The codes and the period filter must be in place before loadfile, because loadLedger
        // copies both into its input.
        m_program.drillCodes = action.drillCodes;
        m_state.ledgerPeriodFilter = action.ledgerPeriodFilter;
        m_sources->drillStarting(m_gridReport, action.groupKey, action.drillCodes,
                                 action.ledgerPeriodFilter);
        loadfile(action.file, QStringLiteral("3"), true);
        // Reached however the load ended, so each drillStarting is followed by its drillFinished.
        m_sources->drillFinished();
        // loadfile skips the page switch when the load is ended early, so the ledger page is
        // selected here in any case.
        selectPage(reports::Page::Ledger);
        computeLedgerTotals();
        break;
    case drilldown::DrillAction::Kind::Message:
    case drilldown::DrillAction::Kind::RowNote:
        drilldown::showDrillMessage(action);
        break;
    }
}

} // namespace tabulo
