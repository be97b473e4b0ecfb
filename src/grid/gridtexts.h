#pragma once

#include "text/rowtexts.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

// The texts of some rows and columns of a grid as they stood when they were kept, and
// as they stay whatever the grid does afterwards: a sort, a filter, a layout, another
// load, a changed cell. The texts themselves are not copied: the grid shares its
// arena of texts and writes to a copy of its own should it change a cell while the
// texts are kept (text/textarena.h). What is copied is one offset a kept row and the
// place of each kept column in the rows; a column kept as a dictionary
// (textdictionary.h) keeps its distinct texts and one number a kept row, in a byte
// while the column has at most 256 texts.
namespace tabulo {

class GridTexts final
{
public:
    GridTexts() = default;

    int rowCount() const { return int(m_rowAt.size()); }
    int columnCount() const { return int(m_cells.size()); }
    // The text of kept row row and kept column column, both from 0; empty outside.
    QByteArrayView utf8(int row, int column) const
    {
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
            return {};
        if (const KeptDictionary *kept = m_dictionaries[std::size_t(column)].get())
            return kept->text(std::size_t(row));
        const int cell = m_cells[std::size_t(column)];
        return cell < 0 ? QByteArrayView()
                        : text::rowText(m_arena.get(), m_rowAt[std::size_t(row)], cell);
    }

private:
    friend class GridModel;
    // The texts of a column kept as a dictionary, as they stood.
    struct KeptDictionary
    {
        std::vector<QByteArray> entries;
        std::vector<std::uint8_t> codes8; // one of the two holds a number a kept row
        std::vector<std::uint16_t> codes16;
        QByteArrayView text(std::size_t row) const
        {
            const std::size_t entry = codes16.empty() ? codes8[row] : codes16[row];
            return entries[entry];
        }
    };
    // For each kept column, its dictionary's texts, or nullptr for a column in the rows.
    std::vector<std::shared_ptr<const KeptDictionary>> m_dictionaries;
    std::shared_ptr<const char> m_arena;
    std::vector<std::uint32_t> m_rowAt;
    std::vector<int> m_cells;
};

} // namespace tabulo
