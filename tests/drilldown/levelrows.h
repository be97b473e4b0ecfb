#pragma once

// Looking at a level grid the way the drill tests check it: the row of a code and
// whether any cell still wears a selection colour.
#include "grid/gridmodel.h"

#include <QString>

namespace tabulo::test {

// The first data row whose code column holds the code, or -1.
inline int rowOfCode(const GridModel &grid, const QString &code)
{
    for (int r = 4; r < grid.Rows(); ++r) {
        if (grid.TextMatrix(r, 2) == code)
            return r;
    }
    return -1;
}

// A cell anywhere on the grid coloured as the cursor highlight or a selection colours it.
inline bool anySelectionColour(const GridModel &grid)
{
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < grid.Cols(); ++c) {
            const int colour = grid.backColour(r, c);
            if (colour == Colour::Yellow || colour == Colour::Green || colour == Colour::LightRed)
                return true;
        }
    }
    return false;
}

} // namespace tabulo::test
