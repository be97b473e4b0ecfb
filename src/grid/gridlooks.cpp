/*
 * Gives cells their colours, boldness, alignment and font size through a table of distinct looks,
 * to which each cell holds only a 16-bit index. The indexes are stored by column and only as far
 * down as needed; a cell without one has look 0, the default. The look setters pass through
 * changeLooks(), which copies a cell's look, alters the copy, finds or adds it with internLook()
 * and stores the new index. Table entries are not edited in place, since many cells may share one.
 */
#include "gridmodel.h"

#include <algorithm>

namespace tabulo {

// ---------------------------------------------------------------- looks

std::uint16_t GridModel::lookIndex(int row, int col) const
{
    if (!validCell(row, col) || std::size_t(col) >= m_looks.size())
        return 0;
    const std::vector<std::uint16_t> &column = m_looks[std::size_t(col)];
    return std::size_t(row) < column.size() ? column[std::size_t(row)] : 0;
}

void GridModel::setLookIndex(int row, int col, std::uint16_t index)
{
    // Callers must clamp row and column to the grid first, as changeLooks() does, for neither is
    // checked here. Index 0 needs no storage where none exists, because lookIndex() reads a
    // missing entry as 0.
    if (std::size_t(col) >= m_looks.size()) {
        if (index == 0)
            return;
        m_looks.resize(std::size_t(col) + 1);
    }
    std::vector<std::uint16_t> &column = m_looks[std::size_t(col)];
    if (std::size_t(row) >= column.size()) {
        if (index == 0)
            return;
        // Twice as far down at least, so that looks given row after row down a column
        // grow it a few times only; never past the last row.
        const std::size_t grown = std::max(std::size_t(row) + 1, 2 * column.size() + 16);
        // In a grid of 1000 rows a first look at row 5 makes 16 entries, and one at row 16 then
        // makes 48.
        column.resize(std::min(grown, std::size_t(m_rows)), 0);
    }
    column[std::size_t(row)] = index;
}

// Finds an equal look by a linear search or appends it, so the table holds no duplicates. Its size
// stops at 65535 entries, which keeps each index within 16 bits.
std::uint16_t GridModel::internLook(const CellLook &look)
{
    for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
        if (m_lookTable[i] == look)
            return std::uint16_t(i);
    }
    if (m_lookTable.size() >= 0xFFFF) {
        // Drop the looks no cell uses any more and renumber the rest.
        std::vector<int> remap(m_lookTable.size(), -1);
        // The default look stays at 0 even if no stored index names it, because cells without an
        // entry rely on it.
        remap[0] = 0;
        std::vector<CellLook> kept{m_lookTable[0]};
        for (std::vector<std::uint16_t> &column : m_looks) {
            for (std::uint16_t &index : column) {
                // New numbers go out in order of first use: a column holding 5, 3, 5 becomes 1, 2,
                // 1.
                if (remap[index] < 0) {
                    remap[index] = int(kept.size());
                    kept.push_back(m_lookTable[index]);
                }
                index = std::uint16_t(remap[index]);
            }
        }
        m_lookTable.swap(kept);
        for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
            if (m_lookTable[i] == look)
                return std::uint16_t(i);
        }
        // With every look still in use there is no room for another, and the cell falls back to
        // the default look.
        if (m_lookTable.size() >= 0xFFFF)
            return 0;
    }
    m_lookTable.push_back(look);
    return std::uint16_t(m_lookTable.size() - 1);
}

const CellLook &GridModel::look(int row, int col) const
{
    return m_lookTable[lookIndex(row, col)];
}

// Applies change to a copy of each look in the block. The corners may come in either order and may
// lie outside the grid: rows 5 to 2 become 2 to 5, and cells beyond the edges are ignored.
template <typename F> void GridModel::changeLooks(int row1, int col1, int row2, int col2, F change)
{
    if (row1 > row2)
        std::swap(row1, row2);
    if (col1 > col2)
        std::swap(col1, col2);
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, m_rows - 1);
    col2 = std::min(col2, m_cols - 1);
    if (row1 > row2 || col1 > col2)
        return;
    // A single cell is announced by cellLookChanged() alone, so that a listener need not treat the
    // whole grid as changed.
    if (row1 == row2 && col1 == col2) {
        CellLook look = m_lookTable[lookIndex(row1, col1)];
        change(look);
        setLookIndex(row1, col1, internLook(look));
        touchCellLook(row1, col1);
        return;
    }
    // Indexed by old look, with -1 for one not yet met. A block of 1000 cells sharing one look
    // then needs one table search instead of 1000.
    std::vector<int> mapped(m_lookTable.size(), -1);
    for (int r = row1; r <= row2; ++r) {
        for (int c = col1; c <= col2; ++c) {
            const std::uint16_t old = lookIndex(r, c);
            if (old >= mapped.size())
                mapped.resize(m_lookTable.size(), -1);
            if (mapped[old] < 0) {
                CellLook look = m_lookTable[old];
                change(look);
                mapped[old] = internLook(look);
                if (m_lookTable.size() > mapped.size())
                    mapped.resize(m_lookTable.size(), -1);
            }
            setLookIndex(r, c, std::uint16_t(mapped[old]));
        }
    }
    touch();
}

