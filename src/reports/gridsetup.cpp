/*
 * Gives the grids of the analysis window their starting state: one shared helper sets name, font
 * and size, then each setup function sets what the user may do; no cell is filled here.
 */
#include "reports/gridsetup.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/ledgerload.h"

#include <QFont>

namespace tabulo::reports {

namespace {

void shape(GridModel &grid, const char *name, int rows, int cols, int fixedRows, int fixedCols)
{
    grid.setName(QString::fromLatin1(name));
    setGridFont(grid);
    grid.setRows(rows);
    grid.setCols(cols);
    grid.setFixedRowCount(fixedRows);
    grid.setFixedColCount(fixedCols);
}

} // namespace

void setGridFont(GridModel &grid)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    grid.setFont(font);
}

void setupLevelGrid(GridModel &grid, int level)
{
    static const char *const names[] = {kLevel12GridName, kLevel1GridName, kLevel2GridName};
    // The clamp keeps the index inside the table: -1 gives the first name, 5 the last. Rows equal
    // fixed rows, so the grid starts with no data row.
    shape(grid, names[std::clamp(level, 0, 2)], kFirstDataRow, 5, kFirstDataRow, 5);
    grid.setUserCanResize(true);
    grid.setUserCanDragColumns(false);
    grid.setHeadingClickSelectsColumn(false);
}

void setupLedgerGrid(GridModel &grid)
{
    shape(grid, kLedgerGridName, kFirstDataRow, 2, kFirstDataRow, 2);
    grid.setUserCanResize(true);
    grid.setUserCanDragColumns(true);
    grid.setHeadingClickSelectsColumn(true);
    // loadLedger removes this handler while it reads the file and installs it again afterwards.
    installLedgerCellHandler(grid);
}

void setupTotalsGrid(GridModel &grid)
{
    // Row 0 takes the headings. A ledger load keeps column 0 and adds one column per totalled
    // ledger column, so three totals make four columns.
    shape(grid, kTotalsGridName, 2, 1, 1, 0);
    grid.setUserCanResize(false);
    grid.setUserCanDragColumns(false);
    grid.setHeadingClickSelectsColumn(false);
}

void setupReportGrid(GridModel &grid)
{
    shape(grid, kReportGridName, 3, 1, 3, 0);
    grid.setUserCanResize(false);
    grid.setUserCanDragColumns(false);
    grid.setHeadingClickSelectsColumn(false);
}

} // namespace tabulo::reports
