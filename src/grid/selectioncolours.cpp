/*
 * Keeps one yellow cursor mark moving over the ledger: each move first gives the cell being left
 * its colour from the Tag, then saves the next cell's.
 */
#include "grid/selectioncolours.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"

#include <QString>

namespace tabulo {

namespace {

bool validCell(const GridModel &grid, int row, int col)
{
    return row >= 0 && col >= 0 && row < grid.Rows() && col < grid.Cols();
}

} // namespace

void restoreSavedColour(GridModel &grid, int row, int col)
{
    const QString saved = grid.Tag();
    if (saved.isEmpty() || !validCell(grid, row, col))
        return;
    bool ok = false;
    // A Tag that holds no number leaves the cell's colour as it is.
    const int colour = saved.toInt(&ok);
    if (ok)
        grid.setBackColour(row, col, colour);
}

void highlightLedgerCursorCell(GridModel &ledger, int oldRow, int oldCol, int newRow, int newCol)
{
    restoreSavedColour(ledger, oldRow, oldCol);
    if (newRow < kFirstDataRow || !validCell(ledger, newRow, newCol))
        return;
    // Read before the yellow goes on, or the Tag would save yellow.
    ledger.setTag(QString::number(ledger.backColour(newRow, newCol)));
    ledger.setBackColour(newRow, newCol, Colour::Yellow);
}

void clearSelectionColours(GridModel &grid)
{
    grid.replaceBackColours({Colour::LightRed, Colour::Yellow, Colour::Green}, Colour::White);
}

} // namespace tabulo
