#pragma once

#include "text/decimal.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <vector>

namespace tabulo {
class ColumnNumbers;
class GridModel;
} // namespace tabulo

// The amounts of a set of ledger rows in the columns marked for totals, added up
// exactly: what a filter step removed, and what every line of a ledger holds. A cell
// that holds no amount ("n/a", "12%") is counted, not added; empty cells add nothing.
namespace tabulo::filtering {

// The amounts of some rows in one column.
struct AmountTally
{
    text::AmountSum sum;
    int unread = 0;      // cells that held no amount
    QString firstUnread; // the first of them, as it reads

    void add(const AmountTally &other);
    // Whether the sum is the exact amount of the rows: every cell read, no overflow.
    bool exact() const { return unread == 0 && !sum.overflowed(); }
};

// The tallies of one part of the rows, one a column, before they become AmountTally:
// the parts are added up in order, so that the first unread cell is the first in row
// order.
class PartTally final
{
public:
    PartTally() = default;
    explicit PartTally(std::size_t columns) : m_columns(columns) {}

    // Adds the row's cell of each column, from the column's kept values where it has
    // them (numbers[k] may be null: the text is read).
    void addRow(const text::AmountReader &reader, const GridModel &grid,
                std::span<const ColumnNumbers *const> numbers, std::span<const int> columns,
                int row);
    // Adds this part's tallies to totals, one a column.
    void addTo(std::vector<AmountTally> &totals) const;

private:
    struct Column
    {
        text::AmountSum sum;
        int unread = 0;
        QByteArray firstUnread;
    };
    std::vector<Column> m_columns;
};

// The kept values of the columns, in their order (null for a column without them).
std::vector<const ColumnNumbers *> keptNumbers(const GridModel &grid, std::span<const int> columns);

// The tallies of every data row (shown or hidden) in each column, side by side in parts.
std::vector<AmountTally> tallyAllRows(const GridModel &grid, std::span<const int> columns);

} // namespace tabulo::filtering
