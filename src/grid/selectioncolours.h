#pragma once

// The colours that mark a selection on the ledger and level grids, and the cursor
// highlight of the ledger.
//
// The grid's Tag keeps the colour the cursor cell had before its highlight, so that the
// next move can give it back. The selection colours are light red (the highlight of a
// cell that does not drill), yellow (a figure that drills, or a selected cell) and green
// (a column marked in the layout editor).
namespace tabulo {

class GridModel;

// Every non-fixed cell of the grid in one of the selection colours becomes white; other
// colours (grey rows, system colours, the default) stay.
void clearSelectionColours(GridModel &grid);
// The colour the cursor cell had before its highlight, saved in the grid's Tag, back
// on the cell the cursor leaves.
void restoreSavedColour(GridModel &grid, int row, int col);
// Moves the highlight of the ledger's cursor cell: yellow on a data cell, the old cell's
// colour put back. A move to a heading row puts the old colour back and highlights
// nothing. The layout editor runs it in view mode only.
void highlightLedgerCursorCell(GridModel &ledger, int oldRow, int oldCol, int newRow, int newCol);

} // namespace tabulo
