/*
 * Converts between cells and viewport pixels for painting, hit tests, scrolling and cursor
 * movement. Fixed rows and columns lie at the viewport's origin and never scroll; the others
 * follow them, shifted by the scroll bar values, which count pixels from the first scrolled row or
 * column. Column positions are summed anew on each call, while scrolled rows go through the
 * model's scrollRowTop and scrollRowAt. Searches and hit tests answer -1 for no result. Several
 * functions use m_model unchecked, so callers must have a model first.
 */
#include "gridview/gridview.h"

#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tabulo {

namespace {

constexpr int kBorderGrip = 3;   // pixels either side of a border that start a resize
constexpr int kLinearSteps = 32; // hidden rows stepped over one by one before a jump

} // namespace

// ---- geometry ----

int GridView::fixedRowsHeight() const
{
    int height = 0;
    // The fixed count may exceed the number of rows, so the smaller of the two ends the loop.
    const int fixed = std::min(m_model->FixedRowCount(), m_model->Rows());
    for (int r = 0; r < fixed; ++r)
        height += m_model->rowHeightPx(r);
    return height;
}

int GridView::fixedColsWidth() const
{
    int width = 0;
    const int fixed = std::min(m_model->FixedColCount(), m_model->Cols());
    for (int c = 0; c < fixed; ++c)
        width += m_model->colWidthPx(c);
    return width;
}

int GridView::bodyHeight() const
{
    // Without a model there are no headings to take off. A viewport lower than its headings gives
    // 0, not a negative height.
    return std::max(0, viewport()->height() - (m_model ? fixedRowsHeight() : 0));
}

int GridView::bodyWidth() const
{
    return std::max(0, viewport()->width() - (m_model ? fixedColsWidth() : 0));
}

// Fills one entry per column plus a last one for the right edge of the last column. A column of
// width 0 shares its left edge with the next.
void GridView::columnLefts(std::vector<int> &lefts) const
{
    const int cols = m_model->Cols();
    const int fixed = std::min(m_model->FixedColCount(), cols);
    lefts.resize(std::size_t(cols) + 1);
    int x = 0;
    for (int c = 0; c < fixed; ++c) {
        lefts[c] = x;
        x += m_model->colWidthPx(c);
    }
    // Taken off once, between the two loops, so that fixed columns stay put. With one fixed column
    // of 40, then 100 and 60, and a scroll value of 30, the entries are 0, 10, 110 and 170: the
    // first scrolled column begins underneath the fixed one.
    x -= horizontalScrollBar()->value();
    for (int c = fixed; c < cols; ++c) {
        lefts[c] = x;
        x += m_model->colWidthPx(c);
    }
    lefts[cols] = x;
}

int GridView::rowTop(int row) const
{
    const int fixed = m_model->FixedRowCount();
    if (row < fixed) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += m_model->rowHeightPx(r);
        return y;
    }
    // With headings 20 high, a row at scroll offset 500 and a scroll value of 480, the top is 40.
    // A row scrolled away gets a top above the body, possibly negative.
    return int(fixedRowsHeight() + m_model->scrollRowTop(row) - verticalScrollBar()->value());
}

QRect GridView::cellRect(int row, int col) const
{
    // The result is empty for a missing model, an index out of range or a row or column without
    // size. It is not clipped: a scrolled cell may lie under the headings or outside the viewport.
    if (!m_model || row < 0 || col < 0 || row >= m_model->Rows() || col >= m_model->Cols())
        return {};
    const int height = m_model->rowHeightPx(row);
    const int width = m_model->colWidthPx(col);
    if (height <= 0 || width <= 0)
        return {};
    std::vector<int> lefts;
    columnLefts(lefts);
    return QRect(lefts[col], rowTop(row), width, height);
}

QPoint GridView::cellCenter(int row, int col) const
{
    return cellRect(row, col).center();
}

// Here y counts from the top of the first scrolled row in the unscrolled content, not from the
// viewport's top.
int GridView::rowAtBodyOffset(qint64 y) const
{
    if (y < 0)
        return -1;
    const int row = m_model->scrollRowAt(y);
    if (row < m_model->FixedRowCount() || row >= m_model->Rows())
        return -1;
    return row;
}

