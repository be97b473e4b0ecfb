#pragma once

#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "text/decimal.h"

#include <QByteArrayView>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What the ways of grouping share: the sums of a group's lines, and the lines a group
// collected before it is described.
namespace tabulo::analysis::detail {

// One total column's sum over some lines: the kept amounts as units at the column's
// scale, every amount read from a text exactly beside them.
struct Accumulator
{
    std::int64_t units = 0;
    bool overflow = false;
    text::AmountSum rest;
};

// The lines of one distinct text of the grouped column.
struct Bucket
{
    int count = 0;
    std::vector<Accumulator> sums;
    std::optional<text::Amount> smallest;
    std::optional<text::Amount> largest;

    void note(const text::Amount &amount)
    {
        if (!smallest || text::compareAmounts(amount, *smallest) < 0)
            smallest = amount;
        if (!largest || text::compareAmounts(*largest, amount) < 0)
            largest = amount;
    }

    void add(const Bucket &other)
    {
        count += other.count;
        if (sums.size() < other.sums.size())
            sums.resize(other.sums.size());
        for (std::size_t k = 0; k < other.sums.size(); ++k) {
            sums[k].overflow =
                sums[k].overflow || other.sums[k].overflow ||
                __builtin_add_overflow(sums[k].units, other.sums[k].units, &sums[k].units);
            sums[k].rest.add(other.sums[k].rest);
        }
        if (other.smallest)
            note(*other.smallest);
        if (other.largest)
            note(*other.largest);
    }
};

// What the total columns read: their kept values, the texts where there are none.
class TotalCells final
{
public:
    TotalCells(const GridModel &ledger, const std::vector<int> &columns) : m_ledger(ledger)
    {
        for (const int col : columns)
            m_columns.push_back({col, ledger.numbers(col)});
    }

    std::size_t width() const { return m_columns.size(); }
    int scale(std::size_t k) const
    {
        return m_columns[k].numbers ? m_columns[k].numbers->scale() : 0;
    }

    // Adds the row's amounts to the bucket; a cell with no amount (blank, a text, a
    // "%") is left out, as the totals under the ledger leave it out.
    void add(int row, Bucket &bucket) const
    {
        if (bucket.sums.size() < m_columns.size())
            bucket.sums.resize(m_columns.size());
        ++bucket.count;
        for (std::size_t k = 0; k < m_columns.size(); ++k) {
            const Column &column = m_columns[k];
            Accumulator &sum = bucket.sums[k];
            const ColumnNumbers *numbers = column.numbers;
            if (numbers) {
                const ColumnNumbers::Kind kind = numbers->kind(row);
                if (kind == ColumnNumbers::Kind::Blank)
                    continue;
                if (kind == ColumnNumbers::Kind::Amount) {
                    const std::int64_t units = numbers->units(row);
                    sum.overflow =
                        sum.overflow || __builtin_add_overflow(sum.units, units, &sum.units);
                    if (k == 0)
                        bucket.note(text::Amount{units, numbers->scale()});
                    continue;
                }
            }
            text::Amount amount;
            if (m_reader.read(m_ledger.textUtf8(row, column.col), &amount) ==
                text::AmountRead::Number) {
                sum.rest.add(amount);
                if (k == 0)
                    bucket.note(amount);
            }
        }
    }

    // The amount of a row in total column k; none for a cell without one.
    std::optional<text::Amount> amount(int row, std::size_t k) const
    {
        const Column &column = m_columns[k];
        if (const ColumnNumbers *numbers = column.numbers) {
            const ColumnNumbers::Kind kind = numbers->kind(row);
            if (kind == ColumnNumbers::Kind::Blank)
                return std::nullopt;
            if (kind == ColumnNumbers::Kind::Amount)
                return numbers->amount(row);
        }
        text::Amount amount;
        if (m_reader.read(m_ledger.textUtf8(row, column.col), &amount) == text::AmountRead::Number)
            return amount;
        return std::nullopt;
    }

    // The exact sum of an accumulator; overflowed when it does not fit.
    text::AmountSum total(std::size_t k, const Accumulator &sum) const
    {
        text::AmountSum out;
        out.add(text::Amount{0, scale(k)});
        if (sum.overflow) {
            // Two terms whose sum does not fit leave the sum overflowed.
            const text::Amount largest{std::numeric_limits<std::int64_t>::max(), 0};
            out.add(largest);
            out.add(largest);
        }
        out.add(text::Amount{sum.units, scale(k)});
        out.add(sum.rest);
        return out;
    }

private:
    struct Column
    {
        int col;
        const ColumnNumbers *numbers;
    };
    const GridModel &m_ledger;
    std::vector<Column> m_columns;
    text::AmountReader m_reader;
};

// A group as a way of grouping collected it: its key, its lines, and for a text group
// the spellings its lines have (trimmed) with how many lines have each.
struct CollectedGroup
{
    std::string key;
    bool untrimmed = false;
    Bucket bucket;
    std::vector<std::pair<std::string, int>> spellings;

    void addSpelling(std::string_view spelling, int lines)
    {
        for (auto &[text, count] : spellings) {
            if (text == spelling) {
                count += lines;
                return;
            }
        }
        spellings.emplace_back(spelling, lines);
    }
};

// The groups of a text column: the lines shown, each under its list key, side by side
// in parts that each take the keys of one share of their hashes.
std::vector<CollectedGroup> textGroups(const GridModel &ledger, int col, const TotalCells &totals);

} // namespace tabulo::analysis::detail
