#include "analysis/summary.h"

#include "filtering/filterengine.h"
#include "filtering/setcomparisons.h"
#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "grid/rowbatches.h"
#include "text/ascii.h"
#include "text/checkpoint.h"
#include "text/parallel.h"
#include "text/values.h"

#include <QLocale>

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace tabulo::analysis {

namespace {

QString trimmedText(QByteArrayView cell)
{
    return QString::fromUtf8(cell).trimmed();
}

QDate periodStart(const QDate &date, Period period)
{
    switch (period) {
    case Period::Day:
        return date;
    case Period::Month:
        return QDate(date.year(), date.month(), 1);
    case Period::Quarter:
        return QDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
    case Period::Year:
        return QDate(date.year(), 1, 1);
    }
    return date;
}

QDate periodEnd(const QDate &start, Period period)
{
    switch (period) {
    case Period::Day:
        return start;
    case Period::Month:
        return start.addMonths(1).addDays(-1);
    case Period::Quarter:
        return start.addMonths(3).addDays(-1);
    case Period::Year:
        return start.addYears(1).addDays(-1);
    }
    return start;
}

QString periodLabel(const QDate &start, Period period)
{
    switch (period) {
    case Period::Day:
        return values::formatDate(start, u"dd/mm/yyyy");
    case Period::Month:
        return QLocale::c().toString(start, QStringLiteral("MMM yyyy"));
    case Period::Quarter:
        return QStringLiteral("Q%1 %2").arg((start.month() - 1) / 3 + 1).arg(start.year());
    case Period::Year:
        return QString::number(start.year());
    }
    return {};
}

// One total column's sum over some lines: the kept amounts as units at the column's
// scale, every amount read from a text exactly beside them.
struct Accumulator
{
    std::int64_t units = 0;
    bool overflow = false;
    values::AmountSum rest;
};

// The lines of one distinct text of the grouped column.
struct Bucket
{
    int count = 0;
    std::vector<Accumulator> sums;
    std::optional<values::Amount> smallest;
    std::optional<values::Amount> largest;

    void note(const values::Amount &amount)
    {
        if (!smallest || values::compareAmounts(amount, *smallest) < 0)
            smallest = amount;
        if (!largest || values::compareAmounts(*largest, amount) < 0)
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
                        bucket.note(values::Amount{units, numbers->scale()});
                    continue;
                }
            }
            values::Amount amount;
            if (m_reader.read(m_ledger.textUtf8(row, column.col), &amount) ==
                values::AmountRead::Number) {
                sum.rest.add(amount);
                if (k == 0)
                    bucket.note(amount);
            }
        }
    }

    // The exact sum of an accumulator; overflowed when it does not fit.
    values::AmountSum total(std::size_t k, const Accumulator &sum) const
    {
        values::AmountSum out;
        out.add(values::Amount{0, scale(k)});
        if (sum.overflow) {
            // Two terms whose sum does not fit leave the sum overflowed.
            const values::Amount largest{std::numeric_limits<std::int64_t>::max(), 0};
            out.add(largest);
            out.add(largest);
        }
        out.add(values::Amount{sum.units, scale(k)});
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
    values::AmountReader m_reader;
};

using TextBuckets = std::unordered_map<std::string_view, Bucket>;

// The lines shown, one bucket a distinct text of the column: in parts side by side,
// then the parts' buckets added up.
TextBuckets bucketsOf(const GridModel &ledger, int col, const TotalCells &totals)
{
    const int first = kFirstDataRow;
    const std::size_t n = std::size_t(std::max(ledger.Rows() - first, 0));
    const std::size_t parts = partsFor(n, std::size_t(1) << 16);
    std::vector<TextBuckets> partBuckets(parts);
    inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        TextBuckets &mine = partBuckets[part];
        const int columns[1] = {col};
        forShownRowBatches(
            ledger, first + int(begin), first + int(end), std::span<const int>(columns),
            [&](const int *rows, const QByteArrayView *cells, int count) {
                for (int k = 0; k < count; ++k) {
                    const std::string_view text(cells[k].data(), std::size_t(cells[k].size()));
                    totals.add(rows[k], mine[text]);
                }
                return true;
            });
    });
    TextBuckets all;
    for (std::size_t part = 0; part < partBuckets.size(); ++part) {
        if (part == 0) {
            all = std::move(partBuckets[0]);
            continue;
        }
        for (auto &[text, bucket] : partBuckets[part]) {
            auto [it, added] = all.try_emplace(text);
            if (added)
                it->second = std::move(bucket);
            else
                it->second.add(bucket);
        }
    }
    return all;
}

