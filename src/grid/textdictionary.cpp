#include "grid/textdictionary.h"

#include "text/parallel.h"
#include "text/rowtexts.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <cstring>

namespace tabulo {

namespace {

// A quick hash of a short text, eight bytes at a time.
std::size_t hashOf(QByteArrayView text)
{
    const char *p = text.data();
    auto n = std::size_t(text.size());
    std::uint64_t h = n * 0x9E3779B97F4A7C15ull;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    if (n) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, n);
        h = (h ^ v) * 0xC4CEB9FE1A85EC53ull;
    }
    return std::size_t(h ^ (h >> 29));
}

// What an entry costs beside its text: where it starts, its length, its count of cells
// and two slots of the lookup.
constexpr std::size_t kEntryBytes = 20;

// The distinct texts of one part of a column, in the order they first come.
class DistinctTexts final
{
public:
    // False once the part has more distinct texts than a dictionary can hold.
    bool add(QByteArrayView text)
    {
        if (m_slots.size() < 2 * (m_texts.size() + 1))
            grow();
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t s = hashOf(text) & mask;; s = (s + 1) & mask) {
            const std::uint32_t at = m_slots[s];
            if (!at) {
                if (m_texts.size() >= ColumnDictionary::kMaxEntries)
                    return false;
                m_texts.push_back(text);
                m_slots[s] = std::uint32_t(m_texts.size());
                return true;
            }
            if (m_texts[at - 1] == text)
                return true;
        }
    }
    const std::vector<QByteArrayView> &texts() const { return m_texts; }

private:
    void grow()
    {
        std::vector<std::uint32_t> table(std::max<std::size_t>(64, m_slots.size() * 2), 0);
        const std::size_t mask = table.size() - 1;
        for (std::size_t k = 0; k < m_texts.size(); ++k) {
            std::size_t s = hashOf(m_texts[k]) & mask;
            while (table[s])
                s = (s + 1) & mask;
            table[s] = std::uint32_t(k + 1);
        }
        m_slots.swap(table);
    }

    std::vector<QByteArrayView> m_texts;
    std::vector<std::uint32_t> m_slots;
};

// What one part of the rows found of one cell.
struct PartFinding
{
    DistinctTexts distinct;
    std::size_t textBytes = 0; // of its texts, one after another
    std::size_t filled = 0;    // cells that are not empty
    bool tooMany = false;
};

// Whether the cells take less room as a dictionary of these entries than as texts of
// rows of texts.
bool dictionaryWins(std::size_t rows, std::size_t entries, std::size_t entryTextBytes,
                    std::size_t textBytes, std::size_t filled)
{
    const std::size_t width = entries < 256 ? 1 : 2;
    const std::size_t asDictionary = rows * width + entries * kEntryBytes + entryTextBytes;
    return entries < ColumnDictionary::kMaxEntries && asDictionary < textBytes + filled;
}

} // namespace

ColumnDictionary::ColumnDictionary()
{
    m_at.push_back(0);
    m_length.push_back(0);
    m_uses.push_back(0);
}

ColumnDictionary::~ColumnDictionary() = default;

std::uint32_t ColumnDictionary::find(QByteArrayView text) const
{
    if (m_slots.empty()) {
        m_slots.assign(std::max<std::size_t>(16, std::bit_ceil(2 * entries())), 0);
        const std::size_t mask = m_slots.size() - 1;
        for (std::uint32_t e = 1; e < entries(); ++e) {
            std::size_t s = hashOf(entryText(e)) & mask;
            while (m_slots[s])
                s = (s + 1) & mask;
            m_slots[s] = e;
        }
    }
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t s = hashOf(text) & mask;; s = (s + 1) & mask) {
        const std::uint32_t e = m_slots[s];
        if (!e || entryText(e) == text)
            return e;
    }
}

void ColumnDictionary::rehash()
{
    m_slots.clear();
}

std::uint32_t ColumnDictionary::add(QByteArrayView text)
{
    const auto e = std::uint32_t(entries());
    m_at.push_back(std::uint32_t(m_texts.size()));
    m_length.push_back(std::uint32_t(text.size()));
    m_uses.push_back(0);
    m_texts.insert(m_texts.end(), text.begin(), text.end());
    if (e == 256 && !m_wide)
        widen();
    if (!m_slots.empty()) {
        if (m_slots.size() < 2 * entries()) {
            rehash();
        } else {
            const std::size_t mask = m_slots.size() - 1;
            std::size_t s = hashOf(text) & mask;
            while (m_slots[s])
                s = (s + 1) & mask;
            m_slots[s] = e;
        }
    }
    return e;
}

void ColumnDictionary::widen()
{
    m_codes16.assign(m_codes8.begin(), m_codes8.end());
    m_codes8 = {};
    m_wide = true;
}

