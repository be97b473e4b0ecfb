#pragma once

#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "grid/rowbatches.h"
#include "text/decimal.h"
#include "text/parallel.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

// How a filter hides the data rows that fail its comparison: the rows are judged in
// parts side by side, then the runs of failing rows are hidden in one call each; the
// amounts of the rows it hides in a tally column are added up on the way.
namespace tabulo::filtering {

// What a filter's pass counts of the rows it hides: how many, and their amounts in the
// tally column.
struct RemovedTally
{
    int column = -1; // the tally column; -1 counts the rows only
    int removed = 0;
    values::AmountSum amount;
    QString unread; // the first removed cell that held no amount
};

// The removed amounts of one part of the rows; the parts are added up in order.
struct PartTally
{
    values::AmountSum amount;
    QByteArray unread;

    void add(const values::AmountReader &reader, QByteArrayView text);
    // The same for a cell of the grid, from the column's kept values where it has them.
    void add(const values::AmountReader &reader, const GridModel &grid,
             const ColumnNumbers *numbers, int row, int col);
};

enum Verdict : std::uint8_t { Hidden, Passed, Failed };

// Hides the runs of failing rows, together with the hidden rows between them, in one
// call each, and adds the parts' tallies up in order.
void hideFailed(GridModel &grid, const std::vector<std::uint8_t> &verdicts,
                const std::vector<PartTally> &partTallies, RemovedTally *tally);

// Visits the visible data rows and hides those whose cell in the column fails; returns
// the number of rows visited. The rows are judged in parts side by side, each part with
// a predicate of its own from makePass (predicates keep scratch state), a batch of
// cells at a time; hideFailed then hides them. With a tally, the failing rows are
// counted and their amounts added up in the same batches.
template <typename MakePass>
int hideFailingRows(GridModel &grid, int col, MakePass makePass, RemovedTally *tally = nullptr)
{
    const int rows = grid.Rows();
    if (rows <= kFirstDataRow)
        return 0;
    const std::size_t n = std::size_t(rows - kFirstDataRow);
    std::vector<std::uint8_t> verdicts(n, Hidden); // hidden rows keep theirs
    std::atomic<int> visited{0};
    const bool tallying = tally && tally->column >= 0 && tally->column < grid.Cols();
    const int columns[2] = {col, tallying ? tally->column : col};
    const std::size_t width = tallying ? 2 : 1;
    constexpr std::size_t kMinimum = std::size_t(1) << 16;
    const std::size_t parts = partsFor(n, kMinimum);
    std::vector<PartTally> partTallies(tallying ? parts : 0);
    const values::AmountReader reader;
    inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        auto pass = makePass();
        int seen = 0;
        forShownRowBatches(
            grid, kFirstDataRow + int(begin), kFirstDataRow + int(end),
            std::span(static_cast<const int *>(columns), width),
            [&](const int *batchRows, const QByteArrayView *cells, int count) {
                for (int k = 0; k < count; ++k) {
                    const bool passed = pass(cells[std::size_t(k) * width]);
                    verdicts[std::size_t(batchRows[k] - kFirstDataRow)] = passed ? Passed : Failed;
                    if (!passed && tallying)
                        partTallies[part].add(reader, cells[std::size_t(k) * width + 1]);
                }
                seen += count;
                return true;
            });
        visited.fetch_add(seen, std::memory_order_relaxed);
    });
    hideFailed(grid, verdicts, partTallies, tally);
    return visited.load();
}

// hideFailingRows for a comparison by number on a column with kept values: the
// predicates from makePass judge rows (pass(row)), reading the kept values rather than
// the texts.
template <typename MakePass>
int hideFailingNumbers(GridModel &grid, MakePass makePass, RemovedTally *tally)
{
    const int rows = grid.Rows();
    if (rows <= kFirstDataRow)
        return 0;
    const std::size_t n = std::size_t(rows - kFirstDataRow);
    std::vector<std::uint8_t> verdicts(n, Hidden);
    std::atomic<int> visited{0};
    const bool tallying = tally && tally->column >= 0 && tally->column < grid.Cols();
    const ColumnNumbers *tallyNumbers = tallying ? grid.numbers(tally->column) : nullptr;
    constexpr std::size_t kMinimum = std::size_t(1) << 16;
    const std::size_t parts = partsFor(n, kMinimum);
    std::vector<PartTally> partTallies(tallying ? parts : 0);
    const values::AmountReader reader;
    inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        auto pass = makePass();
        int seen = 0;
        PartTally mine;
        for (std::size_t i = begin; i < end; ++i) {
            const int row = kFirstDataRow + int(i);
            if (grid.RowHidden(row))
                continue;
            ++seen;
            const bool passed = pass(row);
            verdicts[i] = passed ? Passed : Failed;
            if (!passed && tallying)
                mine.add(reader, grid, tallyNumbers, row, tally->column);
        }
        if (tallying)
            partTallies[part] = std::move(mine);
        visited.fetch_add(seen, std::memory_order_relaxed);
    });
    hideFailed(grid, verdicts, partTallies, tally);
    return visited.load();
}

} // namespace tabulo::filtering