// The bands of a numeric column: the request's own, or about ten over its amounts.
std::optional<BandChoice> bandsFor(const TextBuckets &buckets, const SummaryRequest &request)
{
    if (request.bands)
        return request.bands;
    const values::AmountReader reader;
    std::optional<values::Amount> smallest;
    std::optional<values::Amount> largest;
    for (const auto &[text, bucket] : buckets) {
        values::Amount amount;
        if (reader.read(filtering::trimmedCell(QByteArrayView(text.data(), qsizetype(text.size()))),
                        &amount) != values::AmountRead::Number)
            continue;
        if (!smallest || values::compareAmounts(amount, *smallest) < 0)
            smallest = amount;
        if (!largest || values::compareAmounts(*largest, amount) < 0)
            largest = amount;
    }
    if (!smallest)
        return std::nullopt;
    return automaticBands(*smallest, *largest);
}

// A group's label, edges and days, from its key.
void describe(Group &group, const Summary &summary)
{
    const std::string &key = group.key;
    if (key.empty()) {
        group.kind = GroupKind::Blank;
        group.label = QStringLiteral("(blank)");
        return;
    }
    if (key == "?") {
        group.kind = GroupKind::Unreadable;
        group.label = summary.kind == ColumnKind::Date ? QStringLiteral("(not a date)")
                                                       : QStringLiteral("(not a number)");
        return;
    }
    if (key[0] == 'd') {
        group.first = QDate::fromJulianDay(std::stoll(key.substr(1)));
        group.last = periodEnd(group.first, summary.period);
        group.label = periodLabel(group.first, summary.period);
        return;
    }
    if (key[0] == 'b') {
        const BandChoice &bands = *summary.classifier.bands();
        const std::int64_t index = std::stoll(key.substr(1));
        if (index < 0) {
            group.kind = GroupKind::Below;
            group.high = bands.from;
            group.label = QStringLiteral("under ") + values::formatAmount(bands.from);
        } else if (index >= bands.count()) {
            group.kind = GroupKind::Above;
            group.low = bands.to;
            group.label = values::formatAmount(bands.to) + QStringLiteral(" and over");
        } else {
            group.low = bands.lowEdge(index);
            group.high = bands.highEdge(index);
            group.label = values::formatAmount(*group.low) + QStringLiteral(" to under ") +
                          values::formatAmount(*group.high);
        }
    }
}

using filtering::kFirstDataCol;

int compareSums(const values::AmountSum &a, const values::AmountSum &b)
{
    if (a.overflowed() || b.overflowed())
        return int(a.overflowed()) - int(b.overflowed());
    return values::compareAmounts(a.value(), b.value());
}

} // namespace

ColumnKind columnKind(const GridModel &ledger, int col)
{
    const int type = ledger.ColDataType(col);
    if (type == DataType::Numeric || type == DataType::Currency)
        return ColumnKind::Number;
    if (type == DataType::Date)
        return ColumnKind::Date;
    return ColumnKind::Text;
}

QString periodName(Period period)
{
    switch (period) {
    case Period::Day:
        return QStringLiteral("Day");
    case Period::Month:
        return QStringLiteral("Month");
    case Period::Quarter:
        return QStringLiteral("Quarter");
    case Period::Year:
        return QStringLiteral("Year");
    }
    return {};
}

std::optional<Period> periodNamed(QStringView name)
{
    for (const Period period : {Period::Day, Period::Month, Period::Quarter, Period::Year}) {
        if (name == periodName(period))
            return period;
    }
    return std::nullopt;
}

