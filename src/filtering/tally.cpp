/*
 * Adds up the chosen columns over the data rows and counts the cells that hold no amount.
 * tallyAllRows looks up the kept numbers, splits the rows into parts, fills one PartTally for each
 * part through addRow, and then folds them into the totals with addTo. The parts share only
 * constant inputs, and each writes its own slot of the results.
 */
#include "filtering/tally.h"

#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/parallel.h"

namespace tabulo::filtering {

void AmountTally::add(const AmountTally &other)
{
    sum.add(other.sum);
    // Must come before the counts are added: afterwards unread would no longer be 0 and the other
    // tally's text would be lost.
    if (unread == 0 && other.unread > 0)
        firstUnread = other.firstUnread;
    unread += other.unread;
}

void PartTally::addRow(const text::AmountReader &reader, const GridModel &grid,
                       std::span<const ColumnNumbers *const> numbers, std::span<const int> columns,
                       int row)
{
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        Column &column = m_columns[k];
        if (columns[k] < 0 || columns[k] >= grid.Cols())
            continue; // a column the grid does not have adds nothing
        if (const ColumnNumbers *kept = numbers[k]) {
            switch (kept->kind(row)) {
            case ColumnNumbers::Kind::Blank:
                continue;
            case ColumnNumbers::Kind::Amount:
                column.sum.add(kept->amount(row));
                continue;
            // Leaves the switch to read the cell's text, which is needed for firstUnread; the
            // other two cases go on to the next column.
            case ColumnNumbers::Kind::Other:
                break;
            }
        }
        const QByteArrayView text = grid.textUtf8(row, columns[k]);
        text::Amount value;
        const text::AmountRead read = reader.read(text, &value);
        if (read == text::AmountRead::Number) {
            column.sum.add(value);
        } else if (read != text::AmountRead::Blank) {
            // Only the first unread cell is copied out of the grid; later ones just raise the
            // count.
            if (column.unread++ == 0)
                column.firstUnread = text.toByteArray();
        }
    }
}

void PartTally::addTo(std::vector<AmountTally> &totals) const
{
    // Totals are only ever widened, so amounts from earlier parts stay when the next part is
    // added.
    if (totals.size() < m_columns.size())
        totals.resize(m_columns.size());
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        const Column &column = m_columns[k];
        AmountTally part;
        part.sum = column.sum;
        part.unread = column.unread;
        part.firstUnread = QString::fromUtf8(column.firstUnread);
        totals[k].add(part);
    }
}

std::vector<const ColumnNumbers *> keptNumbers(const GridModel &grid, std::span<const int> columns)
{
    std::vector<const ColumnNumbers *> numbers;
    numbers.reserve(columns.size());
    // A column outside the grid still gets an entry, because addRow uses the same index for
    // numbers and columns.
    for (const int col : columns)
        numbers.push_back(col >= 0 && col < grid.Cols() ? grid.numbers(col) : nullptr);
    return numbers;
}

std::vector<AmountTally> tallyAllRows(const GridModel &grid, std::span<const int> columns)
{
    std::vector<AmountTally> totals(columns.size());
    const int rows = grid.Rows();
    if (rows <= kFirstDataRow || columns.empty())
        return totals;
    const std::vector<const ColumnNumbers *> numbers = keptNumbers(grid, columns);
    const std::size_t n = std::size_t(rows - kFirstDataRow);
    const std::size_t parts = text::partsFor(n, std::size_t(1) << 16);
    std::vector<PartTally> results(parts, PartTally(columns.size()));
    const text::AmountReader reader;
    // Each part adds its rows up on its own; exact sums are the same in any order.
    text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        PartTally mine(columns.size());
        for (std::size_t i = begin; i < end; ++i)
            mine.addRow(reader, grid, numbers, columns, kFirstDataRow + int(i));
        results[part] = std::move(mine);
    });
    // Goes in part order: if part 0 met "n/a" and part 1 "12%", the total counts 2 unread and
    // keeps "n/a".
    for (const PartTally &part : results)
        part.addTo(totals);
    return totals;
}

} // namespace tabulo::filtering
