#include "analysis/summary_p.h"
#include "filtering/setcomparisons.h"
#include "grid/gridrows.h"
#include "grid/rowbatches.h"
#include "text/ascii.h"
#include "text/checkpoint.h"
#include "text/parallel.h"

#include <QString>

#include <algorithm>
#include <span>
#include <string_view>
#include <unordered_map>

namespace tabulo::analysis::detail {

namespace {

constexpr std::size_t kMinimumPart = std::size_t(1) << 16;

std::uint32_t hashOf(const std::string &key)
{
    // Never 0, which marks a line that is not shown.
    return std::uint32_t(std::hash<std::string_view>{}(key)) | 1u;
}

} // namespace

std::vector<CollectedGroup> textGroups(const GridModel &ledger, int col, const TotalCells &totals)
{
    const int first = kFirstDataRow;
    const std::size_t n = std::size_t(std::max(ledger.Rows() - first, 0));
    const int columns[1] = {col};

    // First every shown line's key hashed, side by side; then each part takes the lines
    // of its share of the hashes, so that the parts' groups are apart and need no
    // adding up, and each part's table of keys is small.
    std::vector<std::uint32_t> hashes(n, 0);
    text::inParallel(
        n,
        [&](std::size_t begin, std::size_t end) {
            std::string key;
            forShownRowBatches(ledger, first + int(begin), first + int(end),
                               std::span<const int>(columns),
                               [&](const int *rows, const QByteArrayView *cells, int count) {
                                   for (int k = 0; k < count; ++k) {
                                       filtering::listKey(cells[k], key);
                                       hashes[std::size_t(rows[k] - first)] = hashOf(key);
                                   }
                                   return true;
                               });
        },
        kMinimumPart);
    text::checkpoint();

    const std::size_t parts = text::partsFor(n, kMinimumPart);
    std::vector<std::vector<CollectedGroup>> partGroups(parts);
    text::inParts(parts, parts, [&](std::size_t part, std::size_t, std::size_t) {
        std::vector<CollectedGroup> &mine = partGroups[part];
        std::unordered_map<std::string, std::size_t> indexOf;
        std::string key;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t hash = hashes[i];
            if (hash == 0 || (hash >> 1) % parts != part)
                continue;
            const int row = first + int(i);
            const QByteArrayView cell = ledger.textUtf8(row, col);
            filtering::listKey(cell, key);
            auto found = indexOf.find(key);
            if (found == indexOf.end()) {
                found = indexOf.emplace(key, mine.size()).first;
                mine.push_back(
                    CollectedGroup{key.empty() ? std::string() : 't' + key, false, {}, {}});
            }
            CollectedGroup &group = mine[found->second];
            totals.add(row, group.bucket);
            if (key.empty()) {
                group.untrimmed = group.untrimmed || !cell.isEmpty();
                continue;
            }
            const QByteArrayView trimmed = filtering::trimmedCell(cell);
            if (text::isAscii(trimmed)) {
                group.addSpelling(std::string_view(trimmed.data(), std::size_t(trimmed.size())), 1);
                group.untrimmed = group.untrimmed || trimmed.size() != cell.size();
            } else {
                const QByteArray spelling = QString::fromUtf8(cell).trimmed().toUtf8();
                group.addSpelling(std::string_view(spelling.data(), std::size_t(spelling.size())),
                                  1);
                group.untrimmed = group.untrimmed || spelling.size() != cell.size();
            }
        }
    });

    std::vector<CollectedGroup> all;
    for (std::vector<CollectedGroup> &groups : partGroups)
        std::move(groups.begin(), groups.end(), std::back_inserter(all));
    return all;
}

} // namespace tabulo::analysis::detail
