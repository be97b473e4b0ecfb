#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace tabulo {

// Re-lays a row-major array of cells out for another column count, in place: each row
// keeps its first columns, new columns are value-initialised.
template <typename T>
void relayout(std::vector<T> &cells, std::size_t rows, int oldCols, int newCols)
{
    if (oldCols == newCols)
        return;
    if (rows == 0) {
        cells.clear();
        return;
    }
    cells.resize(rows * std::size_t(std::max(oldCols, newCols)));
    if (newCols < oldCols) {
        for (std::size_t r = 1; r < rows; ++r)
            std::memmove(&cells[r * newCols], &cells[r * oldCols], sizeof(T) * newCols);
        cells.resize(rows * newCols);
        return;
    }
    cells.resize(rows * newCols);
    for (std::size_t r = rows; r-- > 0;) {
        if (r > 0 && oldCols > 0) // the first row stays where it is
            std::memmove(&cells[r * newCols], &cells[r * oldCols], sizeof(T) * oldCols);
        std::fill(cells.begin() + r * newCols + oldCols, cells.begin() + (r + 1) * newCols, T{});
    }
}

} // namespace tabulo
