#pragma once

#include "filtering/tally.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "grid/rowbatches.h"
#include "text/decimal.h"
#include "text/parallel.h"

#include <QByteArrayView>

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// How a filter hides the data rows that fail its comparison: the rows are judged in
// parts side by side, then the runs of failing rows are hidden in one call each; the
// amounts of the rows it hides in the tally columns are added up on the way.
namespace tabulo::filtering {

// What a filter's pass counts of the rows it hides: how many, and their amounts in
// each tally column.
struct RemovedTally
{
    std::vector<int> columns; // the tally columns; none counts the rows only
    int removed = 0;
    std::vector<AmountTally> amounts; // one a column, in the columns' order
};

enum Verdict : std::uint8_t { Hidden, Passed, Failed };

// Hides the runs of failing rows, together with the hidden rows between them, in one
// call each, and adds the parts' tallies up in order.
void hideFailed(GridModel &grid, const std::vector<std::uint8_t> &verdicts,
                const std::vector<PartTally> &partTallies, RemovedTally *tally);

// The frame of every filter's pass: the data rows in parts side by side, each part
// judged by a scan of its own from makeScan (scans keep scratch state). A scan is called
// as scan(begin, end, judged) and calls judged(row, passed) for each shown row of
// [begin, end); the failing rows are tallied as they are judged, then hideFailed hides
// them. Returns the number of rows judged.
template <typename MakeScan>
int hideFailing(GridModel &grid, MakeScan makeScan, RemovedTally *tally)
{
    const int rows = grid.Rows();
    if (rows <= kFirstDataRow)
        return 0;
    const std::size_t n = std::size_t(rows - kFirstDataRow);
    std::vector<std::uint8_t> verdicts(n, Hidden); // hidden rows keep theirs
    std::atomic<int> visited{0};
    const std::vector<int> columns = tally ? tally->columns : std::vector<int>();
    const bool tallying = !columns.empty();
    const std::vector<const ColumnNumbers *> numbers = keptNumbers(grid, columns);
    constexpr std::size_t kMinimum = std::size_t(1) << 16;
    const std::size_t parts = text::partsFor(n, kMinimum);
    std::vector<PartTally> partTallies(tallying ? parts : 0);
    const text::AmountReader reader;
    text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        auto scan = makeScan();
        int seen = 0;
        PartTally mine(columns.size());
        scan(kFirstDataRow + int(begin), kFirstDataRow + int(end), [&](int row, bool passed) {
            ++seen;
            verdicts[std::size_t(row - kFirstDataRow)] = passed ? Passed : Failed;
            if (!passed && tallying)
                mine.addRow(reader, grid, numbers, columns, row);
        });
        if (tallying)
            partTallies[part] = std::move(mine);
        visited.fetch_add(seen, std::memory_order_relaxed);
    });
    hideFailed(grid, verdicts, partTallies, tally);
    return visited.load();
}

// Judges the shown rows by their cells' texts in the column: pass(text) for each, a
// batch of cells at a time.
template <typename MakePass>
int hideFailingRows(GridModel &grid, int col, MakePass makePass, RemovedTally *tally = nullptr)
{
    return hideFailing(
        grid,
        [&] {
            return [&grid, col, pass = makePass()](int begin, int end, auto &&judged) mutable {
                forShownRowBatches(
                    grid, begin, end, std::span(&col, 1),
                    [&](const int *batchRows, const QByteArrayView *cells, int count) {
                        for (int k = 0; k < count; ++k)
                            judged(batchRows[k], pass(cells[k]));
                        return true;
                    });
            };
        },
        tally);
}

// Judges the shown rows of a comparison by number on a column with kept values:
// pass(row) reads the kept values rather than the texts.
template <typename MakePass>
int hideFailingNumbers(GridModel &grid, MakePass makePass, RemovedTally *tally)
{
    return hideFailing(
        grid,
        [&] {
            return [&grid, pass = makePass()](int begin, int end, auto &&judged) mutable {
                for (int row = begin; row < end; ++row) {
                    if (!grid.RowHidden(row))
                        judged(row, pass(row));
                }
            };
        },
        tally);
}

} // namespace tabulo::filtering
