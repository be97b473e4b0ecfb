/*
 * Groups the shown lines of a ledger by a column's text, date period or number band, with a count
 * and sums for each group. Date and number columns are first gathered by distinct text, so that a
 * repeated text is read once, and these buckets are then merged by the key that GroupClassifier
 * gives. The key carries the group's identity: describe() builds labels and edges from it, and the
 * classifier stays in the summary so that a line can be matched to its group later. shownTotals()
 * adds up the same lines without grouping, and castLine() compares the two results.
 */
#include "analysis/summary.h"

#include "analysis/summary_p.h"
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

using detail::Accumulator;
using detail::Bucket;
using detail::CollectedGroup;
using detail::TotalCells;

namespace {

QString trimmedText(QByteArrayView cell)
{
    return QString::fromUtf8(cell).trimmed();
}

// Gives the first day of the period a date lies in, which stands for the whole period in a group's
// key: dates with the same start share a group.
QDate periodStart(const QDate &date, Period period)
{
    switch (period) {
    case Period::Day:
        return date;
    case Period::Month:
        return QDate(date.year(), date.month(), 1);
    case Period::Quarter:
        // The integer division drops the month's place in its quarter: August gives (8 - 1) / 3 *
        // 3 + 1 = 7, so 1 July.
        return QDate(date.year(), (date.month() - 1) / 3 * 3 + 1, 1);
    case Period::Year:
        return QDate(date.year(), 1, 1);
    }
    return date;
}

// Expects a start that periodStart() gave. Going to the next period's first day and one day back
// gets month lengths and leap years right: 1 February 2024 leads to 1 March, then 29 February.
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
        return text::formatDate(start, u"dd/mm/yyyy");
    case Period::Month:
        // The C locale keeps the month names in English whatever the user's locale is.
        return QLocale::c().toString(start, QStringLiteral("MMM yyyy"));
    case Period::Quarter:
        return QStringLiteral("Q%1 %2").arg((start.month() - 1) / 3 + 1).arg(start.year());
    case Period::Year:
        return QString::number(start.year());
    }
    return {};
}

using TextBuckets = std::unordered_map<std::string_view, Bucket>;

// The lines shown, one bucket a distinct text of the column: in parts side by side,
// then the parts' buckets added up.
TextBuckets bucketsOf(const GridModel &ledger, int col, const TotalCells &totals)
{
    const int first = kFirstDataRow;
    // Held at zero or above, since a negative difference would become a huge count as std::size_t.
    const std::size_t n = std::size_t(std::max(ledger.Rows() - first, 0));
    const std::size_t parts = text::partsFor(n, std::size_t(1) << 16);
    std::vector<TextBuckets> partBuckets(parts);
    text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        // Each part fills a map of its own, so the parts need no lock; they are joined after all
        // have finished.
        TextBuckets &mine = partBuckets[part];
        const int columns[1] = {col};
        // The parts count from 0 and the ledger's data from kFirstDataRow, hence the offset on
        // both bounds.
        forShownRowBatches(
            ledger, first + int(begin), first + int(end), std::span<const int>(columns),
            [&](const int *rows, const QByteArrayView *cells, int count) {
                for (int k = 0; k < count; ++k) {
                    // The map keys are views, not copies: the cell bytes must stay in place until
                    // summarise() has finished with the buckets.
                    const std::string_view text(cells[k].data(), std::size_t(cells[k].size()));
                    totals.add(rows[k], mine[text]);
                }
                return true;
            });
    });
    TextBuckets all;
    for (std::size_t part = 0; part < partBuckets.size(); ++part) {
        // The first part's map is taken over whole, which saves inserting its texts again.
        if (part == 0) {
            all = std::move(partBuckets[0]);
            continue;
        }
        for (auto &[text, bucket] : partBuckets[part]) {
            // A text new to the joined map takes the part's bucket as it is; one met in an earlier
            // part has the two buckets added up.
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
    // The user's own bands win even where amounts lie outside them; those fall into the groups
    // below and above.
    if (request.bands)
        return request.bands;
    const text::AmountReader reader;
    std::optional<text::Amount> smallest;
    std::optional<text::Amount> largest;
    for (const auto &[text, bucket] : buckets) {
        text::Amount amount;
        // Blank and unreadable cells do not stretch the range. If no cell reads as a number there
        // are no bands, and keyOf() then puts every cell that is not blank under "?".
        if (reader.read(filtering::trimmedCell(QByteArrayView(text.data(), qsizetype(text.size()))),
                        &amount) != text::AmountRead::Number)
            continue;
        if (!smallest || text::compareAmounts(amount, *smallest) < 0)
            smallest = amount;
        if (!largest || text::compareAmounts(*largest, amount) < 0)
            largest = amount;
    }
    if (!smallest)
        return std::nullopt;
    return automaticBands(*smallest, *largest);
}

// A group's label, edges and days, from its key.
void describe(Group &group, const Summary &summary)
{
    // The forms are those keyOf() makes: empty for blank, "?" for unreadable, "d" with a day
    // number, "b" with a band index. A text key, which starts with "t", passes through untouched,
    // and describedGroup() labels it from its spellings.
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
        // Dereferenced without a test because keyOf() makes a "b" key only when the classifier has
        // bands.
        const BandChoice &bands = *summary.classifier.bands();
        const std::int64_t index = std::stoll(key.substr(1));
        // For bands 0 to 25 by 10, index -1 is under 0, index 2 is 20 to under 25 and index 3,
        // equal to count(), is 25 and over.
        if (index < 0) {
            group.kind = GroupKind::Below;
            group.high = bands.from;
            group.label = QStringLiteral("under ") + text::formatAmount(bands.from);
        } else if (index >= bands.count()) {
            group.kind = GroupKind::Above;
            group.low = bands.to;
            group.label = text::formatAmount(bands.to) + QStringLiteral(" and over");
        } else {
            group.low = bands.lowEdge(index);
            group.high = bands.highEdge(index);
            group.label = text::formatAmount(*group.low) + QStringLiteral(" to under ") +
                          text::formatAmount(*group.high);
        }
    }
}

