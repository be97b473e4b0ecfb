#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The texts of one column kept as a dictionary: each distinct text once, each cell the
// number of its text, one byte a cell while the column has at most 256 distinct texts
// and two up to 65,536. A ledger's dates, codes and descriptions repeat, so that most of
// its columns take one or two bytes a line this way.
//
// Entry 0 is the empty text. Every entry counts the cells that hold it; an entry that
// no cell holds any more is kept, and taken again when its text comes back, until pack()
// writes the dictionary again without the unused ones. Entries after the first may have
// equal texts (a text rewritten in one entry may become another's): a cell's text is
// always its entry's, whatever the entry's number.
namespace tabulo {

class ColumnDictionary final
{
public:
    static constexpr std::size_t kMaxEntries = 65536;

    ColumnDictionary();
    ~ColumnDictionary();
    ColumnDictionary(const ColumnDictionary &) = delete;
    ColumnDictionary &operator=(const ColumnDictionary &) = delete;

    std::size_t rows() const { return m_rows; }
    std::size_t entries() const { return m_at.size(); }
    std::uint32_t code(std::size_t row) const
    {
        return m_wide ? std::uint32_t(m_codes16[row]) : std::uint32_t(m_codes8[row]);
    }
    QByteArrayView entryText(std::uint32_t entry) const
    {
        return QByteArrayView(m_texts.data() + m_at[entry], qsizetype(m_length[entry]));
    }
    QByteArrayView text(std::size_t row) const { return entryText(code(row)); }
    // How many cells hold the entry (entry 0's count is not kept).
    std::uint32_t uses(std::uint32_t entry) const { return m_uses[entry]; }

    // Gives the cell the text; false, with nothing changed, when the text is new and the
    // dictionary has no room for another entry even once packed.
    bool set(std::size_t row, QByteArrayView text);
    // Writes the entry's text anew: every cell that holds it reads the new text.
    void rewriteEntry(std::uint32_t entry, QByteArrayView text);
    // The column has this many rows: new rows are empty.
    void resizeRows(std::size_t rows);
    // Row row1 + i takes the cell of row row1 + order[i].
    void applyRowOrder(std::size_t row1, const std::vector<int> &order);
    // Writes the dictionary again with only the entries some cell holds.
    void pack();

    // The bytes it takes: the cells' numbers, the entries, their texts, the lookup.
    std::size_t bytes() const;
    // The bytes of the texts of the entries that no cell holds.
    std::size_t unusedBytes() const;
    // The bytes the column's texts would take in rows of texts: each text and its end.
    std::size_t bytesAsRows() const;

    // The dictionaries of the given cells of rows of texts (text/rowtexts.h), one for
    // each cell, nullptr for a cell whose texts take less room in the rows: the first
    // rows tell which cells are worth a look, then the rows are read side by side.
    static std::vector<std::unique_ptr<ColumnDictionary>>
    build(const char *arena, std::span<const std::uint32_t> rowAt, std::span<const int> cells);

private:
    // The entry with the text, 0 for none (the text not empty); the lookup is made on
    // the first call after a change of the entries.
    std::uint32_t find(QByteArrayView text) const;
    std::uint32_t add(QByteArrayView text);
    void setCode(std::size_t row, std::uint32_t entry)
    {
        if (m_wide)
            m_codes16[row] = std::uint16_t(entry);
        else
            m_codes8[row] = std::uint8_t(entry);
    }
    void widen();
    void rehash();

    std::size_t m_rows = 0;
    bool m_wide = false;
    std::vector<std::uint8_t> m_codes8;
    std::vector<std::uint16_t> m_codes16;
    std::vector<char> m_texts;
    std::vector<std::uint32_t> m_at;     // where each entry's text starts in m_texts
    std::vector<std::uint32_t> m_length; // and its length
    std::vector<std::uint32_t> m_uses;
    std::size_t m_rewritten = 0;                // bytes of texts that rewritten entries left
    mutable std::vector<std::uint32_t> m_slots; // the lookup: entry numbers by hash, 0 none;
                                                // empty until a lookup needs it
};

} // namespace tabulo