GroupClassifier::GroupClassifier(ColumnKind kind, Period period, std::optional<BandChoice> bands)
    : m_kind(kind), m_period(period), m_bands(std::move(bands))
{
}

std::string GroupClassifier::keyOf(QByteArrayView cell) const
{
    const QByteArrayView trimmed = filtering::trimmedCell(cell);
    if (trimmed.isEmpty() || (!isAscii(trimmed) && trimmedText(trimmed).isEmpty()))
        return {};
    switch (m_kind) {
    case ColumnKind::Text: {
        std::string key;
        filtering::listKey(cell, key);
        return 't' + key;
    }
    case ColumnKind::Date: {
        // As the date comparisons read a cell: its text as it stands.
        const std::optional<QDate> date = values::readDate(cell);
        if (!date)
            return "?";
        return 'd' + std::to_string(periodStart(*date, m_period).toJulianDay());
    }
    case ColumnKind::Number: {
        values::Amount amount;
        if (!m_bands || m_reader.read(trimmed, &amount) != values::AmountRead::Number)
            return "?";
        return 'b' + std::to_string(m_bands->indexOf(amount));
    }
    }
    return "?";
}

Summary summarise(const GridModel &ledger, const SummaryRequest &request)
{
    Summary summary;
    summary.column = request.column;
    summary.period = request.period;
    if (request.column < kFirstDataCol || request.column >= ledger.Cols()) {
        summary.problem = QStringLiteral("There is no column to summarise by.");
        return summary;
    }
    summary.heading = ledger.TextMatrix(kHeadingRow, request.column);
    summary.kind = columnKind(ledger, request.column);
    for (const int col : request.totalColumns) {
        if (col >= 0 && col < ledger.Cols()) {
            summary.totalColumns.push_back(col);
            summary.totalHeadings << ledger.TextMatrix(kHeadingRow, col);
        }
    }
    const TotalCells totals(ledger, summary.totalColumns);
    const TextBuckets buckets = bucketsOf(ledger, request.column, totals);
    checkpoint();

    summary.classifier = GroupClassifier(
        summary.kind, request.period,
        summary.kind == ColumnKind::Number ? bandsFor(buckets, request) : std::nullopt);
    std::unordered_map<std::string, std::size_t> groupOf;
    std::vector<Bucket> groupBuckets;
    // A text group's spellings (trimmed) and how many lines have each.
    std::vector<std::unordered_map<std::string, int>> spellings;
    for (const auto &[text, bucket] : buckets) {
        const QByteArrayView cell(text.data(), qsizetype(text.size()));
        std::string key = summary.classifier.keyOf(cell);
        auto [it, added] = groupOf.try_emplace(key, summary.groups.size());
        if (added) {
            Group group;
            group.key = std::move(key);
            summary.groups.push_back(std::move(group));
            groupBuckets.emplace_back();
            spellings.emplace_back();
        }
        const std::size_t index = it->second;
        groupBuckets[index].add(bucket);
        summary.lines += bucket.count;
        if (summary.groups[index].key.empty() && !cell.isEmpty())
            summary.groups[index].untrimmed = true;
        if (summary.kind == ColumnKind::Text && !summary.groups[index].key.empty()) {
            const QByteArrayView trimmed = filtering::trimmedCell(cell);
            const QByteArray spelling =
                isAscii(trimmed) ? trimmed.toByteArray() : trimmedText(cell).toUtf8();
            spellings[index][spelling.toStdString()] += bucket.count;
            if (spelling.size() != cell.size())
                summary.groups[index].untrimmed = true;
        }
    }

    for (std::size_t index = 0; index < summary.groups.size(); ++index) {
        Group &group = summary.groups[index];
        const Bucket &bucket = groupBuckets[index];
        group.count = bucket.count;
        for (std::size_t k = 0; k < totals.width(); ++k)
            group.sums.push_back(
                totals.total(k, k < bucket.sums.size() ? bucket.sums[k] : Accumulator{}));
        group.smallest = bucket.smallest;
        group.largest = bucket.largest;
        describe(group, summary);
        // The most frequent spelling; of two as frequent, the first in text order.
        const std::pair<const std::string, int> *best = nullptr;
        for (const auto &entry : spellings[index]) {
            if (!best || entry.second > best->second ||
                (entry.second == best->second && entry.first < best->first))
                best = &entry;
        }
        if (best)
            group.label = QString::fromStdString(best->first);
    }

    for (const Group &group : summary.groups) {
        if (!group.sums.empty())
            summary.firstTotal.add(group.sums[0]);
    }
    std::sort(summary.groups.begin(), summary.groups.end(), [](const Group &a, const Group &b) {
        if (!a.sums.empty()) {
            if (const int order = compareSums(a.sums[0], b.sums[0]))
                return order > 0;
        }
        if (a.count != b.count)
            return a.count > b.count;
        return a.label < b.label;
    });
    return summary;
}

