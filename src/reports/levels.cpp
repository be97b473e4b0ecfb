#include "reports/levels.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/reportshost.h"
#include "reports/textutil.h"

namespace tabulo::reports {

namespace {

// Heading rows, title and alignment shared by the level builds.
void dressHeadings(GridModel &grid, const GridModel &report, const QString &levelName,
                   int firstCentredColumn)
{
    const int last = grid.Cols() - 1;
    grid.setMergeHeaderCells(true);
    for (int r = 0; r <= 2; ++r)
        grid.setMergeRowCells(r, true);
    grid.setTextMatrix(0, 3, levelName);
    grid.setBold(0, 0, 2, last, true);
    const QString title = cellText(report, 0, 0);
    for (int c = 5; c <= last; ++c)
        grid.setTextMatrix(0, c, title);
    grid.setTextMatrix(0, 0, title);
    if (last >= firstCentredColumn)
        grid.setAlignment(0, firstCentredColumn, 3, last, Alignment::CenterCenter);
    grid.setAlignment(0, 0, grid.Rows() - 1, 3, Alignment::LeftCenter);
}

void hideDeveloperColumns(GridModel &grid, bool developerMode)
{
    for (int c = 0; c <= 2; ++c)
        grid.setColHidden(c, !developerMode);
}

// A report whose columns wrap their texts gets rows as high as the wrapped texts need,
// so that a long description is read whole rather than cut at the row's edge.
void fitWrappedRows(GridModel &grid)
{
    if (!grid.WrapText())
        return;
    grid.setFitMode(FitMode::Heights);
    grid.FitToContents(0, grid.Cols() - 1);
    grid.setFitMode(FitMode::Widths);
}

// Level 1 and Level 1/2 run the same steps.
bool buildReportLevel(const GridModel &report, GridModel &grid, LevelState &state,
                      ReportsHost &host, bool level1)
{
    state.levelSortCaption.clear();
    grid.ClearCells();
    if (level1)
        state.reportFormatError = false;
    hideDeveloperColumns(grid, state.developerMode);
    grid.setRowHidden(kCaptionRow, !state.developerMode);
    host.setWaitCaption(kWaitCaption2);
    if (fillLevelGrid(grid, report, state, host) == FillResult::ProgramEnded)
        return false;
    dressHeadings(grid, report, level1 ? QStringLiteral("Level 1") : QStringLiteral("Level 1/2"),
                  4);
    host.setWaitCaption(kWaitCaption3);
    host.levelGridBuilt(grid);
    if (!level1 || !state.reportFormatError)
        host.selectPage(Page::Level1);
    // The second fill fits the columns over the finished heading rows.
    const FillResult second = fillLevelGrid(grid, report, state, host);
    if (second == FillResult::Filled)
        fitWrappedRows(grid);
    return second != FillResult::ProgramEnded;
}

} // namespace

bool buildLevel1(const GridModel &report, GridModel &level1, LevelState &state, ReportsHost &host)
{
    return buildReportLevel(report, level1, state, host, true);
}

bool buildLevel12(const GridModel &report, GridModel &level12, LevelState &state, ReportsHost &host)
{
    return buildReportLevel(report, level12, state, host, false);
}

bool buildLevel2(const GridModel &report, GridModel &level2, LevelState &state, ReportsHost &host)
{
    // Every data row starts again without a hidden flag, colour or mark of its own.
    const int previousRows = level2.Rows();
    level2.setRows(4);
    level2.setRows(previousRows);
    // A new group opens at its top, wherever the group shown before was scrolled to.
    level2.setTopRow(level2.FixedRowCount());
    if (state.developerMode) {
        host.selectPage(Page::Level2);
        host.processPendingEvents();
    }
    level2.ClearCells();
    hideDeveloperColumns(level2, state.developerMode);
    level2.setRowHidden(kCaptionRow, false);
    const FillResult first = fillLevelGrid(level2, report, state, host);
    if (first == FillResult::ProgramEnded)
        return false;
    if (first == FillResult::FormatError)
        return true; // the report grid (page 5) stays current with the message
    dressHeadings(level2, report, QStringLiteral("Level 2"), 5);
    for (int c = 5; c < level2.Cols(); ++c)
        level2.setTextMatrix(kCaptionRow, c, state.groupTitle);
    if (fillLevelGrid(level2, report, state, host) == FillResult::ProgramEnded)
        return false;
    fitWrappedRows(level2);
    host.levelGridBuilt(level2);
    level2.Refresh();
    host.selectPage(Page::Level2);
    return true;
}

} // namespace tabulo::reports
