#include "gridmodel.h"

#include <algorithm>

namespace tabulo {

// ---------------------------------------------------------------- cursor and selection

bool GridModel::setCursor(int row, int col)
{
    if (!validCell(row, col))
        return false;
    if (row == m_cursorRow && col == m_cursorCol)
        return true;
    if (m_cursorChange) {
        bool cancel = false;
        m_cursorChange(m_cursorRow, m_cursorCol, row, col, &cancel);
        if (cancel)
            return false;
    }
    m_cursorRow = row;
    m_cursorCol = col;
    // The view repaints the cells the cursor left and reached on cursorMoved; nothing
    // else shows the cursor.
    ++m_version;
    Q_EMIT cursorMoved(row, col);
    return true;
}

void GridModel::SelectRange(int row1, int col1, int row2, int col2)
{
    // Corners may come in any order: (5, 3) to (2, 4) becomes rows 2 to 5, columns 3 to 4.
    m_selection = CellRange{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                            std::max(col1, col2)};
    setCursor(row1, col1);
    // Needed even after setCursor, which returns before its own touch when the cursor stays put.
    touch();
}

void GridModel::setSelectionOnly(const CellRange &range)
{
    const auto single = [](const CellRange &r) { return r.row1 == r.row2 && r.col1 == r.col2; };
    const bool wasSingle = single(m_selection);
    m_selection = CellRange{std::min(range.row1, range.row2), std::min(range.col1, range.col2),
                            std::max(range.row1, range.row2), std::max(range.col1, range.col2)};
    // A selection of one cell shows no wash: from one such to another nothing is painted.
    if (wasSingle && single(m_selection))
        ++m_version;
    else
        touch();
}

void GridModel::setMouseCell(int row, int col)
{
    m_mouseRow = row;
    m_mouseCol = col;
}

QString GridModel::SelectionText() const
{
    return SelectionText([](QByteArray &out, QByteArrayView text) { out.append(text); });
}

QString GridModel::SelectionText(const CellTextWriter &writeCell) const
{
    // The cells the user can see: hidden rows and columns are left out.
    const int r1 = std::max(m_selection.row1, 0), r2 = std::min(m_selection.row2, m_rows - 1);
    const int c1 = std::max(m_selection.col1, 0), c2 = std::min(m_selection.col2, m_cols - 1);
    QByteArray out;
    bool firstRow = true;
    for (int r = r1; r <= r2; ++r) {
        if (RowHidden(r))
            continue;
        if (!firstRow)
            out.append('\r');
        firstRow = false;
        bool firstCol = true;
        for (int c = c1; c <= c2; ++c) {
            if (ColHidden(c))
                continue;
            // With column 2 of 1 to 3 hidden, one tab separates the two cells left.
            if (!firstCol)
                out.append('\t');
            firstCol = false;
            writeCell(out, textUtf8(r, c));
        }
    }
    return QString::fromUtf8(out);
}

} // namespace tabulo
