#include "analysis/summary_p.h"
#include "filtering/setcomparisons.h"
#include "grid/gridrows.h"
#include "grid/rowbatches.h"
#include "text/ascii.h"
#include "text/checkpoint.h"
#include "text/parallel.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

namespace tabulo::analysis::detail {

namespace {

constexpr std::size_t kMinimumPart = std::size_t(1) << 16;

std::uint32_t hashOf(std::string_view bytes)
{
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const char c : bytes)
        h = (h ^ std::uint8_t(c)) * 0x100000001b3ULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    // Never 0, which marks a line that is not shown.
    return std::uint32_t(h) | 1u;
}

// A cell's spelling: its text trimmed (of Unicode white space for a text beyond ASCII).
std::string_view spellingOf(QByteArrayView cell, QByteArray &scratch)
{
    QByteArrayView spelling = filtering::trimmedCell(cell);
    if (!text::isAscii(cell)) {
        scratch = QString::fromUtf8(cell).trimmed().toUtf8();
        spelling = QByteArrayView(scratch);
    }
    return std::string_view(spelling.data(), std::size_t(spelling.size()));
}

// The groups of some lines, each under its list key: compact records whose keys and
// spellings lie in one arena of bytes, found through one table of hashes.
class Groups final
{
public:
    std::vector<CollectedGroup> groups;

    // The group of the key whose hashOf() is hash, added when new.
    std::size_t groupOf(std::string_view key, std::uint32_t hash)
    {
        std::size_t mask = m_lookup.size() - 1;
        std::size_t slot = slotOf(hash, mask);
        while (const std::uint32_t at = m_lookup[slot]) {
            const Record &record = m_records[at - 1];
            if (record.hash == hash && bytes(record.key, record.keyLength) == key)
                return at - 1;
            slot = (slot + 1) & mask;
        }
        m_records.push_back(Record{hash, store(key), std::uint32_t(key.size()), 0});
        groups.emplace_back();
        m_lookup[slot] = std::uint32_t(m_records.size());
        if (m_records.size() * 2 > m_lookup.size()) {
            std::vector<std::uint32_t> wider(m_lookup.size() * 2, 0);
            mask = wider.size() - 1;
            for (std::size_t r = 0; r < m_records.size(); ++r) {
                std::size_t s = slotOf(m_records[r].hash, mask);
                while (wider[s])
                    s = (s + 1) & mask;
                wider[s] = std::uint32_t(r + 1);
            }
            m_lookup = std::move(wider);
        }
        return m_records.size() - 1;
    }

    // Counts lines of the group as having the spelling.
    void addSpelling(std::size_t group, std::string_view spelling, int lines)
    {
        // The last spelling of the chain by its number (0: the chain is empty), not by a
        // pointer: the new spelling may move the others.
        std::uint32_t last = 0;
        for (std::uint32_t at = m_records[group].spellings; at; at = m_spellings[at - 1].next) {
            Spelling &known = m_spellings[at - 1];
            if (bytes(known.at, known.length) == spelling) {
                known.count += lines;
                return;
            }
            last = at;
        }
        m_spellings.push_back(Spelling{store(spelling), std::uint32_t(spelling.size()), lines, 0});
        const auto added = std::uint32_t(m_spellings.size());
        if (last)
            m_spellings[last - 1].next = added;
        else
            m_records[group].spellings = added;
    }

    // Each group's key, and its most frequent spelling (of two as frequent, the first in
    // text order): the one a group is shown by.
    void finish()
    {
        for (std::size_t g = 0; g < groups.size(); ++g) {
            const Record &record = m_records[g];
            CollectedGroup &group = groups[g];
            if (record.keyLength > 0) {
                group.key.reserve(record.keyLength + 1);
                group.key = 't';
                group.key += bytes(record.key, record.keyLength);
            }
            const Spelling *best = nullptr;
            for (std::uint32_t s = record.spellings; s; s = m_spellings[s - 1].next) {
                const Spelling &spelling = m_spellings[s - 1];
                if (!best || spelling.count > best->count ||
                    (spelling.count == best->count &&
                     bytes(spelling.at, spelling.length) < bytes(best->at, best->length)))
                    best = &spelling;
            }
            if (best)
                group.spellings.emplace_back(bytes(best->at, best->length), best->count);
        }
    }

private:
    struct Record
    {
        std::uint32_t hash;
        std::uint32_t key; // where its bytes start in the arena
        std::uint32_t keyLength;
        std::uint32_t spellings; // the first of its spellings: index + 1, 0 for none
    };
    struct Spelling
    {
        std::uint32_t at;
        std::uint32_t length;
        int count;
        std::uint32_t next; // the group's next spelling: index + 1, 0 for none
    };

    // A hash's first slot: its bits mixed again, since the parts share the hashes out by
    // their low bits.
    static std::size_t slotOf(std::uint32_t hash, std::size_t mask)
    {
        return std::size_t((std::uint64_t(hash) * 0x9e3779b97f4a7c15ULL) >> 32) & mask;
    }

    std::uint32_t store(std::string_view text)
    {
        const std::size_t at = m_arena.size();
        m_arena.insert(m_arena.end(), text.begin(), text.end());
        return std::uint32_t(at);
    }
    std::string_view bytes(std::uint32_t at, std::uint32_t length) const
    {
        return std::string_view(m_arena.data() + at, length);
    }

    std::vector<char> m_arena;
    std::vector<Record> m_records;
    std::vector<Spelling> m_spellings;
    std::vector<std::uint32_t> m_lookup = std::vector<std::uint32_t>(64, 0); // index + 1
};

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
    std::vector<Groups> partGroups(parts);
    text::inParts(parts, parts, [&](std::size_t part, std::size_t, std::size_t) {
        Groups &mine = partGroups[part];
        std::string key;
        QByteArray scratch;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t hash = hashes[i];
            if (hash == 0 || (hash >> 1) % parts != part)
                continue;
            const int row = first + int(i);
            const QByteArrayView cell = ledger.textUtf8(row, col);
            filtering::listKey(cell, key);
            const std::size_t g = mine.groupOf(key, hash);
            CollectedGroup &group = mine.groups[g];
            totals.add(row, group.bucket);
            const std::string_view spelling = spellingOf(cell, scratch);
            group.untrimmed = group.untrimmed || qsizetype(spelling.size()) != cell.size();
            if (!key.empty())
                mine.addSpelling(g, spelling, 1);
        }
        mine.finish();
    });

    std::vector<CollectedGroup> all;
    for (Groups &groups : partGroups)
        std::move(groups.groups.begin(), groups.groups.end(), std::back_inserter(all));
    return all;
}

} // namespace tabulo::analysis::detail