int GridView::rowAt(int y) const
{
    if (!m_model || y < 0 || y >= viewport()->height())
        return -1;
    const int fixed = std::min(m_model->FixedRowCount(), m_model->Rows());
    int top = 0;
    for (int r = 0; r < fixed; ++r) {
        const int h = m_model->rowHeightPx(r);
        // A row of height 0 can't match here, since y is already at or below its top.
        if (y < top + h)
            return r;
        top += h;
    }
    // Swaps the height of the headings for the scroll value: y 50 with headings of 20 and a scroll
    // value of 480 is body offset 510.
    return rowAtBodyOffset(qint64(y) - top + verticalScrollBar()->value());
}

int GridView::colAt(int x) const
{
    if (!m_model || x < 0 || x >= viewport()->width())
        return -1;
    std::vector<int> lefts;
    columnLefts(lefts);
    const int cols = m_model->Cols();
    const int fixed = std::min(m_model->FixedColCount(), cols);
    const int fixedWidth = fixed > 0 ? lefts[0] + fixedColsWidth() : 0;
    // Over the fixed width just the fixed columns are searched, because scrolled columns can have
    // left edges there too, hidden beneath them.
    const int first = x < fixedWidth ? 0 : fixed;
    const int last = x < fixedWidth ? fixed : cols;
    for (int c = first; c < last; ++c) {
        const int w = m_model->colWidthPx(c);
        if (w > 0 && x >= lefts[c] && x < lefts[c] + w)
            return c;
    }
    return -1;
}

void GridView::ensureCellVisible(int row, int col)
{
    if (!m_model)
        return;
    // Fixed rows are in place at any scroll value and hidden rows can't be shown, so neither
    // scrolls the view.
    if (row >= m_model->FixedRowCount() && row < m_model->Rows() && m_model->rowHeightPx(row) > 0) {
        const qint64 top = m_model->scrollRowTop(row);
        const qint64 bottom = top + m_model->rowHeightPx(row);
        QScrollBar *v = verticalScrollBar();
        qint64 value = v->value();
        if (bottom > value + bodyHeight())
            value = bottom - bodyHeight();
        // The top is tested after the bottom so that it wins for a row taller than the body. With
        // a body of 100 and a row from 300 to 450, the bottom asks for 350 and the top brings it
        // back to 300.
        if (top < value)
            value = top;
        v->setValue(int(std::clamp<qint64>(value, 0, v->maximum())));
    }
    if (col >= m_model->FixedColCount() && col < m_model->Cols() && m_model->colWidthPx(col) > 0) {
        qint64 left = 0;
        for (int c = m_model->FixedColCount(); c < col; ++c)
            left += m_model->colWidthPx(c);
        const qint64 right = left + m_model->colWidthPx(col);
        QScrollBar *h = horizontalScrollBar();
        qint64 value = h->value();
        if (right > value + bodyWidth())
            value = right - bodyWidth();
        if (left < value)
            value = left;
        h->setValue(int(std::clamp<qint64>(value, 0, h->maximum())));
    }
}

// ---- visible rows and columns ----

int GridView::nextVisibleRow(int row) const
{
    const int rows = m_model->Rows();
    // Fixed rows are never returned: a start above them is moved to the first scrolled row.
    int r = std::max(row + 1, m_model->FixedRowCount());
    for (int step = 0; r < rows && step < kLinearSteps; ++r, ++step) {
        if (!m_model->RowHidden(r))
            return r;
    }
    if (r >= rows)
        return -1;
    // A long run of hidden rows: the first visible row after it starts where the run
    // starts.
    const int jump = rowAtBodyOffset(m_model->scrollRowTop(r));
    // The jump counts if it lands on a shown row at or after r; otherwise the search goes on row
    // by row from r.
    if (jump >= r && !m_model->RowHidden(jump))
        return jump;
    for (; r < rows; ++r) {
        if (!m_model->RowHidden(r))
            return r;
    }
    return -1;
}

int GridView::previousVisibleRow(int row) const
{
    const int fixed = m_model->FixedRowCount();
    // Rows() is a valid argument and starts the search at the last row, as lastVisibleRow needs.
    int r = std::min(row - 1, m_model->Rows() - 1);
    for (int step = 0; r >= fixed && step < kLinearSteps; --r, ++step) {
        if (!m_model->RowHidden(r))
            return r;
    }
    if (r < fixed)
        return -1;
    // Rows r + 1 and on are already ruled out. The pixel just above them belongs to the last row
    // with a height before the hidden run: if the run ends at offset 900, offset 899 finds that
    // row. An offset of 0 means that nothing above has a height.
    const qint64 top = m_model->scrollRowTop(r + 1);
    if (top <= 0)
        return -1;
    const int jump = rowAtBodyOffset(top - 1);
    if (jump >= fixed && jump <= r && !m_model->RowHidden(jump))
        return jump;
    for (; r >= fixed; --r) {
        if (!m_model->RowHidden(r))
            return r;
    }
    return -1;
}

