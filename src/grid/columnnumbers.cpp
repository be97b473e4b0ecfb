#include "grid/columnnumbers.h"

#include "grid/gridmodel.h"
#include "text/parallel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace tabulo {

namespace {

constexpr double kPow10Double[text::kMaxAmountScale + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8, 1e9,
    1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};

std::uint64_t magnitudeOf(std::int64_t units)
{
    return units < 0 ? std::uint64_t(-(units + 1)) + 1 : std::uint64_t(units);
}

// The amount's units at the given scale, which is at least its own; false when they do
// not fit in 64 bits.
bool unitsAt(const text::Amount &amount, int scale, std::int64_t *out)
{
    const std::int64_t factor = text::kPowersOfTen[scale - amount.scale];
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if (amount.units > kMax / factor || amount.units < -(kMax / factor))
        return false;
    *out = amount.units * factor;
    return true;
}

bool fitsNarrow(std::int64_t units)
{
    return units > ColumnNumbers::kOther32 && units <= std::numeric_limits<std::int32_t>::max();
}

// What one part of the rows found in the first reading.
struct PartScan
{
    int minScale = text::kMaxAmountScale;
    int maxScale = 0;
    bool anyAmount = false;
    bool tooWide = false; // an amount does not fit in 32 bits at its own scale
    std::uint64_t maxMagnitude = 0;
};

// Moves the values of the n rows from first into their new order through a copy.
template <typename T> void gatherValues(T *values, const std::vector<int> &order)
{
    const std::size_t n = order.size();
    const auto moved = std::make_unique_for_overwrite<T[]>(n);
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            moved[i] = values[std::size_t(order[i])];
    });
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        std::memcpy(values + begin, &moved[begin], (end - begin) * sizeof(T));
    });
}

// The array of from cells made one of to cells, in place where it has the room; new
// cells hold fill.
template <typename T>
void resizeArray(std::unique_ptr<T[]> &array, std::size_t &capacity, std::size_t from,
                 std::size_t to, T fill)
{
    if (to > capacity) {
        auto resized = std::make_unique_for_overwrite<T[]>(to);
        std::copy_n(array.get(), from, resized.get());
        array = std::move(resized);
        capacity = to;
    }
    if (to > from)
        std::fill(array.get() + from, array.get() + to, fill);
}

} // namespace

ColumnNumbers::~ColumnNumbers() = default;

std::unique_ptr<ColumnNumbers> ColumnNumbers::read(const GridModel &grid, int col)
{
    std::vector<std::unique_ptr<ColumnNumbers>> numbers = read(grid, std::span(&col, 1));
    return std::move(numbers.front());
}

std::vector<std::unique_ptr<ColumnNumbers>> ColumnNumbers::read(const GridModel &grid,
                                                                std::span<const int> cols)
{
    const std::size_t width = cols.size();
    const std::size_t n = std::size_t(std::max(grid.Rows(), 0));
    std::vector<std::unique_ptr<ColumnNumbers>> numbers(width);
    for (std::unique_ptr<ColumnNumbers> &column : numbers) {
        column.reset(new ColumnNumbers);
        column->m_separators = text::separators();
        column->m_rows = n;
        column->m_capacity = n;
        column->m_narrow = std::make_unique_for_overwrite<std::int32_t[]>(n);
    }
    const text::AmountReader reader;
    const std::size_t parts = text::partsFor(n, std::size_t(1) << 16);

    // First reading, of the columns side by side (a row's texts lie together): each
    // amount at its own scale, which is the column's scale for a column whose amounts
    // all have the same number of decimals (the usual case).
    std::vector<PartScan> scans(parts * width);
    text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        // Found on the part's own, away from the other parts' cache lines.
        std::vector<PartScan> mine(width);
        for (std::size_t i = begin; i < end; ++i) {
            for (std::size_t k = 0; k < width; ++k) {
                PartScan &scan = mine[k];
                std::int32_t *out = numbers[k]->m_narrow.get();
                const QByteArrayView text = grid.textUtf8(int(i), cols[k]);
                text::Amount amount;
                const text::AmountRead read = reader.read(text, &amount);
                if (read == text::AmountRead::Blank) {
                    out[i] = kBlank32;
                    continue;
                }
                if (read != text::AmountRead::Number) {
                    out[i] = kOther32;
                    continue;
                }
                scan.anyAmount = true;
                scan.minScale = std::min(scan.minScale, amount.scale);
                scan.maxScale = std::max(scan.maxScale, amount.scale);
                scan.maxMagnitude = std::max(scan.maxMagnitude, magnitudeOf(amount.units));
                if (fitsNarrow(amount.units)) {
                    out[i] = std::int32_t(amount.units);
                } else {
                    out[i] = kOther32;
                    scan.tooWide = true;
                }
            }
        }
        std::copy(mine.begin(), mine.end(), scans.begin() + std::ptrdiff_t(part * width));
    });
    for (std::size_t k = 0; k < width; ++k) {
        PartScan all;
        for (std::size_t part = 0; part < parts; ++part) {
            const PartScan &scan = scans[part * width + k];
            if (!scan.anyAmount)
                continue;
            all.anyAmount = true;
            all.minScale = std::min(all.minScale, scan.minScale);
            all.maxScale = std::max(all.maxScale, scan.maxScale);
            all.tooWide = all.tooWide || scan.tooWide;
            all.maxMagnitude = std::max(all.maxMagnitude, scan.maxMagnitude);
        }
        ColumnNumbers &column = *numbers[k];
        column.m_scale = all.anyAmount ? all.maxScale : 0;
        column.m_maxMagnitude = all.maxMagnitude;
        if (all.anyAmount && (all.minScale != all.maxScale || all.tooWide))
            column.readAtScale(grid, cols[k]);
    }
    return numbers;
}

