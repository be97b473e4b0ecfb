/*
 * Builds the filter steps for the chosen groups, either from what a group stores (its label, dates
 * or band edges) or, where that is not enough, from the ledger's texts. drillEntries picks the
 * comparison; for a list, textsOf goes through the shown rows again and keeps the texts that the
 * summary's own classifier puts under a chosen key, so that both agree on which line belongs
 * where.
 */
#include "analysis/summarydrill.h"

#include "filtering/setcomparisons.h"
#include "filtering/wildcards.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/values.h"

#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace tabulo::analysis {

namespace {

filtering::FilterEntry entryOn(const GridModel &ledger, const Summary &summary,
                               const QString &comparison, const QString &value1,
                               const QString &value2 = QString())
{
    filtering::FilterEntry entry;
    entry.filterColumn = std::int16_t(summary.column);
    entry.columnKey = ledger.ColumnKey(summary.column);
    entry.comparison = comparison;
    entry.value1 = value1;
    entry.value2 = value2;
    return entry;
}

// Every text (as the list compares it) of the lines shown whose group is one of keys.
QStringList textsOf(const GridModel &ledger, const Summary &summary,
                    const std::unordered_set<std::string> &keys)
{
    // The map's keys are views of the cell texts, not copies, so the ledger's texts must stay in
    // place until the loop ends.
    std::unordered_map<std::string_view, bool> known; // a distinct text: in the groups
    std::set<std::string> texts;
    std::string key;
    for (int row = kFirstDataRow; row < ledger.Rows(); ++row) {
        if (ledger.RowHidden(row))
            continue;
        const QByteArrayView cell = ledger.textUtf8(row, summary.column);
        const std::string_view text(cell.data(), std::size_t(cell.size()));
        auto [it, added] = known.try_emplace(text, false);
        // A text seen before has the same group and list key, so a distinct text is classified
        // once however many rows hold it.
        if (!added)
            continue;
        it->second = keys.contains(summary.classifier.keyOf(cell));
        if (it->second) {
            // Spellings that differ only in case or outer spaces, such as "Acme" and "ACME ",
            // share one list key; the set keeps it once and puts the list in sorted order.
            filtering::listKey(cell, key);
            texts.insert(key);
        }
    }
    QStringList out;
    for (const std::string &text : texts)
        out << QString::fromStdString(text);
    return out;
}

// An open edge becomes an empty value: the group below the first band has no low, the one above
// the last has no high.
QString bound(const std::optional<text::Amount> &edge)
{
    return edge ? text::plainAmount(*edge) : QString();
}

} // namespace

std::vector<filtering::FilterEntry> drillEntries(const GridModel &ledger, const Summary &summary,
                                                 const std::vector<std::size_t> &groups)
{
    using namespace filtering;
    std::vector<std::size_t> chosen;
    for (const std::size_t index : groups) {
        if (index < summary.groups.size())
            chosen.push_back(index);
    }
    // Indices past the end were dropped above; when none is left, the result is no step at all.
    if (chosen.empty() || summary.column < 0 || summary.column >= ledger.Cols())
        return {};
    const auto oneOf = [&] {
        std::unordered_set<std::string> keys;
        for (const std::size_t index : chosen)
            keys.insert(summary.groups[index].key);
        return entryOn(ledger, summary, Comparison::IsOneOf,
                       joinListValues(textsOf(ledger, summary, keys)));
    };
    if (chosen.size() > 1)
        return {oneOf()};

    const Group &group = summary.groups[chosen.front()];
    switch (group.kind) {
    case GroupKind::Blank:
        if (group.untrimmed)
            return {oneOf()};
        return {entryOn(ledger, summary, Comparison::Equal, QString())};
    case GroupKind::Unreadable:
        return {oneOf()};
    case GroupKind::Below:
    case GroupKind::Above:
        return {entryOn(ledger, summary, Comparison::InBand, bound(group.low), bound(group.high))};
    case GroupKind::Value:
        break;
    }
    switch (summary.kind) {
    case ColumnKind::Text:
        // The list takes the group's key without its leading "t": "tacme" gives "acme", the same
        // form that textsOf collects.
        if (group.untrimmed || filtering::hasWildcard(group.label))
            return {entryOn(ledger, summary, Comparison::IsOneOf,
                            joinListValues({QString::fromStdString(group.key.substr(1))}))};
        return {entryOn(ledger, summary, Comparison::Equal, group.label)};
    case ColumnKind::Date:
        // Both ends belong to the period: a first quarter gives 01/01/2024 and 31/03/2024, written
        // day first.
        return {entryOn(ledger, summary, Comparison::Between,
                        text::formatDate(group.first, u"dd/mm/yyyy"),
                        text::formatDate(group.last, u"dd/mm/yyyy"))};
    case ColumnKind::Number:
        return {entryOn(ledger, summary, Comparison::InBand, bound(group.low), bound(group.high))};
    }
    return {};
}

} // namespace tabulo::analysis
