#pragma once

#include "text/textarena.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// The texts of one row of cells, kept together in a text arena, so that a grid needs one
// offset a row rather than one a cell. A row starts with a byte that says its form:
//
//  - below 0x80, a short row: the byte is its cell count n, n one-byte end offsets
//    follow, then the texts one after another (the texts of a short row add up to at
//    most 255 bytes); the cell's text runs from the previous cell's end to its own;
//  - kLongRow: a four-byte cell count n, n four-byte end offsets, then the texts;
//  - kRefsRow: a four-byte cell count n, then n four-byte offsets of arena entries
//    (TextArena's length-prefixed texts, 0 for an empty cell), each written on its own:
//    a row whose cells change one at a time takes this form, so that a change costs
//    no more than one text whatever the width of its row.
//
// A cell past the count is empty. Offset 0 of an arena is the empty text, whose first
// byte reads as a short row of no cells: offset 0 is also the row with no texts. The
// loader writes short and long rows; the grid writes the refs rows.
namespace tabulo::text {

constexpr unsigned kLongRow = 0x80;
constexpr unsigned kRefsRow = 0x81;
constexpr int kShortRowCells = 0x7F;
constexpr std::size_t kShortRowText = 0xFF;
// The most bytes a short row takes.
constexpr std::size_t kShortRowBytes = 1 + kShortRowCells + kShortRowText;

inline std::uint32_t readU32(const char *p)
{
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void writeU32(char *p, std::uint32_t v)
{
    std::memcpy(p, &v, sizeof v);
}

// The text of cell col (not negative) of the row at offset at; short rows inline.
QByteArrayView longRowText(const char *arena, std::uint32_t at, int col);
inline QByteArrayView rowText(const char *arena, std::uint32_t at, int col)
{
    const char *row = arena + at;
    const auto count = static_cast<unsigned char>(row[0]);
    if (count < kLongRow) {
        if (unsigned(col) >= count)
            return {};
        const auto *ends = reinterpret_cast<const unsigned char *>(row + 1);
        const unsigned begin = col > 0 ? ends[col - 1] : 0u;
        return QByteArrayView(row + 1 + count + begin, qsizetype(ends[col] - begin));
    }
    return longRowText(arena, at, col);
}

// The number of cells a row holds texts for (its count; a refs row's count).
int rowCellCount(const char *arena, std::uint32_t at);
// The bytes the row takes, its own: a refs row's entries are not counted.
std::size_t rowBytes(const char *arena, std::uint32_t at);
// The bytes a row takes with every text it holds: a refs row's entries counted too.
std::size_t rowBytesWithTexts(const char *arena, std::uint32_t at);

// The bytes a short or long row takes whose count texts add up to textBytes.
inline std::size_t packedRowBytes(std::size_t textBytes, int count)
{
    if (count <= kShortRowCells && textBytes <= kShortRowText)
        return 1 + std::size_t(count) + textBytes;
    return 1 + 4 + 4 * std::size_t(count) + textBytes;
}
// Writes count texts as a short row when they fit one, a long row otherwise, at dst,
// which has room for packedRowBytes(): the texts lie one after another in texts, cell
// i's text ending at ends[i].
void writePackedRow(char *dst, const char *texts, const std::uint32_t *ends, int count);

// Gathers the texts of a row for writing it again: a cell at a time, then the row.
class RowBuilder final
{
public:
    void clear()
    {
        m_texts.clear();
        m_ends.clear();
    }
    void add(QByteArrayView text)
    {
        m_texts.insert(m_texts.end(), text.begin(), text.end());
        m_ends.push_back(std::uint32_t(m_texts.size()));
    }
    // Leaves out the empty texts at the end.
    void trim()
    {
        while (!m_ends.empty() && (m_ends.size() == 1 ? m_ends.back() == 0
                                                      : m_ends.back() == m_ends[m_ends.size() - 2]))
            m_ends.pop_back();
    }
    int count() const { return int(m_ends.size()); }
    std::size_t textBytes() const { return m_ends.empty() ? 0 : m_ends.back(); }
    std::size_t bytes() const { return packedRowBytes(textBytes(), count()); }
    void write(char *dst) const { writePackedRow(dst, m_texts.data(), m_ends.data(), count()); }

private:
    std::vector<char> m_texts;
    std::vector<std::uint32_t> m_ends;
};

} // namespace tabulo::text