bool ColumnDictionary::set(std::size_t row, QByteArrayView text)
{
    std::uint32_t e = text.isEmpty() ? 0 : find(text);
    if (!text.isEmpty() && !e) {
        // A text new to the dictionary may be a part of an entry's text (a trimmed
        // cell): it is copied before the texts grow or are packed under it.
        const char *texts = m_texts.data();
        if (text.data() >= texts && text.data() < texts + m_texts.size()) {
            const QByteArray copy = text.toByteArray();
            return set(row, copy);
        }
        if (entries() >= kMaxEntries) {
            pack();
            if (entries() >= kMaxEntries)
                return false;
        }
        e = add(text);
    }
    const std::uint32_t old = code(row);
    if (old == e)
        return true;
    if (old)
        --m_uses[old];
    if (e)
        ++m_uses[e];
    setCode(row, e);
    return true;
}

void ColumnDictionary::rewriteEntry(std::uint32_t entry, QByteArrayView text)
{
    if (entry == 0 || entry >= entries())
        return;
    const QByteArray copy = text.toByteArray(); // the text may be the entry's own
    m_rewritten += m_length[entry];
    m_at[entry] = std::uint32_t(m_texts.size());
    m_length[entry] = std::uint32_t(copy.size());
    m_texts.insert(m_texts.end(), copy.begin(), copy.end());
    rehash();
}

void ColumnDictionary::resizeRows(std::size_t rows)
{
    for (std::size_t r = rows; r < m_rows; ++r) {
        if (const std::uint32_t e = code(r))
            --m_uses[e];
    }
    if (m_wide)
        m_codes16.resize(rows, 0);
    else
        m_codes8.resize(rows, 0);
    m_rows = rows;
}

namespace {

// Moves the cells into their new order through a copy that is left uninitialised, so
// that its memory is first touched by the threads that fill it.
template <typename T> void gatherCodes(T *codes, const std::vector<int> &order)
{
    const std::size_t n = order.size();
    const auto moved = std::make_unique_for_overwrite<T[]>(n);
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            moved[i] = codes[std::size_t(order[i])];
    });
    text::inParallel(n, [&](std::size_t begin, std::size_t end) {
        std::memcpy(codes + begin, &moved[begin], (end - begin) * sizeof(T));
    });
}

} // namespace

void ColumnDictionary::applyRowOrder(std::size_t row1, const std::vector<int> &order)
{
    if (order.empty() || row1 + order.size() > m_rows)
        return;
    if (m_wide)
        gatherCodes(m_codes16.data() + row1, order);
    else
        gatherCodes(m_codes8.data() + row1, order);
}

void ColumnDictionary::pack()
{
    std::vector<std::uint32_t> renumber(entries(), 0);
    std::vector<char> texts;
    std::vector<std::uint32_t> at(1, 0), length(1, 0), uses(1, 0);
    for (std::uint32_t e = 1; e < entries(); ++e) {
        if (!m_uses[e])
            continue;
        renumber[e] = std::uint32_t(at.size());
        at.push_back(std::uint32_t(texts.size()));
        length.push_back(m_length[e]);
        uses.push_back(m_uses[e]);
        const QByteArrayView text = entryText(e);
        texts.insert(texts.end(), text.begin(), text.end());
    }
    const bool wide = at.size() > 256;
    std::vector<std::uint8_t> codes8(wide ? 0 : m_rows);
    std::vector<std::uint16_t> codes16(wide ? m_rows : 0);
    text::inParallel(m_rows, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const std::uint32_t e = renumber[code(r)];
            if (wide)
                codes16[r] = std::uint16_t(e);
            else
                codes8[r] = std::uint8_t(e);
        }
    });
    m_codes8.swap(codes8);
    m_codes16.swap(codes16);
    m_wide = wide;
    m_texts.swap(texts);
    m_at.swap(at);
    m_length.swap(length);
    m_uses.swap(uses);
    m_rewritten = 0;
    rehash();
}

std::size_t ColumnDictionary::bytes() const
{
    return m_codes8.size() + 2 * m_codes16.size() + m_texts.size() + 12 * entries() +
           4 * m_slots.size();
}

std::size_t ColumnDictionary::unusedBytes() const
{
    std::size_t bytes = m_rewritten;
    for (std::uint32_t e = 1; e < entries(); ++e) {
        if (!m_uses[e])
            bytes += m_length[e];
    }
    return bytes;
}

std::size_t ColumnDictionary::bytesAsRows() const
{
    std::size_t bytes = 0;
    for (std::uint32_t e = 1; e < entries(); ++e)
        bytes += std::size_t(m_uses[e]) * (m_length[e] + 1);
    return bytes;
}