void GridModel::setBackColour(int row1, int col1, int row2, int col2, int colour)
{
    changeLooks(row1, col1, row2, col2, [colour](CellLook &l) { l.backColour = colour; });
}

void GridModel::setForeColour(int row1, int col1, int row2, int col2, int colour)
{
    changeLooks(row1, col1, row2, col2, [colour](CellLook &l) { l.foreColour = colour; });
}

void GridModel::setBold(int row1, int col1, int row2, int col2, bool bold)
{
    changeLooks(row1, col1, row2, col2, [bold](CellLook &l) { l.bold = bold; });
}

void GridModel::setAlignment(int row1, int col1, int row2, int col2, Alignment alignment)
{
    changeLooks(row1, col1, row2, col2, [alignment](CellLook &l) { l.alignment = alignment; });
}

double GridModel::fontSize(int row, int col) const
{
    const float size = look(row, col).fontSize;
    return size > 0.f ? double(size) : m_font.pointSizeF();
}

void GridModel::setFontSize(int row1, int col1, int row2, int col2, double points)
{
    // The floor of 1 point keeps a set size from reading as 0, which fontSize() takes to mean the
    // grid's own font.
    const auto size = float(std::max(points, 1.0));
    changeLooks(row1, col1, row2, col2, [size](CellLook &l) { l.fontSize = size; });
}

QVariant GridModel::Cell(CellProperty property, int row, int col) const
{
    switch (property) {
    case CellProperty::Text:
        return TextMatrix(row, col);
    case CellProperty::Alignment:
        return int(alignment(row, col));
    case CellProperty::BackColour:
        return backColour(row, col);
    case CellProperty::ForeColour:
        return foreColour(row, col);
    case CellProperty::FontSize:
        return fontSize(row, col);
    case CellProperty::Bold:
        return bold(row, col);
    }
    return {};
}

// Answers for the first corner as given, not for the block's top left cell.
QVariant GridModel::Cell(CellProperty property, int row1, int col1, int, int) const
{
    return Cell(property, row1, col1);
}

void GridModel::setCell(CellProperty property, int row, int col, const QVariant &value)
{
    setCell(property, row, col, row, col, value);
}

void GridModel::setCell(CellProperty property, int row1, int col1, int row2, int col2,
                        const QVariant &value)
{
    switch (property) {
    case CellProperty::Text: {
        const QByteArray utf8 = value.toString().toUtf8();
        for (int r = std::max(0, std::min(row1, row2));
             r <= std::min(std::max(row1, row2), m_rows - 1); ++r) {
            for (int c = std::max(0, std::min(col1, col2));
                 c <= std::min(std::max(col1, col2), m_cols - 1); ++c)
                setTextUtf8(r, c, utf8);
        }
        break;
    }
    case CellProperty::Alignment:
        setAlignment(row1, col1, row2, col2, Alignment(value.toInt()));
        break;
    case CellProperty::BackColour:
        setBackColour(row1, col1, row2, col2, value.toInt());
        break;
    case CellProperty::ForeColour:
        setForeColour(row1, col1, row2, col2, value.toInt());
        break;
    case CellProperty::FontSize:
        setFontSize(row1, col1, row2, col2, value.toDouble());
        break;
    case CellProperty::Bold:
        setBold(row1, col1, row2, col2, value.toBool());
        break;
    }
}

// ---------------------------------------------------------------- back colours

void GridModel::replaceBackColours(std::initializer_list<int> from, int to)
{
    if (!hasLooks())
        return;
    // Each look with one of the colours maps to its twin with the new colour; the cells
    // then change by index alone.
    std::vector<int> mapped(m_lookTable.size(), -1);
    bool any = false;
    // The twins are appended to the table being walked. They already have the new colour, so the
    // test below passes over them and the loop ends.
    for (std::size_t i = 0; i < m_lookTable.size(); ++i) {
        const int back = m_lookTable[i].backColour;
        if (back != to && std::find(from.begin(), from.end(), back) != from.end()) {
            CellLook look = m_lookTable[i];
            look.backColour = to;
            mapped[i] = internLook(look);
            any = true;
        }
    }
    if (!any)
        return;
    // Covers the appended twins too, so that a cell already using one finds -1 and keeps its look.
    mapped.resize(m_lookTable.size(), -1);
    const std::size_t fixedRows = std::size_t(FixedRowCount());
    const std::size_t cols = std::min(m_looks.size(), std::size_t(m_cols));
    // Fixed rows and columns keep their colours.
    for (std::size_t c = std::size_t(std::min(m_fixedCols, m_cols)); c < cols; ++c) {
        std::vector<std::uint16_t> &column = m_looks[c];
        for (std::size_t r = fixedRows; r < column.size(); ++r) {
            if (mapped[column[r]] >= 0)
                column[r] = std::uint16_t(mapped[column[r]]);
        }
    }
    touch();
}

} // namespace tabulo
