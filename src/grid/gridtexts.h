#pragma once

#include "text/rowtexts.h"

#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

// The texts of some rows and columns of a grid as they stood when they were kept, and
// as they stay whatever the grid does afterwards: a sort, a filter, a layout, another
// load, a changed cell. The texts themselves are not copied: the grid shares its
// arena of texts and writes to a copy of its own should it change a cell while the
// texts are kept (text/textarena.h). What is copied is one offset a kept row and the
// place of each kept column in the rows.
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
        const int cell = m_cells[std::size_t(column)];
        return cell < 0 ? QByteArrayView()
                        : rowText(m_arena.get(), m_rowAt[std::size_t(row)], cell);
    }

private:
    friend class GridModel;
    std::shared_ptr<const char> m_arena;
    std::vector<std::uint32_t> m_rowAt;
    std::vector<int> m_cells;
};

} // namespace tabulo