int GridView::nextVisibleCol(int col) const
{
    for (int c = std::max(col + 1, m_model->FixedColCount()); c < m_model->Cols(); ++c) {
        if (!m_model->ColHidden(c))
            return c;
    }
    return -1;
}

// Unlike nextVisibleCol this can return a fixed column, which columnBorderAt needs to compare
// neighbouring headings.
int GridView::nextShownCol(int col) const
{
    for (int c = col + 1; c < m_model->Cols(); ++c) {
        if (!m_model->ColHidden(c))
            return c;
    }
    return -1;
}

int GridView::previousVisibleCol(int col) const
{
    for (int c = std::min(col - 1, m_model->Cols() - 1); c >= m_model->FixedColCount(); --c) {
        if (!m_model->ColHidden(c))
            return c;
    }
    return -1;
}

int GridView::firstVisibleRow() const
{
    return nextVisibleRow(m_model->FixedRowCount() - 1);
}
int GridView::lastVisibleRow() const
{
    return previousVisibleRow(m_model->Rows());
}
int GridView::firstVisibleCol() const
{
    return nextVisibleCol(m_model->FixedColCount() - 1);
}
int GridView::lastVisibleCol() const
{
    return previousVisibleCol(m_model->Cols());
}

// ---- hit tests for resizing and dropping ----

int GridView::columnBorderAt(const QPoint &pos) const
{
    if (pos.y() < 0 || pos.y() >= fixedRowsHeight())
        return -1;
    std::vector<int> lefts;
    columnLefts(lefts);
    const int fixed = std::min(m_model->FixedColCount(), m_model->Cols());
    const int fixedWidth = fixedColsWidth();
    int found = -1;
    for (int c = 0; c < m_model->Cols(); ++c) {
        if (m_model->ColHidden(c))
            continue;
        // One past the column's last pixel, so the grip reaches into the next column as well.
        const int right = lefts[c] + m_model->colWidthPx(c);
        if (c >= fixed && right < fixedWidth)
            continue; // scrolled under the fixed columns
        // The search goes on after a match, so the rightmost border in reach wins: with borders at
        // 100 and 102, a pointer at 101 takes the second.
        if (std::abs(pos.x() - right) <= kBorderGrip)
            found = c;
    }
    if (found < 0)
        return -1;
    // Inside a merged heading there is no border to grab.
    const int row = rowAt(pos.y());
    const int next = nextShownCol(found);
    // Fixed and scrolled columns are painted as separate areas and never merge with each other, so
    // both must be on the same side. Empty headings don't merge either.
    if (row >= 0 && next >= 0 && (found < fixed) == (next < fixed) && m_model->MergeHeaderCells() &&
        m_model->MergeRowCells(row)) {
        const QByteArrayView text = m_model->textUtf8(row, found);
        if (!text.isEmpty() && m_model->textUtf8(row, next) == text)
            return -1;
    }
    return found;
}

int GridView::rowBorderAt(const QPoint &pos) const
{
    if (pos.x() < 0 || pos.x() >= fixedColsWidth())
        return -1;
    // The row above the pointer or the row below it may own the nearest border.
    for (int dy : {-kBorderGrip, 0, kBorderGrip}) {
        // With a border at 100 and the pointer at 102, the first probe at 99 finds the row that
        // ends there. Probing at 102 alone would find the row below, whose own bottom may be far
        // away.
        const int row = rowAt(pos.y() + dy);
        if (row < 0)
            continue;
        const int bottom = rowTop(row) + m_model->rowHeightPx(row);
        if (std::abs(pos.y() - bottom) <= kBorderGrip &&
            (row < m_model->FixedRowCount() || bottom > fixedRowsHeight()))
            return row;
    }
    return -1;
}

// Gives the column in front of which a drop would land, or the column count for a drop after the
// last.
int GridView::dropBoundaryAt(int x) const
{
    std::vector<int> lefts;
    columnLefts(lefts);
    const int cols = m_model->Cols();
    const int fixed = m_model->FixedColCount();
    for (int c = fixed; c < cols; ++c) {
        if (m_model->ColHidden(c))
            continue;
        // The middle of a column divides the two sides: for a left edge of 100 and a width of 80,
        // x 139 drops before the column and x 140 after it.
        if (x < lefts[c] + m_model->colWidthPx(c) / 2)
            return c;
    }
    return cols;
}
} // namespace tabulo
