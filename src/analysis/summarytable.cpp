/*
 * Lays out a summary or a crosstab as rows of text, with a heading and a numeric flag for each
 * column, and sorts a summary's groups by a column of that layout. sortGroups compares the groups'
 * amounts, not their texts, so its column numbers must follow the order in which tableOf adds the
 * columns. Sorting moves the groups themselves, so indices into summary.groups taken earlier, as a
 * chart bar holds them, must be taken again.
 */
#include "analysis/summarytable.h"

#include <algorithm>
#include <limits>

namespace tabulo::analysis {

namespace {

QString amountText(const std::optional<text::Amount> &amount)
{
    return amount ? text::formatAmount(*amount) : QString();
}

// The blank and unreadable groups after the others, the bands below and above at their
// ends.
int placeOf(const Group &group)
{
    switch (group.kind) {
    case GroupKind::Below:
        return 0;
    case GroupKind::Value:
        return 1;
    case GroupKind::Above:
        return 2;
    case GroupKind::Unreadable:
        return 3;
    case GroupKind::Blank:
        return 4;
    }
    return 5;
}

bool groupOrder(const Summary &summary, const Group &a, const Group &b)
{
    if (placeOf(a) != placeOf(b))
        return placeOf(a) < placeOf(b);
    // Only Value groups are ordered among themselves; two groups of another kind count as equal
    // and keep their order.
    if (a.kind != GroupKind::Value)
        return false;
    switch (summary.kind) {
    case ColumnKind::Date:
        return a.first < b.first;
    case ColumnKind::Number:
        // Both are Value bands here and must have a low; the group open at the bottom has already
        // been placed by its kind.
        return text::compareAmounts(*a.low, *b.low) < 0;
    case ColumnKind::Text:
        break;
    }
    return a.label.compare(b.label, Qt::CaseInsensitive) < 0;
}

// Largest first; an overflowed sum above every other, a missing amount below.
int compareOptional(const std::optional<text::Amount> &a, const std::optional<text::Amount> &b)
{
    // Gives 1 when only a is present, -1 when only b is, and 0 when both are missing.
    if (!a || !b)
        return int(a.has_value()) - int(b.has_value());
    return text::compareAmounts(*a, *b);
}

std::optional<text::Amount> sumOf(const text::AmountSum &sum)
{
    // The largest 64-bit whole number takes the place of a sum that does not fit, so two
    // overflowed sums compare as equal.
    if (sum.overflowed())
        return text::Amount{std::numeric_limits<std::int64_t>::max(), 0};
    return sum.value();
}

} // namespace

SummaryTable tableOf(const Summary &summary)
{
    SummaryTable table;
    const QString first = summary.totalHeadings.isEmpty() ? QString() : summary.totalHeadings[0];
    table.headings << summary.heading << QStringLiteral("Lines") << summary.totalHeadings;
    table.numeric << false << true;
    for (qsizetype k = 0; k < summary.totalHeadings.size(); ++k)
        table.numeric << true;
    if (!first.isEmpty()) {
        table.headings << QStringLiteral("Share") << QStringLiteral("Smallest ") + first
                       << QStringLiteral("Largest ") + first;
        table.numeric << true << true << true;
    }
    for (const Group &group : summary.groups) {
        QStringList row{group.label, text::formatAmount(text::Amount{group.count, 0}, 0)};
        for (const text::AmountSum &sum : group.sums)
            row << sumText(sum);
        if (!first.isEmpty())
            row << shareText(summary, group) << amountText(group.smallest)
                << amountText(group.largest);
        table.rows << row;
    }
    return table;
}

SummaryTable tableOf(const Crosstab &cross)
{
    SummaryTable table;
    table.headings << cross.rows.heading << cross.columnLabels << QStringLiteral("Total");
    table.numeric << false;
    // One pass more than there are labels, for the Total column: three labels give four flags
    // after the row heading's.
    for (qsizetype c = 0; c <= cross.columnLabels.size(); ++c)
        table.numeric << true;
    for (std::size_t r = 0; r < cross.rows.groups.size(); ++r) {
        QStringList row{cross.rows.groups[r].label};
        // A cell without lines stays empty, which tells it apart from one whose lines add up to 0.
        for (qsizetype c = 0; c < cross.columnLabels.size(); ++c)
            row << (cross.hasLines(r, std::size_t(c)) ? sumText(cross.cell(r, std::size_t(c)))
                                                      : QString());
        table.rows << (row << sumText(cross.rowTotals[r]));
    }
    QStringList totals{QStringLiteral("Total")};
    for (const text::AmountSum &sum : cross.columnTotals)
        totals << sumText(sum);
    table.rows << (totals << sumText(cross.total));
    return table;
}

void sortGroups(Summary &summary, int tableColumn)
{
    const std::size_t totals = summary.totalColumns.size();
    // The amount behind a table column. With two total columns, 1 is the line count, 2 and 3 the
    // sums, 4 the share, 5 the smallest and 6 the largest amount. Without total columns only 0 and
    // 1 may be passed, because the share's branch reads sums[0].
    const auto key = [&](const Group &group) -> std::optional<text::Amount> {
        const std::size_t k = std::size_t(tableColumn);
        if (k == 1)
            return text::Amount{group.count, 0};
        if (k >= 2 && k < 2 + totals)
            return sumOf(group.sums[k - 2]);
        if (k == 2 + totals) // the share goes with the first total
            return sumOf(group.sums[0]);
        if (k == 3 + totals)
            return group.smallest;
        return group.largest;
    };
    std::stable_sort(summary.groups.begin(), summary.groups.end(),
                     [&](const Group &a, const Group &b) {
                         if (tableColumn <= 0)
                             return groupOrder(summary, a, b);
                         // Amount columns go largest first with missing amounts last, while column
                         // 0 or a negative one gives the natural ascending order. Ties keep the
                         // order they had, so an earlier sort shows through.
                         return compareOptional(key(a), key(b)) > 0;
                     });
}

} // namespace tabulo::analysis
