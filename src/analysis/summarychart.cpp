/*
 * Turns a summary's groups into chart bars by sorting a list of indices, so the summary itself
 * keeps its order. Each bar carries the indices of its groups, and these hold only until
 * summary.groups is reordered. Date summaries get one bar a group; the other kinds are cut at
 * kMostBars and the remainder is merged into one bar.
 */
#include "analysis/summarychart.h"

#include <algorithm>
#include <numeric>

namespace tabulo::analysis {

namespace {

text::AmountSum lengthOf(const Group &group)
{
    if (!group.sums.empty())
        return group.sums[0];
    text::AmountSum count;
    count.add(text::Amount{group.count, 0});
    return count;
}

// Largest first; an overflowed amount counts as the largest.
bool longer(const text::AmountSum &a, const text::AmountSum &b)
{
    // Of two overflowed amounts neither goes before the other, as the sort's ordering requires,
    // and value() is read only when both sums fit.
    if (a.overflowed() || b.overflowed())
        return a.overflowed() && !b.overflowed();
    return text::compareAmounts(a.value(), b.value()) > 0;
}

ChartBar barOf(const Summary &summary, std::size_t index)
{
    const Group &group = summary.groups[index];
    return ChartBar{group.label, group.count, lengthOf(group), {index}};
}

} // namespace

std::vector<ChartBar> chartBars(const Summary &summary)
{
    std::vector<std::size_t> order(summary.groups.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::vector<ChartBar> bars;
    if (summary.kind == ColumnKind::Date) {
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const Group &x = summary.groups[a];
            const Group &y = summary.groups[b];
            const bool xDated = x.kind == GroupKind::Value;
            const bool yDated = y.kind == GroupKind::Value;
            if (xDated != yDated)
                return xDated;
            // Two groups without a date give false both ways, so the stable sort leaves them in
            // the summary's order.
            return xDated && x.first < y.first;
        });
        for (const std::size_t index : order)
            bars.push_back(barOf(summary, index));
        return bars;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return longer(lengthOf(summary.groups[a]), lengthOf(summary.groups[b]));
    });
    for (std::size_t k = 0; k < order.size() && k < kMostBars; ++k)
        bars.push_back(barOf(summary, order[k]));
    // With 23 groups the first 20 get their own bars and the last three become "3 others"; with
    // exactly 20 there is no such bar.
    if (order.size() > kMostBars) {
        ChartBar rest;
        rest.label = QStringLiteral("%1 others").arg(order.size() - kMostBars);
        for (std::size_t k = kMostBars; k < order.size(); ++k) {
            const Group &group = summary.groups[order[k]];
            rest.count += group.count;
            rest.amount.add(lengthOf(group));
            rest.groups.push_back(order[k]);
        }
        bars.push_back(std::move(rest));
    }
    return bars;
}

} // namespace tabulo::analysis
