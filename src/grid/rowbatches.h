#pragma once

#include "grid/gridmodel.h"

#include <QByteArrayView>

#include <span>
#include <vector>

namespace tabulo {

// Visits the shown rows of [begin, end) a batch at a time: the texts of the columns are
// fetched for up to 64 rows before f reads any, and the texts of the rows further on
// are asked for on the way (GridModel::prefetchText), so that the fetches of texts
// lying far apart in memory (as they do after a sort) overlap. f(rows, cells, count)
// gets the batch's row numbers and their texts, columns.size() a row; it returns false
// to stop.
template <typename F>
void forShownRowBatches(const GridModel &grid, int begin, int end, std::span<const int> columns,
                        F f)
{
    constexpr int kBatch = 64;
    constexpr int kAhead = 32; // rows between a text asked for and its reading
    const std::size_t width = columns.size();
    int rows[kBatch];
    std::vector<QByteArrayView> cells(kBatch * width);
    int row = begin;
    while (row < end) {
        int count = 0;
        for (; row < end && count < kBatch; ++row) {
            // A row's texts lie together: one request brings those of every column.
            if (row + kAhead < end && width > 0)
                grid.prefetchText(row + kAhead, columns[0]);
            if (grid.RowHidden(row))
                continue;
            for (std::size_t k = 0; k < width; ++k)
                cells[std::size_t(count) * width + k] = grid.textUtf8(row, columns[k]);
            rows[count++] = row;
        }
        if (count > 0 && !f(static_cast<const int *>(rows), cells.data(), count))
            return;
    }
}

} // namespace tabulo
