// The analysis window's grid events: the cursor highlight of the level grids, the
// drill-down double-clicks, Level 2's selection and the grids' keys.
#include "shell/frmanalyze.h"

#include "grid/seams.h"
#include "shell/mdimain.h"

#ifdef TABULO_HAVE_DRILLDOWN
#include "drilldown/drilldown.h"
#endif
#ifdef TABULO_HAVE_EXPORT
#include "export/gridexport.h"
#endif

#include <QFileInfo>

namespace tabulo {
namespace {

#ifdef TABULO_HAVE_DRILLDOWN
drilldown::DrillState drillStateOf(const AnalysisState &state)
{
    drilldown::DrillState drill;
    drill.ctrlSelect = state.ctrlSelect;
    drill.shiftSelect = state.shiftSelect;
    return drill;
}

void storeDrillState(AnalysisState &state, const drilldown::DrillState &drill)
{
    state.ctrlSelect = drill.ctrlSelect;
    state.shiftSelect = drill.shiftSelect;
}
#endif

} // namespace

void frmAnalyze::highlightCursorCell(GridModel &grid, int oldRow, int oldCol, int newRow,
                                     int newCol)
{
#ifdef TABULO_HAVE_DRILLDOWN
    drilldown::highlightCursorCell(grid, oldRow, oldCol, newRow, newCol, m_state.ctrlSelect,
                                   m_state.shiftSelect);
#else
    Q_UNUSED(grid);
    Q_UNUSED(oldRow);
    Q_UNUSED(oldCol);
    Q_UNUSED(newRow);
    Q_UNUSED(newCol);
#endif
}

void frmAnalyze::gridKeyPressed(GridModel &grid, int keyCode, int shift)
{
#ifdef TABULO_HAVE_DRILLDOWN
    drilldown::KeyAction action = drilldown::KeyAction::None;
    if (&grid == &m_gridL1) {
        action = drilldown::level1KeyDown(keyCode, shift);
    } else if (&grid == &m_gridL2) {
        drilldown::DrillState drill = drillStateOf(m_state);
        action = drilldown::level2KeyDown(drill, keyCode, shift);
        storeDrillState(m_state, drill);
    } else if (&grid == &m_gridL3) {
        action = drilldown::level3KeyDown(keyCode, shift);
    }
    switch (action) {
    case drilldown::KeyAction::None:
        break;
    case drilldown::KeyAction::CopyGrid:
#ifdef TABULO_HAVE_EXPORT
        exporting::copyGridToClipboard(grid);
#else
        notWired("the copy key");
#endif
        break;
    case drilldown::KeyAction::LedgerPopupMenu:
        // As a right-button press without a position: the menu for the cursor cell.
        gridMousePressed(m_gridL3, kRightButton, 0, 0, 0);
        break;
    }
#else
    // Without the drill-down module the ledger's context-menu key still opens its menu.
    constexpr int kContextMenuKey = 93;
    if (&grid == &m_gridL3 && keyCode == kContextMenuKey && shift == 0)
        gridMousePressed(m_gridL3, kRightButton, 0, 0, 0);
#endif
}

void frmAnalyze::gridKeyReleased(GridModel &grid, int keyCode, int shift)
{
    Q_UNUSED(keyCode);
    Q_UNUSED(shift);
#ifdef TABULO_HAVE_DRILLDOWN
    if (&grid != &m_gridL2)
        return;
    drilldown::DrillState drill = drillStateOf(m_state);
    drilldown::level2KeyUp(drill);
    storeDrillState(m_state, drill);
#else
    Q_UNUSED(grid);
#endif
}

void frmAnalyze::level2Clicked()
{
#ifdef TABULO_HAVE_DRILLDOWN
    drilldown::level2Click(m_gridL2, drillStateOf(m_state));
#endif
}

void frmAnalyze::gridDoubleClicked(GridModel &grid)
{
#ifdef TABULO_HAVE_DRILLDOWN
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
        storeDrillState(m_state, drill);
    } else {
        return;
    }
    switch (action.kind) {
    case drilldown::DrillAction::Kind::None:
        break;
    case drilldown::DrillAction::Kind::BuildLevel2:
        m_state.groupNumber = std::int16_t(action.groupNumber);
        m_state.groupTitle = action.groupTitle;
        buildLevel2();
        break;
    case drilldown::DrillAction::Kind::LoadLedger:
        m_program.drillCodes = action.drillCodes;
        m_state.ledgerPeriodFilter = action.ledgerPeriodFilter;
        loadfile(action.file, QStringLiteral("3"), true);
        selectPage(3);
        computeLedgerTotals();
        break;
    case drilldown::DrillAction::Kind::Message:
    case drilldown::DrillAction::Kind::RowNote:
        drilldown::showDrillMessage(action);
        break;
    }
#else
    Q_UNUSED(grid);
#endif
}

} // namespace tabulo