ShownTotals shownTotals(const GridModel &ledger, const std::vector<int> &totalColumns)
{
    const TotalCells totals(ledger, totalColumns);
    Bucket all;
    for (int row = kFirstDataRow; row < ledger.Rows(); ++row) {
        if (!ledger.RowHidden(row))
            totals.add(row, all);
    }
    ShownTotals out;
    out.lines = all.count;
    for (std::size_t k = 0; k < totals.width(); ++k)
        out.sums.push_back(totals.total(k, k < all.sums.size() ? all.sums[k] : Accumulator{}));
    return out;
}

QString sumText(const values::AmountSum &sum)
{
    return sum.overflowed() ? QStringLiteral("overflow") : values::formatAmount(sum.value());
}

CastLine castLine(const Summary &summary, const ShownTotals &totals)
{
    const auto count = [](std::int64_t n) { return values::formatAmount(values::Amount{n, 0}, 0); };
    CastLine line;
    std::vector<values::AmountSum> sums(summary.totalColumns.size());
    for (const Group &group : summary.groups) {
        for (std::size_t k = 0; k < sums.size() && k < group.sums.size(); ++k)
            sums[k].add(group.sums[k]);
    }
    line.text = QStringLiteral("%1 groups, %2 lines")
                    .arg(count(std::int64_t(summary.groups.size())), count(summary.lines));
    QStringList differences;
    if (summary.lines != totals.lines)
        differences << QStringLiteral("%1 lines shown").arg(count(totals.lines));
    for (std::size_t k = 0; k < sums.size(); ++k) {
        line.text += QStringLiteral(", ") + summary.totalHeadings[qsizetype(k)] + QLatin1Char(' ') +
                     sumText(sums[k]);
        const values::AmountSum shown =
            k < totals.sums.size() ? totals.sums[k] : values::AmountSum{};
        if (sums[k].overflowed() || shown.overflowed()) {
            if (sums[k].overflowed() != shown.overflowed())
                differences << summary.totalHeadings[qsizetype(k)] + QStringLiteral(" overflows");
            continue;
        }
        const std::optional<values::Amount> off =
            values::subtractAmounts(sums[k].value(), shown.value());
        if (!off || !values::isZero(*off))
            differences << summary.totalHeadings[qsizetype(k)] + QStringLiteral(" off by ") +
                               (off ? values::formatAmount(*off) : QStringLiteral("overflow"));
    }
    line.casts = differences.isEmpty();
    line.text += line.casts ? QStringLiteral(": casts")
                            : QStringLiteral(": does not cast (") +
                                  differences.join(QStringLiteral(", ")) + QLatin1Char(')');
    return line;
}

QString shareText(const Summary &summary, const Group &group)
{
    if (summary.totalColumns.empty() || group.sums.empty())
        return QStringLiteral("–");
    const values::AmountSum &total = summary.firstTotal;
    if (total.overflowed() || group.sums[0].overflowed() || values::isZero(total.value()))
        return QStringLiteral("–");
    const auto asDouble = [](const values::Amount &a) {
        return double(a.units) / double(values::kPowersOfTen[std::size_t(a.scale)]);
    };
    const double share = 100.0 * asDouble(group.sums[0].value()) / asDouble(total.value());
    return QLocale::c().toString(share, 'f', 1) + QLatin1Char('%');
}

} // namespace tabulo::analysis