using filtering::kFirstDataCol;

__extension__ using Wide = __int128;

// What the groups are sorted by: the first total, largest first, an overflowed one
// above every other.
struct SortKey
{
    bool overflowed = false;
    Wide units = 0;
};

SortKey sortKeyOf(const Group &group, int scale)
{
    // Without total columns all keys are equal, and the sort falls through to the line counts.
    if (group.sums.empty())
        return {};
    const text::AmountSum &sum = group.sums[0];
    if (sum.overflowed())
        return {true, 0};
    const text::Amount amount = sum.value();
    // The scale must be at least that of the sum. At scale 2, 12.5 becomes 1250 and 3.75 becomes
    // 375, so whole numbers compare as the amounts do.
    return {false, Wide(amount.units) * text::kPowersOfTen[std::size_t(scale - amount.scale)]};
}

// A collected group with its sums, edges, days and label.
Group describedGroup(CollectedGroup &from, const Summary &summary, const TotalCells &totals)
{
    Group group;
    // Moves the key out of the collected group, so a collected group can be described only once.
    group.key = std::move(from.key);
    group.untrimmed = from.untrimmed;
    const Bucket &bucket = from.bucket;
    group.count = bucket.count;
    // A bucket may hold fewer sums than there are total columns; an empty accumulator fills the
    // gap, so that each group has one sum for each total column.
    for (std::size_t k = 0; k < totals.width(); ++k)
        group.sums.push_back(
            totals.total(k, k < bucket.sums.size() ? bucket.sums[k] : Accumulator{}));
    group.smallest = bucket.smallest;
    group.largest = bucket.largest;
    describe(group, summary);
    // The most frequent spelling; of two as frequent, the first in text order.
    const std::pair<std::string, int> *best = nullptr;
    // The tie rule makes the label independent of the order in which spellings were gathered: with
    // "Rent" and "rent" three times each, "Rent" wins, as capitals sort first.
    for (const auto &entry : from.spellings) {
        if (!best || entry.second > best->second ||
            (entry.second == best->second && entry.first < best->first))
            best = &entry;
    }
    // The blank group keeps its "(blank)" label. Date and number groups are collected without
    // spellings and keep the label describe() gave them.
    if (best && !group.key.empty())
        group.label = QString::fromStdString(best->first);
    return group;
}

} // namespace

ColumnKind columnKind(const GridModel &ledger, int col)
{
    const int type = ledger.ColDataType(col);
    if (type == text::DataType::Numeric || type == text::DataType::Currency)
        return ColumnKind::Number;
    if (type == text::DataType::Date)
        return ColumnKind::Date;
    // Any type other than numeric, currency or date is grouped by its text.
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
    // Compares with periodName() itself, so the two cannot drift apart. The match is exact:
    // "month" in small letters gives nullopt.
    for (const Period period : {Period::Day, Period::Month, Period::Quarter, Period::Year}) {
        if (name == periodName(period))
            return period;
    }
    return std::nullopt;
}

GroupClassifier::GroupClassifier(ColumnKind kind, Period period, std::optional<BandChoice> bands)
    : m_kind(kind), m_period(period), m_bands(bands)
{
}