std::vector<std::unique_ptr<ColumnDictionary>>
ColumnDictionary::build(const char *arena, std::span<const std::uint32_t> rowAt,
                        std::span<const int> cells)
{
    const std::size_t n = rowAt.size();
    std::vector<std::unique_ptr<ColumnDictionary>> dictionaries(cells.size());
    // The first rows tell which cells repeat enough to be worth reading whole; their
    // texts start the dictionaries.
    std::vector<ColumnDictionary *> built;
    std::vector<int> chosen; // the index in cells of each dictionary built
    const std::size_t sample = std::min<std::size_t>(n, 1 << 14);
    for (std::size_t k = 0; k < cells.size(); ++k) {
        PartFinding found;
        for (std::size_t r = 0; r < sample && !found.tooMany; ++r) {
            const QByteArrayView text = text::rowText(arena, rowAt[r], cells[k]);
            if (text.isEmpty())
                continue;
            found.textBytes += std::size_t(text.size());
            ++found.filled;
            found.tooMany = !found.distinct.add(text);
        }
        std::size_t entryBytes = 0;
        for (const QByteArrayView text : found.distinct.texts())
            entryBytes += std::size_t(text.size());
        if (found.tooMany || found.filled == 0 ||
            !dictionaryWins(sample, found.distinct.texts().size() + 1, entryBytes, found.textBytes,
                            found.filled))
            continue;
        auto dictionary = std::make_unique<ColumnDictionary>();
        for (const QByteArrayView text : found.distinct.texts())
            dictionary->add(text);
        dictionary->m_rows = n;
        if (dictionary->m_wide)
            dictionary->m_codes16.assign(n, 0);
        else
            dictionary->m_codes8.assign(n, 0);
        dictionary->find({}); // the lookup, made before the parts read it side by side
        built.push_back(dictionary.get());
        chosen.push_back(int(k));
        dictionaries[k] = std::move(dictionary);
    }
    if (built.empty())
        return dictionaries;

    // Every cell is looked up side by side in parts; the texts a dictionary does not
    // have yet are gathered by each part, with the rows they were in, and added in the
    // parts' order afterwards.
    const std::size_t width = built.size();
    const std::size_t parts = text::partsFor(n, std::size_t(1) << 16);
    struct PartColumn
    {
        PartFinding found;                 // the cells, and the texts not found
        std::vector<std::uint32_t> missed; // the rows of the texts not found
        std::vector<std::uint32_t> uses;
        std::vector<std::uint32_t> missedUses; // the uses of those rows, once numbered
    };
    std::vector<PartColumn> partColumns(parts * width);
    text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        PartColumn *mine = &partColumns[part * width];
        for (std::size_t k = 0; k < width; ++k)
            mine[k].uses.assign(built[k]->entries(), 0);
        for (std::size_t r = begin; r < end; ++r) {
            for (std::size_t k = 0; k < width; ++k) {
                PartColumn &column = mine[k];
                const QByteArrayView text = text::rowText(arena, rowAt[r], cells[chosen[k]]);
                if (text.isEmpty())
                    continue;
                column.found.textBytes += std::size_t(text.size());
                ++column.found.filled;
                if (const std::uint32_t e = built[k]->find(text)) {
                    ++column.uses[e];
                    built[k]->setCode(r, e);
                } else if (!column.found.tooMany) {
                    column.found.tooMany = !column.found.distinct.add(text);
                    column.missed.push_back(std::uint32_t(r));
                }
            }
        }
    });
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < width; ++k) {
        ColumnDictionary &dictionary = *built[k];
        bool fits = true;
        std::size_t textBytes = 0, filled = 0;
        for (std::size_t part = 0; part < parts && fits; ++part) {
            const PartColumn &column = partColumns[part * width + k];
            fits = !column.found.tooMany;
            textBytes += column.found.textBytes;
            filled += column.found.filled;
            for (std::size_t e = 1; e < column.uses.size(); ++e)
                dictionary.m_uses[e] += column.uses[e];
            for (const QByteArrayView text : column.found.distinct.texts()) {
                if (!fits || dictionary.find(text))
                    continue;
                fits = dictionary.entries() < kMaxEntries;
                if (fits)
                    dictionary.add(text);
            }
        }
        if (!fits || !dictionaryWins(n, dictionary.entries(), dictionary.m_texts.size(), textBytes,
                                     filled)) {
            dictionaries[std::size_t(chosen[k])].reset();
            continue;
        }
        dictionary.find({});
        kept.push_back(k);
    }
    // The rows whose texts were not found at first.
    text::inParts(parts, n, [&](std::size_t part, std::size_t, std::size_t) {
        for (const std::size_t k : kept) {
            ColumnDictionary &dictionary = *built[k];
            PartColumn &column = partColumns[part * width + k];
            if (column.missed.empty())
                continue;
            column.missedUses.assign(dictionary.entries(), 0);
            for (const std::uint32_t r : column.missed) {
                const std::uint32_t e =
                    dictionary.find(text::rowText(arena, rowAt[r], cells[chosen[k]]));
                ++column.missedUses[e];
                dictionary.setCode(r, e);
            }
        }
    });
    for (const std::size_t k : kept) {
        for (std::size_t part = 0; part < parts; ++part) {
            const std::vector<std::uint32_t> &uses = partColumns[part * width + k].missedUses;
            for (std::size_t e = 1; e < uses.size(); ++e)
                built[k]->m_uses[e] += uses[e];
        }
    }
    return dictionaries;
}

} // namespace tabulo
