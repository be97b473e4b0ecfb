/*
 * Records that the grid has changed and turns row heights and column widths from twips into
 * pixels. Changes raise version counters and, while drawing is enabled, signals. The tops of the
 * scrolling rows are kept as running sums, which touchGeometry() marks stale and the next query
 * rebuilds.
 */
#include "gridmodel.h"

#include <algorithm>
#include <cmath>

namespace tabulo {

// ---------------------------------------------------------------- geometry

void GridModel::touch()
{
    ++m_version;
    // Later changes only count up the version until the flag is cleared, as
    // setDrawingEnabled(true) does.
    if (m_drawingEnabled && !m_changeSignalled) {
        m_changeSignalled = true;
        Q_EMIT changed();
    }
}

void GridModel::touchGeometry()
{
    m_geometryDirty = true;
    ++m_shapeVersion;
    touch();
}

void GridModel::touchCellLook(int row, int col)
{
    ++m_version;
    if (m_drawingEnabled)
        Q_EMIT cellLookChanged(row, col);
}

void GridModel::touchColumns()
{
    ++m_shapeVersion;
    touch();
}

int GridModel::rowHeightPx(int row) const
{
    if (row < 0 || row >= m_rows || (m_rowFlags[row] & RowInfo::Hidden))
        return 0;
    // 255 twips at 15 a pixel give 17; a shown row never falls below one pixel.
    return std::max(1, int(std::lround(rowheight(row) / m_twipsPerPixel)));
}

int GridModel::colWidthPx(int col) const
{
    if (col < 0 || col >= m_cols || m_colInfo[col].hidden)
        return 0;
    return int(std::lround(ColWidth(col) / m_twipsPerPixel));
}

void GridModel::rebuildGeometry() const
{
    const int fixed = FixedRowCount();
    const std::size_t n = std::size_t(m_rows - fixed);
    m_rowTops.resize(n + 1);
    m_rowTops[0] = 0;
    for (std::size_t i = 0; i < n; ++i)
        m_rowTops[i + 1] = m_rowTops[i] + rowHeightPx(fixed + int(i));
    m_geometryDirty = false;
}

qint64 GridModel::scrollRowTop(int row) const
{
    if (m_geometryDirty)
        rebuildGeometry();
    const int index = row - FixedRowCount();
    if (index < 0)
        return 0;
    return m_rowTops[std::min(std::size_t(index), m_rowTops.size() - 1)];
}

int GridModel::scrollRowAt(qint64 y) const
{
    if (m_geometryDirty)
        rebuildGeometry();
    if (y < 0 || y >= m_rowTops.back())
        return -1;
    // With tops 0, 17, 17, 34 and y = 17 the bound is the entry 34, so the hidden row of no height
    // is passed over.
    const auto it = std::upper_bound(m_rowTops.begin(), m_rowTops.end(), y);
    return FixedRowCount() + int(it - m_rowTops.begin()) - 1;
}

qint64 GridModel::scrollRowsHeight() const
{
    if (m_geometryDirty)
        rebuildGeometry();
    return m_rowTops.back();
}

} // namespace tabulo
