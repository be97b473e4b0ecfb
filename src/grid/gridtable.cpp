/*
 * Maps table coordinates to grid coordinates and back, and reads texts, headings and selection
 * through that mapping. Queries that need the mapping pass through refresh(), which rebuilds the
 * mutable index only after setShape() or when the grid's shape version has moved. Columns are
 * indexed one by one, while rows have only a running count per block, so row lookups scan inside
 * one block. Texts are fetched from the grid on each call, so a changed cell text needs no
 * rebuild.
 */
#include "grid/gridtable.h"

#include "grid/gridmodel.h"
#include "text/values.h"

#include <QStringList>

#include <algorithm>

namespace tabulo {

namespace {

constexpr int kBlock = 1024; // rows a block

} // namespace

GridTable::GridTable(const GridModel &grid) : m_grid(grid) {}

void GridTable::setShape(Shape shape)
{
    m_shape = std::move(shape);
    // The column index depends on firstColumn, which the grid's shape version doesn't cover, so
    // the next query must rebuild.
    m_built = false;
}

void GridTable::refresh() const
{
    // The version alone can't tell a fresh table from a built one, since m_version starts at 0, a
    // value the grid may report too.
    if (m_built && m_version == m_grid.shapeVersion())
        return;
    m_built = true;
    m_version = m_grid.shapeVersion();
    const int cols = m_grid.Cols();
    m_cols.clear();
    // Columns that are hidden or lie before firstColumn keep this -1, which tableCol() returns as
    // it is.
    m_tableColOf.assign(std::size_t(std::max(cols, 0)), -1);
    for (int c = std::max(m_shape.firstColumn, 0); c < cols; ++c) {
        if (m_grid.ColHidden(c))
            continue;
        m_tableColOf[std::size_t(c)] = int(m_cols.size());
        m_cols.push_back(c);
    }
    const int first = m_grid.FixedRowCount();
    const int rows = m_grid.Rows();
    m_shownBefore.clear();
    m_rows = 0;
    for (int r = first; r < rows; ++r) {
        // Pushed before the block's first row is counted, so an entry leaves out its own block.
        // With 24 of the first 1024 data rows hidden, the entries begin 0, 1000.
        if ((r - first) % kBlock == 0)
            m_shownBefore.push_back(m_rows);
        m_rows += m_grid.RowHidden(r) ? 0 : 1;
    }
}

int GridTable::rowCount() const
{
    refresh();
    return m_rows;
}

int GridTable::columnCount() const
{
    refresh();
    return int(m_cols.size());
}

int GridTable::gridRow(int row) const
{
    refresh();
    if (row < 0 || row >= m_rows)
        return -1;
    // The last block with fewer shown rows before it than the row, then its rows.
    const auto after = std::upper_bound(m_shownBefore.begin(), m_shownBefore.end(), row);
    // The first entry is 0 and row is at least 0, so block can't be negative. With entries 0,
    // 1000, 1000, row 1000 gives block 2: block 1 is wholly hidden and is skipped.
    const int block = int(after - m_shownBefore.begin()) - 1;
    int shown = m_shownBefore[std::size_t(block)];
    const int end = m_grid.Rows();
    for (int r = m_grid.FixedRowCount() + block * kBlock; r < end; ++r) {
        if (m_grid.RowHidden(r))
            continue;
        if (shown == row)
            return r;
        ++shown;
    }
    return -1;
}

int GridTable::gridCol(int col) const
{
    refresh();
    return col >= 0 && col < int(m_cols.size()) ? m_cols[std::size_t(col)] : -1;
}

int GridTable::tableRow(int gridRow) const
{
    refresh();
    const int first = m_grid.FixedRowCount();
    if (gridRow < first || gridRow >= m_grid.Rows() || m_grid.RowHidden(gridRow))
        return -1;
    // Blocks count from the first data row, hidden rows included. With one fixed row, grid row
    // 2100 is in block 2, and the scan starts at grid row 2049.
    const int block = (gridRow - first) / kBlock;
    int shown = m_shownBefore[std::size_t(block)];
    for (int r = first + block * kBlock; r < gridRow; ++r)
        shown += m_grid.RowHidden(r) ? 0 : 1;
    return shown;
}

int GridTable::tableCol(int gridCol) const
{
    refresh();
    if (gridCol < 0 || gridCol >= int(m_tableColOf.size()))
        return -1;
    return m_tableColOf[std::size_t(gridCol)];
}

QString GridTable::shownText(const GridModel &grid, int row, int col)
{
    QString stored = grid.TextMatrix(row, col);
    // Fixed rows hold headings, so their texts stay as stored even in a numeric or date column.
    if (row < grid.FixedRowCount() || stored.isEmpty())
        return stored;
    const int type = grid.ColDataType(col);
    if (type != text::DataType::Numeric && type != text::DataType::Date)
        return stored;
    const QString format = grid.ColumnFormat(col);
    return format.isEmpty() ? stored : text::displayText(stored, type, format);
}

QString GridTable::cellText(int row, int col) const
{
    const int r = gridRow(row);
    const int c = gridCol(col);
    return r < 0 || c < 0 ? QString() : shownText(m_grid, r, c).trimmed();
}

QString GridTable::columnHeading(int col) const
{
    const int c = gridCol(col);
    // Negative when the grid has no fixed rows; the heading is then empty.
    const int heading = m_grid.FixedRowCount() - 1;
    return c < 0 || heading < 0 ? QString() : m_grid.TextMatrix(heading, c).trimmed();
}

QString GridTable::rowHeading(int row) const
{
    const int r = gridRow(row);
    if (r < 0)
        return {};
    QStringList parts;
    // Headings follow the order given in the shape, and their columns may lie before firstColumn.
    for (const int c : m_shape.rowHeadings) {
        if (m_grid.ColHidden(c))
            continue;
        const QString text = m_grid.TextMatrix(r, c).trimmed();
        if (!text.isEmpty())
            parts << text;
    }
    return parts.join(QStringLiteral(", "));
}

QString GridTable::caption() const
{
    QStringList parts;
    for (int r = 0; r < m_grid.FixedRowCount() - 1; ++r) {
        if (m_grid.RowHidden(r))
            continue;
        // Runs over all grid columns, not just those from firstColumn on.
        for (int c = 0; c < m_grid.Cols(); ++c) {
            if (m_grid.ColHidden(c))
                continue;
            const QString text = m_grid.TextMatrix(r, c).trimmed();
            if (!text.isEmpty() && !parts.contains(text))
                parts << text;
        }
    }
    return parts.join(QStringLiteral(", "));
}

bool GridTable::isSelected(int row, int col) const
{
    const int r = gridRow(row);
    const int c = gridCol(col);
    if (r < 0 || c < 0)
        return false;
    // A rule that is set replaces the range test entirely, and it gets grid coordinates, not table
    // ones.
    if (m_selected)
        return m_selected(r, c);
    const CellRange range = m_grid.ReadSelection();
    return r >= range.row1 && r <= range.row2 && c >= range.col1 && c <= range.col2;
}

std::pair<int, int> GridTable::cursorCell() const
{
    const int row = tableRow(m_grid.CursorRow());
    const int col = tableCol(m_grid.CursorCol());
    if (row < 0 || col < 0)
        return {-1, -1};
    return {row, col};
}

} // namespace tabulo