void ColumnNumbers::readAtScale(const GridModel &grid, int col)
{
    ColumnNumbers &self = *this;
    const std::size_t n = m_rows;
    const text::AmountReader &reader = m_reader;
    const std::size_t parts = text::partsFor(n, std::size_t(1) << 16);
    // The amounts have different numbers of decimals, or some need 64 bits: read again
    // at the column's scale, in 32 bits where every amount fits there.
    const int scale = self.m_scale;
    const auto readAt = [&]<typename T>(T *out, T blank, T other) {
        std::atomic<bool> fitted{true};
        std::vector<std::uint64_t> magnitudes(parts, 0);
        text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
            std::uint64_t largest = 0;
            for (std::size_t i = begin; i < end; ++i) {
                // The first reading told the empty cells apart; a cell's first reading
                // is read before its new value is written over it.
                if (self.m_narrow[i] == kBlank32) {
                    out[i] = blank;
                    continue;
                }
                text::Amount amount;
                std::int64_t units = 0;
                if (reader.read(grid.textUtf8(int(i), col), &amount) != text::AmountRead::Number ||
                    !unitsAt(amount, scale, &units) || units == kBlank64 || units == kOther64) {
                    out[i] = other;
                    continue;
                }
                if constexpr (sizeof(T) < sizeof(std::int64_t)) {
                    if (!fitsNarrow(units)) {
                        fitted.store(false, std::memory_order_relaxed);
                        return;
                    }
                }
                out[i] = T(units);
                largest = std::max(largest, magnitudeOf(units));
            }
            magnitudes[part] = largest;
        });
        self.m_maxMagnitude = *std::max_element(magnitudes.begin(), magnitudes.end());
        return fitted.load();
    };
    if (readAt(self.m_narrow.get(), kBlank32, kOther32))
        return;
    self.m_wide = std::make_unique_for_overwrite<std::int64_t[]>(n);
    readAt(self.m_wide.get(), kBlank64, kOther64);
    self.m_narrow.reset();
}

double ColumnNumbers::toDouble(int row) const
{
    // Up to 2^53 units and 22 decimals, units and the power of ten are exact doubles
    // and their quotient is the correctly rounded value, as readNumber reads it.
    return double(raw(row)) / kPow10Double[m_scale];
}

bool ColumnNumbers::readWith(const text::NumberSeparators &separators) const
{
    return separators.decimal == m_separators.decimal && separators.group == m_separators.group;
}

void ColumnNumbers::noteMagnitude(std::int64_t units)
{
    m_maxMagnitude = std::max(m_maxMagnitude, magnitudeOf(units));
}

bool ColumnNumbers::update(int row, QByteArrayView text)
{
    if (row < 0 || std::size_t(row) >= m_rows)
        return false;
    text::Amount amount;
    const text::AmountRead read = m_reader.read(text, &amount);
    std::int64_t units = 0;
    if (read == text::AmountRead::Blank) {
        units = m_narrow ? kBlank32 : kBlank64;
    } else if (read != text::AmountRead::Number) {
        units = m_narrow ? kOther32 : kOther64;
    } else if (amount.scale > m_scale || !unitsAt(amount, m_scale, &units) ||
               (m_narrow && !fitsNarrow(units)) ||
               (!m_narrow && (units == kBlank64 || units == kOther64))) {
        return false;
    } else {
        noteMagnitude(units);
    }
    if (m_narrow)
        m_narrow[std::size_t(row)] = std::int32_t(units);
    else
        m_wide[std::size_t(row)] = units;
    return true;
}

void ColumnNumbers::resizeRows(std::size_t rows)
{
    if (rows == m_rows)
        return;
    if (m_narrow)
        resizeArray(m_narrow, m_capacity, m_rows, rows, kBlank32);
    else
        resizeArray(m_wide, m_capacity, m_rows, rows, kBlank64);
    m_rows = rows;
}

void ColumnNumbers::applyRowOrder(int row1, const std::vector<int> &order)
{
    if (order.empty() || row1 < 0 || std::size_t(row1) + order.size() > m_rows)
        return;
    if (m_narrow)
        gatherValues(m_narrow.get() + row1, order);
    else
        gatherValues(m_wide.get() + row1, order);
}

double numericValue(const GridModel &grid, const ColumnNumbers *numbers, int row, int col)
{
    if (numbers) {
        switch (numbers->kind(row)) {
        case ColumnNumbers::Kind::Blank:
            return 0.0;
        case ColumnNumbers::Kind::Amount: {
            if (ColumnNumbers::exactAsDouble(numbers->units(row)))
                return numbers->toDouble(row);
            break;
        }
        case ColumnNumbers::Kind::Other:
            break;
        }
    }
    const QByteArrayView text = grid.textUtf8(row, col);
    if (const std::optional<double> number = text::readNumber(text))
        return *number;
    return text::leadingNumber(text);
}

} // namespace tabulo
