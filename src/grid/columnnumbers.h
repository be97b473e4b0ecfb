#pragma once

#include "text/decimal.h"
#include "text/values.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

namespace tabulo {

class GridModel;

// The values of one numeric or currency column, read once from its texts and kept
// beside them, so that the totals, the numeric filters and the numeric sorts do not
// read the texts again. A cell's amount is kept exactly, as a whole number of the
// column's smallest decimal (its scale: the most decimals any of its cells has), in 32
// bits a cell where every amount of the column fits there and in 64 bits otherwise.
// Two values of that range stand for no amount: an empty cell, and a cell whose value
// is not a plain amount (a text that is no number, a "%", a number with more digits
// than an amount keeps, or one that does not fit at the column's scale), whose text is
// read as it stands whenever it is needed.
//
// The grid owns these and keeps them true: they follow their rows through a sort and
// their column through a move, and a cell whose text changes is read again (or, when
// its new amount does not fit, the column is read again on its next use). The scale
// stays when a cell loses the decimals that set it: every amount is still exact at it.
class ColumnNumbers final
{
public:
    enum class Kind : std::uint8_t {
        Blank,  // the empty text
        Amount, // a plain amount: units(row) at scale()
        Other,  // anything else: read the cell's text
    };

    // The two values that are no amount, in each width.
    static constexpr std::int32_t kBlank32 = std::numeric_limits<std::int32_t>::min();
    static constexpr std::int32_t kOther32 = kBlank32 + 1;
    static constexpr std::int64_t kBlank64 = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kOther64 = kBlank64 + 1;

    // Reads every cell of the column, in parallel.
    static std::unique_ptr<ColumnNumbers> read(const GridModel &grid, int col);
    // The same for several columns at once, in one pass down the rows.
    static std::vector<std::unique_ptr<ColumnNumbers>> read(const GridModel &grid,
                                                            std::span<const int> cols);

    ~ColumnNumbers();
    ColumnNumbers(const ColumnNumbers &) = delete;
    ColumnNumbers &operator=(const ColumnNumbers &) = delete;

    std::size_t rows() const { return m_rows; }
    int scale() const { return m_scale; }
    // 32 bits a cell (narrowUnits) rather than 64 (wideUnits).
    bool narrow() const { return bool(m_narrow); }
    // The cells in row order, with kBlank32/kOther32 (kBlank64/kOther64) for the cells
    // that hold no plain amount. Only the one of the column's width is there.
    const std::int32_t *narrowUnits() const { return m_narrow.get(); }
    const std::int64_t *wideUnits() const { return m_wide.get(); }

    Kind kind(int row) const
    {
        const std::int64_t u = raw(row);
        if (m_narrow)
            return u == kBlank32 ? Kind::Blank : (u == kOther32 ? Kind::Other : Kind::Amount);
        return u == kBlank64 ? Kind::Blank : (u == kOther64 ? Kind::Other : Kind::Amount);
    }
    // The units of an Amount cell.
    std::int64_t units(int row) const { return raw(row); }
    text::Amount amount(int row) const { return {raw(row), m_scale}; }

    // Whether the units stand for the doubles of every amount of the column in a
    // numeric order: every amount is below 2^52 units in size, so that distinct amounts
    // give distinct doubles, in the same order, each the correctly rounded value of its
    // text.
    bool ordersAsDoubles() const { return m_maxMagnitude < (std::uint64_t(1) << 52); }
    // Whether the double of an amount of these units is exact enough to be readNumber's
    // reading of its text: up to 2^53 units.
    static bool exactAsDouble(std::int64_t units)
    {
        return units <= (std::int64_t(1) << 53) && units >= -(std::int64_t(1) << 53);
    }
    // The double of an Amount cell whose units are exactAsDouble: units / 10^scale,
    // correctly rounded, which is readNumber's reading of its text.
    double toDouble(int row) const;

    // Whether the values were read with the separators now in use.
    bool readWith(const text::NumberSeparators &separators) const;

    // The cell's text changed: reads it again. Returns false when its amount does not
    // fit the column's scale or width; the column must then be read again.
    bool update(int row, QByteArrayView text);
    // The grid has more rows: the new ones are empty.
    void resizeRows(std::size_t rows);
    // Row row1 + i takes the value of row row1 + order[i].
    void applyRowOrder(int row1, const std::vector<int> &order);

private:
    ColumnNumbers() = default;
    std::int64_t raw(int row) const
    {
        return m_narrow ? std::int64_t(m_narrow[std::size_t(row)]) : m_wide[std::size_t(row)];
    }
    void noteMagnitude(std::int64_t units);
    // Reads the column again at its scale, in 64 bits if an amount needs them.
    void readAtScale(const GridModel &grid, int col);

    std::size_t m_rows = 0;
    std::size_t m_capacity = 0; // cells the arrays have room for
    int m_scale = 0;
    std::unique_ptr<std::int32_t[]> m_narrow;
    std::unique_ptr<std::int64_t[]> m_wide;
    std::uint64_t m_maxMagnitude = 0;
    text::NumberSeparators m_separators;
    text::AmountReader m_reader;
};

// What the numeric filters and sorts read of a cell: the whole text as a number, or
// else the number at its start (0 for a text that does not begin with one, the empty
// text included). With the column's kept values, the text is read only for the cells
// that hold no plain amount (numbers may be null: then the text is read).
double numericValue(const GridModel &grid, const ColumnNumbers *numbers, int row, int col);

} // namespace tabulo
