// The selection colours of the ledger and level grids.
#include "grid/gridmodel.h"
#include "grid/selectioncolours.h"

#include <QTest>

using namespace tabulo;

// Paints six sample colours into the data cells of a small grid, clears the selection colours once
// and compares each cell with the result expected for it.
class SelectionColoursTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clearSelectionColours_whitensOnlyTheSelectionColours()
    {
        GridModel grid;
        grid.setRows(3);
        grid.setCols(4);
        grid.setFixedRowCount(1);
        grid.setFixedColCount(1);
        const int colours[] = {Colour::LightRed,  Colour::Yellow,         Colour::Green,
                               Colour::LightGrey, Colour::InactiveBorder, Colour::None};
        // Paired by index with the colours above: the first three must turn white, the last three
        // must survive, so whitening every cell would fail.
        const int cleared[] = {Colour::White,     Colour::White,          Colour::White,
                               Colour::LightGrey, Colour::InactiveBorder, Colour::None};
        // The 1 + skips the fixed row and column; i = 4 lands on row 2, column 2.
        for (int i = 0; i < 6; ++i)
            grid.setBackColour(1 + i / 3, 1 + i % 3, colours[i]);
        grid.setBackColour(0, 1, Colour::Yellow); // a fixed cell is no selection
        clearSelectionColours(grid);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(grid.backColour(1 + i / 3, 1 + i % 3), cleared[i]);
        QCOMPARE(grid.backColour(0, 1), Colour::Yellow);
    }
};

QTEST_MAIN(SelectionColoursTest)
#include "tst_selectioncolours.moc"