std::string GroupClassifier::keyOf(QByteArrayView cell) const
{
    const QByteArrayView trimmed = filtering::trimmedCell(cell);
    // Text beyond ASCII is decoded for a second look, since QString::trimmed() also drops spaces
    // such as the no-break space. Plain ASCII skips that cost.
    if (trimmed.isEmpty() || (!text::isAscii(trimmed) && trimmedText(trimmed).isEmpty()))
        return {};
    switch (m_kind) {
    case ColumnKind::Text: {
        std::string key;
        filtering::listKey(cell, key);
        // The prefix keeps texts apart from the special keys: a cell that reads "?" gets "t?", not
        // the key for unreadable cells.
        return 't' + key;
    }
    case ColumnKind::Date: {
        // As the date comparisons read a cell: its text as it stands.
        const std::optional<QDate> date = text::readDate(cell);
        if (!date)
            return "?";
        // Every day of a period gives the same key: by month, 15 January 2000 goes back to 1
        // January and becomes "d2451545".
        return 'd' + std::to_string(periodStart(*date, m_period).toJulianDay());
    }
    case ColumnKind::Number: {
        text::Amount amount;
        if (!m_bands || m_reader.read(trimmed, &amount) != text::AmountRead::Number)
            return "?";
        // The index may be -1 or count(), so amounts outside the bands get keys, and groups, of
        // their own.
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
    // The problem text is the sign of failure; the summary then has no groups.
    if (request.column < kFirstDataCol || request.column >= ledger.Cols()) {
        summary.problem = QStringLiteral("There is no column to summarise by.");
        return summary;
    }
    summary.heading = ledger.TextMatrix(kHeadingRow, request.column);
    summary.kind = columnKind(ledger, request.column);
    // Columns outside the ledger are dropped, so the sums of a group follow summary.totalColumns,
    // not the request's list.
    for (const int col : request.totalColumns) {
        if (col >= 0 && col < ledger.Cols()) {
            summary.totalColumns.push_back(col);
            summary.totalHeadings << ledger.TextMatrix(kHeadingRow, col);
        }
    }
    const TotalCells totals(ledger, summary.totalColumns);
    std::vector<CollectedGroup> collected;
    if (summary.kind == ColumnKind::Text) {
        collected = detail::textGroups(ledger, request.column, totals);
    } else {
        const TextBuckets buckets = bucketsOf(ledger, request.column, totals);
        text::checkpoint();
        // Set before the first keyOf() below, and before describe(), which reads the bands from
        // it. Number bands need the buckets first, as they may be chosen from the amounts found.
        summary.classifier = GroupClassifier(
            summary.kind, request.period,
            summary.kind == ColumnKind::Number ? bandsFor(buckets, request) : std::nullopt);
        std::unordered_map<std::string, std::size_t> groupOf;
        for (const auto &[text, bucket] : buckets) {
            const QByteArrayView cell(text.data(), qsizetype(text.size()));
            std::string key = summary.classifier.keyOf(cell);
            // The map takes a copy of the key and the index the next group will get, so the key
            // itself can still be moved into that group.
            auto [it, added] = groupOf.try_emplace(key, collected.size());
            if (added)
                collected.push_back(CollectedGroup{std::move(key), false, {}, {}});
            CollectedGroup &group = collected[it->second];
            group.bucket.add(bucket);
            // Marks a blank group in which some cell is not truly empty but holds characters that
            // trim away, such as spaces.
            if (group.key.empty() && !cell.isEmpty())
                group.untrimmed = true;
        }
    }
    // textGroups() did the grouping without this classifier; it is set so that the summary can
    // still give the key of a single line.
    if (summary.kind == ColumnKind::Text)
        summary.classifier = GroupClassifier(summary.kind, request.period, std::nullopt);
    text::checkpoint();

    // Each collected group described side by side, then put in order by index, so that
    // the sort moves no group.
    std::vector<Group> described(collected.size());
    text::inParallel(
        collected.size(),
        [&](std::size_t begin, std::size_t end) {
            // Each index reads and writes its own elements only, so the ranges can run side by
            // side.
            for (std::size_t g = begin; g < end; ++g)
                described[g] = describedGroup(collected[g], summary, totals);
        },
        std::size_t(1) << 12);
    std::vector<std::size_t> order(described.size());
    // Becomes the largest scale among the first totals, as sortKeyOf() can scale units up but not
    // down.
    int scale = 0;
    for (std::size_t g = 0; g < order.size(); ++g) {
        order[g] = g;
        summary.lines += described[g].count;
        if (!described[g].sums.empty()) {
            // The sum over all groups is the whole that shareText() measures a group against.
            summary.firstTotal.add(described[g].sums[0]);
            scale = std::max(scale, described[g].sums[0].value().scale);
        }
    }
    // The first total of each group as units at one scale: compared as whole numbers.
    std::vector<SortKey> keys(described.size());
    for (std::size_t g = 0; g < keys.size(); ++g)
        keys[g] = sortKeyOf(described[g], scale);
    // Overflowed totals come first, then larger totals, then more lines, then the label in text
    // order. Totals of 50, 50 and 80 with 2, 7 and 1 lines come out as 80, 50 with 7 lines, 50
    // with 2 lines.
    std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        if (keys[x].overflowed != keys[y].overflowed)
            return keys[x].overflowed;
        if (keys[x].units != keys[y].units)
            return keys[x].units > keys[y].units;
        const Group &a = described[x];
        const Group &b = described[y];
        if (a.count != b.count)
            return a.count > b.count;
        return a.label < b.label;
    });
    // Moved into their places side by side: a move reads a group from anywhere.
    summary.groups.resize(order.size());
    text::inParallel(
        order.size(),
        [&](std::size_t begin, std::size_t end) {
            // The order holds each index once, so no group is moved from twice.
            for (std::size_t i = begin; i < end; ++i)
                summary.groups[i] = std::move(described[order[i]]);
        },
        std::size_t(1) << 12);
    return summary;
}

ShownTotals shownTotals(const GridModel &ledger, const std::vector<int> &totalColumns)
{
    const TotalCells totals(ledger, totalColumns);
    Bucket all;
    // Goes over the lines themselves and not the groups, so that a line lost or doubled in
    // grouping shows up as a difference in castLine().
    for (int row = kFirstDataRow; row < ledger.Rows(); ++row) {
        if (!ledger.RowHidden(row))
            totals.add(row, all);
    }
    ShownTotals out;
    out.lines = all.count;
    // With no line shown nothing was added to the bucket; each total column still gets a sum, from
    // an empty accumulator.
    for (std::size_t k = 0; k < totals.width(); ++k)
        out.sums.push_back(totals.total(k, k < all.sums.size() ? all.sums[k] : Accumulator{}));
    return out;
}

QString sumText(const text::AmountSum &sum)
{
    return sum.overflowed() ? QStringLiteral("overflow") : text::formatAmount(sum.value());
}

CastLine castLine(const Summary &summary, const ShownTotals &totals)
{
    const auto count = [](std::int64_t n) { return text::formatAmount(text::Amount{n, 0}, 0); };
    CastLine line;
    std::vector<text::AmountSum> sums(summary.totalColumns.size());
    // Adds up the groups' sums for every total column; firstTotal covers just the first one.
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
        const text::AmountSum shown = k < totals.sums.size() ? totals.sums[k] : text::AmountSum{};
        // An overflowed sum has no amount to subtract. Overflow on both sides is taken as
        // agreement, on one side as a difference.
        if (sums[k].overflowed() || shown.overflowed()) {
            if (sums[k].overflowed() != shown.overflowed())
                differences << summary.totalHeadings[qsizetype(k)] + QStringLiteral(" overflows");
            continue;
        }
        // Groups less lines shown: 100 in the groups against 90 shown is off by 10, and a negative
        // amount means the groups hold less.
        const std::optional<text::Amount> off =
            text::subtractAmounts(sums[k].value(), shown.value());
        if (!off || !text::isZero(*off))
            differences << summary.totalHeadings[qsizetype(k)] + QStringLiteral(" off by ") +
                               (off ? text::formatAmount(*off) : QStringLiteral("overflow"));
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
    const text::AmountSum &total = summary.firstTotal;
    // A share of zero or of an overflowed total has no meaning, so a dash stands in; this also
    // keeps the division below from dividing by zero.
    if (total.overflowed() || group.sums[0].overflowed() || text::isZero(total.value()))
        return QStringLiteral("–");
    const auto asDouble = [](const text::Amount &a) {
        // Each amount is divided by its own power of ten, so the two scales may differ: 12.5 (125
        // at scale 1) of 50 (scale 0) gives 25.0%. Doubles are exact enough for the one decimal
        // shown.
        return double(a.units) / double(text::kPowersOfTen[std::size_t(a.scale)]);
    };
    const double share = 100.0 * asDouble(group.sums[0].value()) / asDouble(total.value());
    return QLocale::c().toString(share, 'f', 1) + QLatin1Char('%');
}

} // namespace tabulo::analysis
