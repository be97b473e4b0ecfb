/*
 * Shows a GridModel in a scrollable viewport and turns mouse and keyboard input into changes on
 * that model. The model holds the cells, sizes, cursor and selection; this side keeps only scroll,
 * drag and paint state, and model signals bring changes back as scroll bar updates and repaints.
 * Vertical positions come from the model's row offsets, horizontal ones from summed column widths,
 * and hit testing and painting share both. Scroll bar ranges have to be refreshed before a cell is
 * scrolled into view, since the target is clamped to them. A paint works out column edges and the
 * rows in view once, then draws body, row headings, column headings and corner separately.
 */
#include "grid/gridview.h"

#include "grid/colournumbers.h"
#include "grid/values.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tabulo {

namespace {

constexpr int kBorderGrip = 3;   // pixels either side of a border that start a resize
constexpr int kEdgeScroll = 12;  // pixels from an edge where a column drag scrolls
constexpr int kTextMargin = 2;   // pixels between a cell's edge and its text
constexpr int kLinearSteps = 32; // hidden rows stepped over one by one before a jump

const QColor kCellBack(255, 255, 255);
const QColor kCellText(0, 0, 0);
const QColor kCellLine(192, 192, 192);

unsigned codeOf(QChar ch)
{
    return ch.unicode();
}
// Bytes of multi-byte UTF-8 characters come out as 128 to 255 whether char is signed or not, so
// layoutPrintable rejects them as above 126.
unsigned codeOf(char ch)
{
    return static_cast<unsigned char>(ch);
}

// Puts two opposite corners into top-left, bottom-right order; both ends are inclusive. Corners
// (5,3) and (2,7) give rows 2 to 5 and columns 3 to 7.
CellRange normalised(int row1, int col1, int row2, int col2)
{
    return CellRange{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                     std::max(col1, col2)};
}

} // namespace

// A null model is accepted: nothing is connected, and the event handlers test for it before they
// use the model.
GridView::GridView(GridModel *model, QWidget *parent) : QAbstractScrollArea(parent), m_model(model)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves would arrive only while a button is held, and neither the mouse cell
    // nor the resize pointer could follow a hovering mouse.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover every pixel
    // itself, including the space beyond the last row and column.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!m_model)
        return;
    connect(m_model, &GridModel::changed, this, &GridView::onModelChanged);
    // An explicit refresh paints at once with repaint(), where other reactions queue an update().
    // It also does not look at DrawingEnabled.
    connect(m_model, &GridModel::refreshRequested, this, [this] {
        updateScrollBars();
        viewport()->repaint();
    });
    connect(m_model, &GridModel::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(m_model, &GridModel::raiseRequested, this, [this] { raise(); });
    connect(m_model, &GridModel::scrollRequested, this, &GridView::onScrollRequested);
    connect(m_model, &GridModel::cursorMoved, this, &GridView::onCursorMoved);
    // The scale is set before the scroll bars, because their single step is computed from twips
    // per pixel.
    syncTwipsPerPixel();
    updateScrollBars();
}

GridView::~GridView() = default;

// ---- model reactions ----

void GridView::onModelChanged()
{
    // While drawing is off the signal is dropped, and a pending scroll stays pending until a
    // change arrives with drawing on.
    if (!m_model || !m_model->DrawingEnabled())
        return;
    // The ranges come first: ensureCellVisible clamps to the bar's maximum, and a stale maximum
    // would stop short of rows that have just been added.
    updateScrollBars();
    if (m_pendingScroll) {
        m_pendingScroll = false;
        ensureCellVisible(m_pendingRow, m_pendingCol);
    }
    viewport()->update();
}

// A row or column of -1 leaves that axis where it is, because ensureCellVisible checks the two
// separately.
void GridView::onScrollRequested(int row, int col)
{
    if (!m_model)
        return;
    if (!m_model->DrawingEnabled()) {
        // Geometry may be rebuilt many times during bulk work; scroll once drawing
        // is on again.
        m_pendingScroll = true;
        // One request is remembered, so a later one made while drawing is off replaces it.
        m_pendingRow = row;
        m_pendingCol = col;
        return;
    }
    updateScrollBars();
    ensureCellVisible(row, col);
}

// While m_keepRowsInPlace is set, the row is passed as -1, so a cursor move caused by a heading
// click scrolls sideways at most.
void GridView::onCursorMoved(int row, int col)
{
    onScrollRequested(m_keepRowsInPlace ? -1 : row, col);
    if (m_model && m_model->DrawingEnabled())
        viewport()->update();
}

// There are 1440 twips to an inch, so 96 dpi gives 15 twips per pixel. The model is told only when
// the value really differs, which spares it a needless change of scale.
void GridView::syncTwipsPerPixel()
{
    if (!m_model)
        return;
    const int dpi = logicalDpiY();
    if (dpi <= 0)
        return;
    const double twips = 1440.0 / dpi;
    if (std::abs(m_model->twipsPerPixel() - twips) > 1e-9)
        m_model->setTwipsPerPixel(twips);
}

// Each range is the content size minus the visible body, so the last row or column can just reach
// the far edge. With 1000 pixels of rows and a body of 300 the vertical range is 0 to 700; content
// that fits gives 0 to 0.
void GridView::updateScrollBars()
{
    if (!m_model)
        return;
    // Row heights are totalled in 64 bits and clamped to int only at the end, as a long grid can
    // exceed what a scroll bar can hold.
    const qint64 rowsHeight = m_model->scrollRowsHeight();
    const int vMax = int(std::clamp<qint64>(rowsHeight - bodyHeight(), 0, INT_MAX));
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, vMax);
    v->setPageStep(std::max(1, bodyHeight()));
    // The default row height is in twips: 300 twips at 15 per pixel makes a step of 20 pixels. The
    // lower bound of 1 keeps the arrows working when the height rounds to nothing.
    v->setSingleStep(
        std::max(1, int(std::lround(m_model->defaultRowHeight() / m_model->twipsPerPixel()))));

    qint64 colsWidth = 0;
    for (int c = m_model->FixedColCount(); c < m_model->Cols(); ++c)
        colsWidth += m_model->colWidthPx(c);
    const int hMax = int(std::clamp<qint64>(colsWidth - bodyWidth(), 0, INT_MAX));
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, hMax);
    h->setPageStep(std::max(1, bodyWidth()));
    h->setSingleStep(20);
}

// ---- geometry ----

int GridView::fixedRowsHeight() const
{
    int height = 0;
    // The fixed count may be larger than the number of rows, so it is cut down before rows are
    // asked for their height.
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

// Never negative: headings taller than the viewport leave a body of 0. Without a model the whole
// viewport counts as body.
int GridView::bodyHeight() const
{
    return std::max(0, viewport()->height() - (m_model ? fixedRowsHeight() : 0));
}

int GridView::bodyWidth() const
{
    return std::max(0, viewport()->width() - (m_model ? fixedColsWidth() : 0));
}

// Fills Cols() + 1 viewport positions, the extra one being the right edge of the last column. With
// a fixed column of 40, others of 100 and 50, and a scroll of 30, the result is 0, 10, 110, 160.
// The second column then starts under the fixed one, so callers must deal with that overlap.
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
    // The scroll offset is taken off once, after the fixed columns, which is what keeps them still
    // while the rest moves.
    x -= horizontalScrollBar()->value();
    for (int c = fixed; c < cols; ++c) {
        lefts[c] = x;
        x += m_model->colWidthPx(c);
    }
    lefts[cols] = x;
}

// Fixed rows are summed and ignore scrolling. For other rows the model's offset counts from the
// first scrolled row: with headings of 20, an offset of 500 and a scroll of 480 the top is at 40.
// The result can lie above or below the viewport.
int GridView::rowTop(int row) const
{
    const int fixed = m_model->FixedRowCount();
    if (row < fixed) {
        int y = 0;
        for (int r = 0; r < row; ++r)
            y += m_model->rowHeightPx(r);
        return y;
    }
    return int(fixedRowsHeight() + m_model->scrollRowTop(row) - verticalScrollBar()->value());
}

// An unknown or hidden cell gives a null rectangle. A valid one is not clipped: it may be outside
// the viewport or partly under the headings.
QRect GridView::cellRect(int row, int col) const
{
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

// For a hidden or unknown cell this is the centre of a null rectangle, which is no real place in
// the grid.
QPoint GridView::cellCenter(int row, int col) const
{
    return cellRect(row, col).center();
}

// Here y counts from the top of the first scrolled row, not from the top of the viewport. Anything
// that does not land on a scrolled row gives -1.
int GridView::rowAtBodyOffset(qint64 y) const
{
    if (y < 0)
        return -1;
    const int row = m_model->scrollRowAt(y);
    if (row < m_model->FixedRowCount() || row >= m_model->Rows())
        return -1;
    return row;
}

// Fixed rows are tested first because they cover the scrolled ones. Below them the viewport
// position becomes a body offset: y 50 with headings of 20 and a scroll of 100 looks up offset
// 130.
int GridView::rowAt(int y) const
{
    if (!m_model || y < 0 || y >= viewport()->height())
        return -1;
    const int fixed = std::min(m_model->FixedRowCount(), m_model->Rows());
    int top = 0;
    for (int r = 0; r < fixed; ++r) {
        const int h = m_model->rowHeightPx(r);
        // A fixed row of height 0 can never match, since y is already known to be at or below its
        // top.
        if (y < top + h)
            return r;
        top += h;
    }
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
    // Scrolled columns can lie beneath the fixed ones, so a position over the fixed part is
    // searched among fixed columns only, and any other position among the rest.
    const int first = x < fixedWidth ? 0 : fixed;
    const int last = x < fixedWidth ? fixed : cols;
    for (int c = first; c < last; ++c) {
        const int w = m_model->colWidthPx(c);
        if (w > 0 && x >= lefts[c] && x < lefts[c] + w)
            return c;
    }
    return -1;
}

// Scrolls by the least amount that shows the cell; fixed and hidden rows or columns need none and
// are skipped. With a body of 100 at scroll 0, a row from 120 to 140 moves the scroll to 40.
void GridView::ensureCellVisible(int row, int col)
{
    if (!m_model)
        return;
    if (row >= m_model->FixedRowCount() && row < m_model->Rows() && m_model->rowHeightPx(row) > 0) {
        const qint64 top = m_model->scrollRowTop(row);
        const qint64 bottom = top + m_model->rowHeightPx(row);
        QScrollBar *v = verticalScrollBar();
        qint64 value = v->value();
        // The bottom edge is handled before the top so that the top wins for a row taller than the
        // body. A row from 200 to 350 in a body of 100 first asks for 250, then settles on 200.
        if (bottom > value + bodyHeight())
            value = bottom - bodyHeight();
        if (top < value)
            value = top;
        v->setValue(int(std::clamp<qint64>(value, 0, v->maximum())));
    }
    // Columns follow the same rule, but their offset is summed here, starting after the fixed
    // columns.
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
    // The search starts after the given row but never inside the fixed rows, so -1 or a heading
    // row is a valid starting point.
    int r = std::max(row + 1, m_model->FixedRowCount());
    // With rows 11 to 200 hidden and a start at row 10, this loop gives up at row 43. Hidden rows
    // take no height, so row 43 has the same offset as row 201, and the lookup lands there
    // directly.
    for (int step = 0; r < rows && step < kLinearSteps; ++r, ++step) {
        if (!m_model->RowHidden(r))
            return r;
    }
    if (r >= rows)
        return -1;
    // A long run of hidden rows: the first visible row after it starts where the run
    // starts.
    const int jump = rowAtBodyOffset(m_model->scrollRowTop(r));
    if (jump >= r && !m_model->RowHidden(jump))
        return jump;
    // When the lookup gives no usable row, as when only hidden rows remain, a plain scan settles
    // the answer.
    for (; r < rows; ++r) {
        if (!m_model->RowHidden(r))
            return r;
    }
    return -1;
}

int GridView::previousVisibleRow(int row) const
{
    const int fixed = m_model->FixedRowCount();
    // A start beyond the end is cut back to the last row, so callers can pass Rows() to search
    // from the bottom.
    int r = std::min(row - 1, m_model->Rows() - 1);
    for (int step = 0; r >= fixed && step < kLinearSteps; --r, ++step) {
        if (!m_model->RowHidden(r))
            return r;
    }
    if (r < fixed)
        return -1;
    // The pixel just above row r + 1 belongs to the nearest row with any height. Going up from row
    // 201 over hidden rows 11 to 200, r stops at 168, and the pixel above row 169 is the last one
    // of row 10.
    const qint64 top = m_model->scrollRowTop(r + 1);
    // An offset of 0 means that no row above has any height, so there is nothing visible to find.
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

// Stays among the scrolled columns, as cursor moves need; the fixed ones are skipped even if the
// start lies within them.
int GridView::nextVisibleCol(int col) const
{
    for (int c = std::max(col + 1, m_model->FixedColCount()); c < m_model->Cols(); ++c) {
        if (!m_model->ColHidden(c))
            return c;
    }
    return -1;
}

// Unlike nextVisibleCol this can also return a fixed column, because merged headings may lie in
// the corner as well.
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

// These four helpers start one step outside the scrolled part, so the first or last cell is itself
// a candidate. They return -1 if all of it is hidden.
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

// ---- cursor and selection ----

bool GridView::moveCursorTo(int row, int col)
{
    // Searches report "nothing there" as -1, and this turns such a target into a refusal.
    if (row < 0 || col < 0)
        return false;
    // An unchanged position skips setCursor but still goes on, so clicking the cursor cell shrinks
    // a larger selection back to that cell.
    const bool same = row == m_model->CursorRow() && col == m_model->CursorCol();
    if (!same && !m_model->setCursor(row, col))
        return false;
    // The cursor is read back because the selection must not shrink to a cell the cursor is not
    // on; if it stands elsewhere the move counts as refused.
    if (m_model->CursorRow() != row || m_model->CursorCol() != col)
        return false;
    m_model->setSelectionOnly(CellRange{row, col, row, col});
    ensureCellVisible(row, col);
    viewport()->update();
    return true;
}

// An equal range returns early, so a drag that stays within one cell neither touches the model nor
// repaints.
void GridView::selectBetween(int row1, int col1, int row2, int col2)
{
    const CellRange range = normalised(row1, col1, row2, col2);
    if (range == m_model->ReadSelection())
        return;
    m_model->setSelectionOnly(range);
    viewport()->update();
}

// The cursor is the fixed corner and the given cell the moving one, and it is the moving one that
// is scrolled into view.
void GridView::extendSelectionTo(int row, int col)
{
    selectBetween(m_model->CursorRow(), m_model->CursorCol(), row, col);
    ensureCellVisible(row, col);
}

void GridView::updateMouseCell(const QPoint &pos)
{
    // Each coordinate on its own: below the last row but over a column gives row -1
    // and that column.
    const int row = rowAt(pos.y());
    const int col = colAt(pos.x());
    // Reported only on a change of cell, not for each pixel the mouse travels.
    if (row != m_model->MouseCellRow() || col != m_model->MouseCellCol())
        m_model->setMouseCell(row, col);
}

// ---- mouse ----

int GridView::columnBorderAt(const QPoint &pos) const
{
    // Column borders can be grabbed only in the heading rows; over the data a press near a border
    // is an ordinary cell press.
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
        const int right = lefts[c] + m_model->colWidthPx(c);
        if (c >= fixed && right < fixedWidth)
            continue; // scrolled under the fixed columns
        // The loop runs on after a match, so the rightmost border within reach wins. With borders
        // at 100 and 102 and the pointer at 101, the narrow second column is picked and can be
        // widened again.
        if (std::abs(pos.x() - right) <= kBorderGrip)
            found = c;
    }
    if (found < 0)
        return -1;
    // Inside a merged heading there is no border to grab.
    const int row = rowAt(pos.y());
    const int next = nextShownCol(found);
    // The two columns must be on the same side of the fixed boundary, since each side is painted
    // separately and a merged heading never crosses it.
    if (row >= 0 && next >= 0 && (found < fixed) == (next < fixed) && m_model->MergeHeaderCells() &&
        m_model->MergeRowCells(row)) {
        // Empty headings are not merged when painted, so the border between two of them can still
        // be grabbed.
        const QByteArrayView text = m_model->textUtf8(row, found);
        if (!text.isEmpty() && m_model->textUtf8(row, next) == text)
            return -1;
    }
    return found;
}

int GridView::rowBorderAt(const QPoint &pos) const
{
    // Row borders can be grabbed only over the fixed columns.
    if (pos.x() < 0 || pos.x() >= fixedColsWidth())
        return -1;
    // The row above the pointer or the row below it may own the nearest border.
    for (int dy : {-kBorderGrip, 0, kBorderGrip}) {
        const int row = rowAt(pos.y() + dy);
        if (row < 0)
            continue;
        const int bottom = rowTop(row) + m_model->rowHeightPx(row);
        // The second test drops a scrolled row whose lower edge is hidden under the heading rows.
        // The probes run from top to bottom, so the upper of two close borders is taken.
        if (std::abs(pos.y() - bottom) <= kBorderGrip &&
            (row < m_model->FixedRowCount() || bottom > fixedRowsHeight()))
            return row;
    }
    return -1;
}

// Returns the column before which a dragged one would be inserted, or Cols() for the end. The
// middle of a column decides: one at 100 with a width of 60 is chosen up to x 129, and from 130 on
// the next shown column.
int GridView::dropBoundaryAt(int x) const
{
    std::vector<int> lefts;
    columnLefts(lefts);
    const int cols = m_model->Cols();
    const int fixed = m_model->FixedColCount();
    for (int c = fixed; c < cols; ++c) {
        if (m_model->ColHidden(c))
            continue;
        if (x < lefts[c] + m_model->colWidthPx(c) / 2)
            return c;
    }
    return cols;
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    if (!m_model)
        return;
    const QPoint pos = event->position().toPoint();
    // The buttons are bit values: 1 left, 2 right, 4 middle, and 0 for any other.
    int button = 0;
    switch (event->button()) {
    case Qt::LeftButton:
        button = 1;
        break;
    case Qt::RightButton:
        button = 2;
        break;
    case Qt::MiddleButton:
        button = 4;
        break;
    default:
        break;
    }
    // The mouse cell is current when the press is reported (the context menus read it).
    updateMouseCell(pos);
    // Sent before the cursor moves, so a listener still sees the old cursor and selection beside
    // the new mouse cell.
    Q_EMIT mousePressed(button, shiftState(event->modifiers()), pos.x(), pos.y());
    m_pressWasDouble = false;
    m_leftPressed = event->button() == Qt::LeftButton;
    if (!m_leftPressed)
        return;

    m_pressPos = pos;
    m_drag = Drag::None;
    // Borders are tested before cells, because the grip lies over the heading cells and a press
    // there must not select a column.
    if (m_model->userCanResize()) {
        if (const int col = columnBorderAt(pos); col >= 0) {
            m_drag = Drag::ResizeCol;
            m_resizeIndex = col;
            // The size at the press is kept, and each move computes the new size from it rather
            // than from the last step, so rounding errors do not add up.
            m_resizeStart = m_model->colWidthPx(col);
            return;
        }
        if (const int row = rowBorderAt(pos); row >= 0) {
            m_drag = Drag::ResizeRow;
            m_resizeIndex = row;
            m_resizeStart = m_model->rowHeightPx(row);
            return;
        }
    }

    const int row = rowAt(pos.y());
    const int col = colAt(pos.x());
    m_pressRow = row;
    m_pressCol = col;
    // Outside the cells no drag begins, but the release still reports a click.
    if (row < 0 || col < 0)
        return;
    const int fixedRows = m_model->FixedRowCount();
    const int fixedCols = m_model->FixedColCount();
    if (row < fixedRows) {
        if (col < fixedCols)
            return;
        if (m_model->headingClickSelectsColumn() && m_model->Rows() > fixedRows) {
            // The cursor goes to the column's first row; the rows stay where they are.
            m_keepRowsInPlace = true;
            // The flag has to be set around this call, because onCursorMoved reads it while the
            // selection is being made.
            m_model->SelectRange(fixedRows, col, m_model->Rows() - 1, col);
            m_keepRowsInPlace = false;
        }
        // The press only prepares a column drag; it becomes one when the mouse has moved far
        // enough, so a plain click on a heading stays a click.
        if (m_model->userCanDragColumns())
            m_drag = Drag::ColumnPending;
        viewport()->update();
        return;
    }
    if (col < fixedCols)
        return;
    // The cursor stays and serves as the anchor, so dragging on with Shift keeps growing the
    // selection from the cursor cell.
    if (event->modifiers() & Qt::ShiftModifier) {
        selectBetween(m_model->CursorRow(), m_model->CursorCol(), row, col);
        m_anchorRow = m_model->CursorRow();
        m_anchorCol = m_model->CursorCol();
        m_drag = Drag::Select;
        return;
    }
    // If the move is refused, the drag state stays None and moving the mouse does not select from
    // a cell the cursor never reached.
    if (!moveCursorTo(row, col))
        return;
    m_anchorRow = row;
    m_anchorCol = col;
    m_drag = Drag::Select;
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_model)
        return;
    const QPoint pos = event->position().toPoint();
    updateMouseCell(pos);

    // The own flag is tested along with the button state, so a press that did not start on this
    // view cannot drive a drag here.
    if (!(event->buttons() & Qt::LeftButton) || !m_leftPressed) {
        // Show where a border can be grabbed.
        if (m_model->userCanResize() && columnBorderAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else if (m_model->userCanResize() && rowBorderAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitVCursor);
        else
            viewport()->unsetCursor();
        return;
    }

    switch (m_drag) {
    case Drag::ResizeCol: {
        // A column of 80 pixels pressed at x 200 and dragged to 230 becomes 110 pixels, stored as
        // 1650 twips at 15 per pixel. Dragging too far left stops at 0.
        const int px = std::max(0, m_resizeStart + pos.x() - m_pressPos.x());
        m_model->setColWidth(m_resizeIndex, int(std::lround(px * m_model->twipsPerPixel())));
        break;
    }
    case Drag::ResizeRow: {
        const int px = std::max(0, m_resizeStart + pos.y() - m_pressPos.y());
        m_model->setRowheight(m_resizeIndex, int(std::lround(px * m_model->twipsPerPixel())));
        break;
    }
    case Drag::ColumnPending:
        // Below the system's drag distance nothing happens. Once it is passed, the same event goes
        // on as a real column drag.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        m_drag = Drag::Column;
        [[fallthrough]];
    case Drag::Column: {
        // Near either edge the columns scroll, so that a column can be dropped at a
        // place out of view.
        QScrollBar *h = horizontalScrollBar();
        // The scroll comes before the boundary lookup, which reads the scroll position and would
        // otherwise answer for the old layout.
        if (pos.x() >= viewport()->width() - kEdgeScroll)
            h->setValue(h->value() + h->singleStep());
        else if (pos.x() < fixedColsWidth() + kEdgeScroll)
            h->setValue(h->value() - h->singleStep());
        const int boundary = dropBoundaryAt(pos.x());
        if (boundary != m_dropBoundary) {
            m_dropBoundary = boundary;
            viewport()->update();
        }
        break;
    }
    case Drag::Select: {
        // The pointer is pulled back into the body, so a drag beyond an edge selects the cell at
        // that edge, and ensureCellVisible then brings that cell fully into view.
        const QPoint inside(std::clamp(pos.x(), fixedColsWidth(), viewport()->width() - 1),
                            std::clamp(pos.y(), fixedRowsHeight(), viewport()->height() - 1));
        int row = rowAt(inside.y());
        int col = colAt(inside.x());
        // Even a clamped point finds no row when the grid ends above the bottom of the viewport;
        // the last visible row is then used. Columns are treated alike.
        if (row < 0)
            row = pos.y() >= fixedRowsHeight() ? lastVisibleRow() : firstVisibleRow();
        if (col < 0)
            col = pos.x() >= fixedColsWidth() ? lastVisibleCol() : firstVisibleCol();
        if (row >= 0 && col >= 0) {
            selectBetween(m_anchorRow, m_anchorCol, row, col);
            ensureCellVisible(row, col);
        }
        break;
    }
    default:
        break;
    }
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_model)
        return;
    const QPoint pos = event->position().toPoint();
    updateMouseCell(pos);
    // A release counts only if its left press was recorded here.
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    // The drag state is cleared before any signal or model call, so code that runs in response
    // finds no drag in progress.
    const Drag drag = std::exchange(m_drag, Drag::None);
    switch (drag) {
    case Drag::ResizeCol:
        viewport()->unsetCursor();
        // The axis that was not resized is reported as -1.
        Q_EMIT resizedByUser(-1, m_resizeIndex);
        return;
    case Drag::ResizeRow:
        viewport()->unsetCursor();
        Q_EMIT resizedByUser(m_resizeIndex, -1);
        return;
    case Drag::Column: {
        const int boundary = std::exchange(m_dropBoundary, -1);
        const int from = m_pressCol;
        viewport()->update();
        if (boundary < 0 || from < m_model->FixedColCount())
            return;
        // Taking the column out moves later ones down by one, so a boundary to its right counts
        // one less. Column 2 dropped at boundary 5 ends at position 4; boundaries 2 and 3 both
        // leave it where it is.
        const int position = boundary > from ? boundary - 1 : boundary;
        if (position != from)
            m_model->MoveColumn(from, position);
        return;
    }
    default:
        break;
    }
    // The release that ends a double-click is not reported as another click. Resizes and column
    // moves have returned above, so they never count as clicks either.
    if (!m_pressWasDouble)
        Q_EMIT clicked();
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_model)
        return;
    const QPoint pos = event->position().toPoint();
    updateMouseCell(pos);
    m_pressWasDouble = true;
    m_leftPressed = event->button() == Qt::LeftButton;
    // A double-click starts no drag, so moving with the button still held does not select.
    m_drag = Drag::None;
    if (event->button() != Qt::LeftButton)
        return;
    // Where the double-click event replaces the second press, the cursor still has to
    // be on the double-clicked cell first (the move may be refused; the double-click is
    // reported all the same). With Shift the press extends the selection instead, as a
    // Shift-press does, and the cursor stays.
    const int row = rowAt(pos.y());
    const int col = colAt(pos.x());
    // Also false for -1, so a double-click on headings or empty space moves nothing and is only
    // reported.
    if (row >= m_model->FixedRowCount() && col >= m_model->FixedColCount()) {
        if (event->modifiers() & Qt::ShiftModifier)
            selectBetween(m_model->CursorRow(), m_model->CursorCol(), row, col);
        else
            moveCursorTo(row, col);
    }
    Q_EMIT doubleClicked();
}

bool GridView::viewportEvent(QEvent *event)
{
    // No move event comes from outside the viewport, so the last mouse cell would stay set if it
    // were not cleared on leaving.
    if (event->type() == QEvent::Leave && m_model && m_model->MouseCellRow() >= 0)
        m_model->setMouseCell(-1, -1);
    return QAbstractScrollArea::viewportEvent(event);
}

// ---- keyboard ----

int GridView::shiftState(Qt::KeyboardModifiers modifiers)
{
    // The bits add up: Shift with Alt gives 5.
    int state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= 1;
    if (modifiers & Qt::ControlModifier)
        state |= 2;
    if (modifiers & Qt::AltModifier)
        state |= 4;
    return state;
}

// Maps Qt keys to Windows virtual-key codes, with 0 for keys that have none here; callers report
// nothing for 0.
int GridView::virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // The keypad is tested first because Qt uses the same key value for both digit rows: 5 is 101
    // on the keypad and 53 on the main keys.
    if (modifiers & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 96 + (qtKey - Qt::Key_0);
        switch (qtKey) {
        case Qt::Key_Asterisk:
            return 106;
        case Qt::Key_Plus:
            return 107;
        case Qt::Key_Minus:
            return 109;
        // Keyboard layouts differ in which of the two the decimal key types, so both give the same
        // code.
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 110;
        case Qt::Key_Slash:
            return 111;
        // Keypad keys without a code of their own, such as Enter or the arrows, go on to the
        // general table.
        default:
            break;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 65 + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 48 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
        return 91;
    case Qt::Key_Super_R:
        return 92;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    // Qt names the character typed, not the key, so the plain and shifted characters of a US key
    // are both listed and give one code.
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 222;
    default:
        return 0;
    }
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    if (!m_model) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const int code = virtualKeyCode(event->key(), event->modifiers());
    if (code != 0) {
        // A modifier key pressed alone counts in its own shift state.
        int shift = shiftState(event->modifiers());
        if (code == 16)
            shift |= 1;
        else if (code == 17)
            shift |= 2;
        else if (code == 18)
            shift |= 4;
        Q_EMIT keyPressed(code, shift);
    }

    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Read after keyPressed has been sent, so navigation starts from wherever a listener may have
    // put the cursor.
    const int curRow = m_model->CursorRow();
    const int curCol = m_model->CursorCol();
    // With Shift the far corner of the selection moves; the cursor stays.
    int fromRow = curRow;
    int fromCol = curCol;
    if (extend) {
        const CellRange sel = m_model->ReadSelection();
        // The cursor holds one corner, so the other is whichever edge differs from it. With rows 2
        // to 6 selected, a cursor on row 2 moves the edge at 6, and a cursor on row 6 moves the
        // edge at 2.
        fromRow = sel.row1 == curRow ? sel.row2 : sel.row1;
        fromCol = sel.col1 == curCol ? sel.col2 : sel.col1;
    }
    int row = fromRow;
    int col = fromCol;
    switch (event->key()) {
    case Qt::Key_Up:
        // At the edge of the grid the searches return -1, and the test further down then leaves
        // everything as it is.
        row = previousVisibleRow(fromRow);
        break;
    case Qt::Key_Down:
        row = nextVisibleRow(fromRow);
        break;
    case Qt::Key_Left:
        col = previousVisibleCol(fromCol);
        break;
    case Qt::Key_Right:
        col = nextVisibleCol(fromCol);
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        // Page steps are measured from a scrolled row's offset; a heading row has none, so both
        // keys go to the first visible row.
        if (fromRow < m_model->FixedRowCount() || fromRow >= m_model->Rows()) {
            row = firstVisibleRow();
            break;
        }
        const qint64 page = std::max(1, bodyHeight());
        const qint64 top = m_model->scrollRowTop(fromRow);
        // A page is counted in pixels, not rows, so uneven heights work: from offset 500 with a
        // body of 300, Page Down aims at the row covering offset 800.
        const qint64 target = event->key() == Qt::Key_PageDown ? top + page : top - page;
        if (target < 0)
            row = firstVisibleRow();
        else if (target >= m_model->scrollRowsHeight())
            row = lastVisibleRow();
        else
            row = rowAtBodyOffset(target);
        if (row >= 0 && m_model->RowHidden(row))
            row = nextVisibleRow(row);
        // The view moves by the same page, so the cursor keeps roughly its place on screen. The
        // scroll bar limits the value itself, and the later ensureCellVisible corrects what is
        // left.
        if (event->key() == Qt::Key_PageDown)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(page));
        else
            verticalScrollBar()->setValue(verticalScrollBar()->value() - int(page));
        break;
    }
    case Qt::Key_Home:
        col = firstVisibleCol();
        // Without Ctrl the row stays, so Home and End move within the current row only.
        if (ctrl)
            row = firstVisibleRow();
        break;
    case Qt::Key_End:
        col = lastVisibleCol();
        if (ctrl)
            row = lastVisibleRow();
        break;
    default:
        // Keys that do not navigate keep their normal handling by the base class, after keyPressed
        // has already been sent.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // From a cursor still on a heading cell, moves land on the first data cell.
    if (row >= 0 && row < m_model->FixedRowCount())
        row = firstVisibleRow();
    if (col >= 0 && col < m_model->FixedColCount())
        col = firstVisibleCol();
    // Nothing found or nothing changed: returning here also keeps an existing selection from
    // shrinking to the cursor cell.
    if (row < 0 || col < 0 || (row == fromRow && col == fromCol))
        return;
    if (extend)
        extendSelectionTo(row, col);
    else
        moveCursorTo(row, col);
}

void GridView::keyReleaseEvent(QKeyEvent *event)
{
    const int code = virtualKeyCode(event->key(), event->modifiers());
    // The releases that a held key produces while repeating are left out, so a listener gets many
    // presses but one release.
    if (code != 0 && !event->isAutoRepeat())
        Q_EMIT keyReleased(code, shiftState(event->modifiers()));
    QAbstractScrollArea::keyReleaseEvent(event);
}

void GridView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The cursor frame has another colour when the view has focus, so it must be redrawn.
    viewport()->update();
    Q_EMIT focusReceived();
}

// ---- widget events ----

void GridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Range and page step both depend on the size of the body.
    updateScrollBars();
}

void GridView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The resolution may differ from the one at construction, and the scroll bars below use the
    // new scale.
    syncTwipsPerPixel();
    updateScrollBars();
}

// The whole viewport is repainted rather than shifted, because the fixed rows and columns must
// stay where they are.
void GridView::scrollContentsBy(int, int)
{
    if (m_model && m_model->DrawingEnabled())
        viewport()->update();
}

// ---- painting ----

bool GridView::isHeadingCell(int row, int col) const
{
    return row < m_model->FixedRowCount() || col < m_model->FixedColCount();
}

QColor GridView::colourFromNumber(int number, const QPalette &palette)
{
    // The namespace is needed: an unqualified call would find this member again and recurse
    // without end.
    return tabulo::colourFromNumber(number, palette);
}

QColor GridView::backColourOf(const CellLook &look, bool heading) const
{
    // Without a colour of their own, headings follow the palette while data cells are white
    // whatever the theme. The default text colours in foreColourOf are paired the same way.
    if (look.backColour == Colour::None)
        return heading ? m_palette.color(QPalette::Button) : kCellBack;
    return colourFromNumber(look.backColour, m_palette);
}

QColor GridView::foreColourOf(const CellLook &look, bool heading) const
{
    if (look.foreColour == Colour::None)
        return heading ? m_palette.color(QPalette::ButtonText) : kCellText;
    return colourFromNumber(look.foreColour, m_palette);
}

// Keeps the last derived font, since neighbouring cells often look alike. The reference may point
// at that one slot, so it has to be used before a call with another look. A size of 0 means the
// model font's own size.
const QFont &GridView::fontFor(const CellLook &look)
{
    if (look.fontSize == 0.f && !look.bold)
        return m_model->font();
    if (m_cellFontSize != look.fontSize || m_cellFontBold != look.bold) {
        m_cellFont = m_model->font();
        if (look.fontSize > 0.f)
            m_cellFont.setPointSizeF(look.fontSize);
        m_cellFont.setBold(look.bold);
        m_cellFontSize = look.fontSize;
        m_cellFontBold = look.bold;
    }
    return m_cellFont;
}

// Builds a glyph table the first time a size and weight are needed and reuses it across paints.
// The base font is not part of the key, so paintEvent empties the list when that font changes.
const GridView::GlyphFont &GridView::glyphFontFor(const CellLook &look)
{
    for (const GlyphFont &known : m_glyphFonts) {
        if (known.size == look.fontSize && known.bold == look.bold)
            return known;
    }
    GlyphFont &made = m_glyphFonts.emplace_back();
    made.size = look.fontSize;
    made.bold = look.bold;
    const QFont &font = fontFor(look);
    made.raw = QRawFont::fromFont(font);
    const QFontMetrics metrics(font);
    made.ascent = metrics.ascent();
    made.height = metrics.height();
    made.usable = made.raw.isValid();
    if (made.usable) {
        QString printable;
        for (int ch = 32; ch < 127; ++ch)
            printable.append(QChar(ch));
        const QList<quint32> glyphs = made.raw.glyphIndexesForString(printable);
        const QList<QPointF> advances = made.raw.advancesForGlyphIndexes(glyphs);
        // The table is trusted only if there is exactly one glyph and one advance per character;
        // otherwise paintText leaves the text to Qt.
        made.usable = glyphs.size() == printable.size() && advances.size() == glyphs.size();
        for (qsizetype i = 0; made.usable && i < glyphs.size(); ++i) {
            // The string starts at character 32, so entry 33 belongs to character 65, the letter
            // A.
            made.glyphs[32 + i] = glyphs[i];
            made.advances[32 + i] = advances[i].x();
        }
    }
    return made;
}

// Places glyphs side by side by their own advances, without kerning: advances of 7 and 6.4 give
// positions 0 and 7 and a total of 14. On false the shared buffers are half filled and
// m_glyphAdvance is stale, so the caller must not use them.
template <typename Text> bool GridView::layoutPrintable(const Text &text, const GlyphFont &font)
{
    // Printable ASCII maps one character to one glyph; anything else is shaped by Qt.
    const qsizetype n = text.size();
    m_glyphIndexes.resize(n);
    m_glyphPositions.resize(n);
    qreal x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned ch = codeOf(text[i]);
        // Glyph 0 stands for a character missing from the font; letting Qt draw the text allows it
        // to use a fallback font.
        if (ch < 32 || ch > 126 || font.glyphs[ch] == 0)
            return false;
        m_glyphIndexes[i] = font.glyphs[ch];
        m_glyphPositions[i] = QPointF(x, 0);
        x += font.advances[ch];
    }
    m_glyphAdvance = int(std::ceil(x));
    return true;
}

Qt::Alignment GridView::horizontalAlignment(const CellLook &look, QByteArrayView stored) const
{
    switch (look.alignment) {
    case Alignment::LeftCenter:
        return Qt::AlignLeft;
    case Alignment::CenterCenter:
        return Qt::AlignHCenter;
    case Alignment::RightCenter:
        return Qt::AlignRight;
    case Alignment::General:
        break;
    }
    // General alignment goes by the stored text, not by the formatted one, so a display format
    // does not move a number to the left.
    return values::readNumber(stored) ? Qt::AlignRight : Qt::AlignLeft;
}

// Draws shown if it is given, otherwise the stored text. It expects paintCells to have set the
// area clip and reset the remembered pen and font, and it puts the clip back to the area after
// narrowing it.
void GridView::paintText(QPainter &painter, const QRect &rect, QByteArrayView utf8,
                         const QString *shown, const CellLook &look, bool heading,
                         Qt::Alignment horizontal)
{
    // The extra pixel on the right and at the bottom belongs to the grid line: a cell 50 wide
    // leaves 45 for text.
    const QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin - 1, -1);
    const QRect visible = textRect & m_areaClip;
    if (visible.isEmpty())
        return;
    const QColor pen = foreColourOf(look, heading);
    if (pen != m_painterPen) {
        painter.setPen(pen);
        m_painterPen = pen;
    }
    // The font is set only when text goes through the painter's own drawing; a glyph run carries
    // its font with it.
    const auto useFont = [&] {
        if (!m_painterFontSet || look.fontSize != m_painterFontSize || look.bold != m_painterBold) {
            painter.setFont(fontFor(look));
            m_metrics = QFontMetrics(painter.font());
            m_painterFontSet = true;
            m_painterFontSize = look.fontSize;
            m_painterBold = look.bold;
        }
    };

    if (m_model->WrapText()) {
        useFont();
        const QString text = shown ? *shown : QString::fromUtf8(utf8);
        int flags = int(horizontal) | Qt::AlignVCenter | Qt::TextWordWrap;
        const QRect needed = m_metrics.boundingRect(textRect, flags, text);
        // Centred text that is too tall would lose its first lines, so it is placed at the top and
        // cut off at the bottom instead.
        if (needed.height() > textRect.height())
            flags = int(horizontal) | Qt::AlignTop | Qt::TextWordWrap;
        painter.setClipRect(visible);
        painter.drawText(textRect, flags, text);
        painter.setClipRect(m_areaClip);
        return;
    }

    // One line, placed by hand: a screenful holds a thousand cells, and laying each
    // text out in a rectangle would cost more than the rest of the paint together.
    const GlyphFont &glyphs = glyphFontFor(look);
    const bool printable =
        glyphs.usable && (shown ? layoutPrintable(*shown, glyphs) : layoutPrintable(utf8, glyphs));
    QString text;
    // Possibly stale when the text is not printable ASCII; the branch below then replaces all
    // three measures.
    int advance = m_glyphAdvance;
    int ascent = glyphs.ascent;
    int height = glyphs.height;
    if (!printable) {
        useFont();
        text = shown ? *shown : QString::fromUtf8(utf8);
        advance = m_metrics.horizontalAdvance(text);
        ascent = m_metrics.ascent();
        height = m_metrics.height();
    }
    int x = textRect.left();
    // QRect::right() is the last pixel inside, hence the added 1 for the edge the text ends at.
    if (horizontal == Qt::AlignRight)
        x = textRect.right() + 1 - advance;
    else if (horizontal == Qt::AlignHCenter)
        x = textRect.left() + (textRect.width() - advance) / 2;
    // The text box is centred and the ascent leads to its baseline: a height of 15 in a space of
    // 19 starts at 2, and with an ascent of 12 the baseline is at 14.
    const int y = textRect.top() + (textRect.height() - height) / 2 + ascent;
    // Clipping is costly to change per cell, so it is narrowed only if the text could leave its
    // cell or the cell is partly covered.
    const bool overflows = x < visible.left() || x + advance > visible.right() + 1 ||
                           height > textRect.height() || visible != textRect;
    if (overflows)
        painter.setClipRect(visible);
    if (printable) {
        QGlyphRun run;
        run.setRawFont(glyphs.raw);
        run.setGlyphIndexes(m_glyphIndexes);
        run.setPositions(m_glyphPositions);
        painter.drawGlyphRun(QPointF(x, y), run);
    } else {
        painter.drawText(QPoint(x, y), text);
    }
    if (overflows)
        painter.setClipRect(m_areaClip);
}

void GridView::paintCell(QPainter &painter, int row, int col, const QRect &rect, bool heading)
{
    const CellLook &look = m_model->look(row, col);
    // The area is already filled with the default background, so only a cell with its own colour
    // needs a fill.
    if (look.backColour != Colour::None)
        painter.fillRect(rect, backColourOf(look, heading));
    const QByteArrayView utf8 = m_model->textUtf8(row, col);
    if (utf8.isEmpty())
        return;
    // Decided before formatting, so the stored value sets the alignment for both ways of drawing
    // below.
    const Qt::Alignment horizontal = horizontalAlignment(look, utf8);
    if (!heading) {
        // Numbers and dates are drawn in their column's display format.
        const int type = m_model->ColDataType(col);
        if (type == DataType::Numeric || type == DataType::Date) {
            const QString format = m_model->ColumnFormat(col);
            if (!format.isEmpty()) {
                const QString shown = values::displayText(QString::fromUtf8(utf8), type, format);
                paintText(painter, rect, utf8, &shown, look, heading, horizontal);
                return;
            }
        }
    }
    paintText(painter, rect, utf8, nullptr, look, heading, horizontal);
}

void GridView::paintMergedRow(QPainter &painter, int row, const QRect &area, int col1, int col2)
{
    // Runs of adjacent shown cells with equal non-empty text are drawn as one cell, the
    // text centred across the whole run (parts of it may be scrolled away).
    const int top = rowTop(row);
    const int height = m_model->rowHeightPx(row);
    int c = col1;
    while (c < col2) {
        if (m_model->ColHidden(c)) {
            ++c;
            continue;
        }
        const QByteArrayView text = m_model->textUtf8(row, c);
        // Hidden columns inside a run do not break it. With texts A, hidden, A, B the run goes
        // from the first to the third column, and the loop resumes at the fourth.
        int end = c + 1; // one past the run's last column
        int last = c;
        if (!text.isEmpty()) {
            for (int n = c + 1; n < col2; ++n) {
                if (m_model->ColHidden(n))
                    continue;
                if (m_model->textUtf8(row, n) != text)
                    break;
                last = n;
                end = n + 1;
            }
        }
        const int left = m_lefts[c];
        const int right = m_lefts[last] + m_model->colWidthPx(last);
        const QRect span(left, top, right - left, height);
        // Runs out of view are still measured, as the search must start at the first column to
        // find where each begins, but they are not drawn.
        if (span.right() >= area.left() && span.left() <= area.right()) {
            if (last > c) {
                const CellLook &look = m_model->look(row, c);
                if (look.backColour != Colour::None)
                    painter.fillRect(span, backColourOf(look, true));
                paintText(painter, span, text, nullptr, look, true, Qt::AlignHCenter);
            } else {
                paintCell(painter, row, c, span, true);
            }
            // Lines are added only at the right and bottom of the whole run, so none crosses a
            // merged heading; paintCells draws them later.
            m_lines.emplace_back(span.right(), span.top(), 1, span.height());
            m_lines.emplace_back(span.left(), span.bottom(), span.width(), 1);
        }
        c = end;
    }
}

// Paints the given rows and the columns from col1 up to, but not including, col2 within one area.
// The column positions in m_lefts must have been filled for this paint.
void GridView::paintCells(QPainter &painter, const QRect &clip, const std::vector<int> &rows,
                          int col1, int col2, bool headingArea)
{
    if (clip.isEmpty() || rows.empty() || col1 >= col2)
        return;
    painter.save();
    m_areaClip = clip;
    // Restoring the painter after the previous area undid its font and pen, so what is remembered
    // about them has to be reset too.
    m_painterFontSet = false;
    m_painterPen = painter.pen().color();
    m_lines.clear();
    painter.setClipRect(clip);
    painter.fillRect(clip, headingArea ? m_palette.color(QPalette::Button) : kCellBack);

    // The shown columns of this area that reach into the clip.
    int first = -1;
    int last = -1;
    for (int c = col1; c < col2; ++c) {
        const int w = m_model->colWidthPx(c);
        if (w <= 0)
            continue;
        if (m_lefts[c] + w <= clip.left())
            continue;
        // Column positions only grow, so no later column can reach the clip.
        if (m_lefts[c] > clip.right())
            break;
        if (first < 0)
            first = c;
        last = c;
    }
    if (first < 0) {
        painter.restore();
        return;
    }

    const bool merging = headingArea && m_model->MergeHeaderCells();
    const int fixedRows = m_model->FixedRowCount();
    const int gridLeft = m_lefts[first];
    const int gridRight = m_lefts[last] + m_model->colWidthPx(last) - 1;
    // Grid lines run the length of each stretch of rows drawn cell by cell: a few
    // dozen long lines rather than two short ones per cell.
    int stretchTop = -1;
    int stretchBottom = -1;
    // Adds one vertical line per shown column for the rows gathered so far. Two rows of 20
    // starting at 20 give a line from 20 to 59, which is 40 pixels. With no stretch open it does
    // nothing.
    const auto closeStretch = [&] {
        if (stretchTop < 0)
            return;
        for (int c = first; c <= last; ++c) {
            const int w = m_model->colWidthPx(c);
            if (w > 0)
                m_lines.emplace_back(m_lefts[c] + w - 1, stretchTop, 1,
                                     stretchBottom - stretchTop + 1);
        }
        stretchTop = -1;
    };
    for (int row : rows) {
        const int top = rowTop(row);
        const int height = m_model->rowHeightPx(row);
        if (merging && m_model->MergeRowCells(row)) {
            // Merge across the area's columns, not only the ones reaching the clip, so
            // that a run's text stays centred on the whole run.
            closeStretch();
            paintMergedRow(painter, row, clip, col1, col2);
            continue;
        }
        const bool heading = headingArea || row < fixedRows;
        for (int c = first; c <= last; ++c) {
            const int w = m_model->colWidthPx(c);
            if (w > 0)
                paintCell(painter, row, c, QRect(m_lefts[c], top, w, height), heading);
        }
        if (stretchTop < 0)
            stretchTop = top;
        stretchBottom = top + height - 1;
        m_lines.emplace_back(gridLeft, stretchBottom, gridRight - gridLeft + 1, 1);
    }
    // The last stretch has no merged row after it to close it.
    closeStretch();
    // Lines as one-pixel rectangles: solid fills go straight to memory, where drawn
    // lines would be rasterised span by span.
    const QColor lineColour = headingArea ? m_palette.color(QPalette::Dark) : kCellLine;
    // Drawn after all cells, because a coloured cell fills its whole rectangle and would cover
    // them.
    for (const QRect &line : m_lines)
        painter.fillRect(line, lineColour);
    painter.restore();
}

void GridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    m_palette = palette();
    // No real look has a negative size, so the first fontFor call that needs a derived font builds
    // it anew from the current model font.
    m_cellFontSize = -1.f;
    if (m_model && !(m_glyphBaseFont == m_model->font())) {
        m_glyphFonts.clear();
        m_glyphBaseFont = m_model->font();
    }
    if (!m_model) {
        painter.fillRect(event->rect(), m_palette.color(QPalette::Window));
        return;
    }
    const QRect area = viewport()->rect();
    const int rows = m_model->Rows();
    const int cols = m_model->Cols();
    const int fixedRows = std::min(m_model->FixedRowCount(), rows);
    const int fixedCols = std::min(m_model->FixedColCount(), cols);
    const int fixedHeight = fixedRowsHeight();
    const int fixedWidth = fixedColsWidth();

    // Filled once here and shared by all painting below, so cells, selection and drop marker agree
    // on the columns.
    columnLefts(m_lefts);

    m_fixedRowList.clear();
    for (int r = 0; r < fixedRows; ++r) {
        if (m_model->rowHeightPx(r) > 0)
            m_fixedRowList.push_back(r);
    }
    // The screenful of scrolled rows: from the row at the scroll position on, the
    // hidden ones stepped over through the prefix sum.
    m_bodyRowList.clear();
    const int scroll = verticalScrollBar()->value();
    int row = rowAtBodyOffset(scroll);
    // The row at the scroll position may be hidden, and the list must start with one that shows.
    if (row >= 0 && m_model->RowHidden(row))
        row = nextVisibleRow(row);
    // Stops at the first row below the viewport, so the cost depends on the rows in view and not
    // on the size of the grid.
    while (row >= 0 && row < rows) {
        if (rowTop(row) >= area.height())
            break;
        m_bodyRowList.push_back(row);
        row = nextVisibleRow(row);
    }

    const int gridRight = std::min(area.width(), m_lefts[cols]);
    const int gridBottom =
        m_bodyRowList.empty()
            ? fixedHeight
            : std::min(area.height(),
                       rowTop(m_bodyRowList.back()) + m_model->rowHeightPx(m_bodyRowList.back()));
    // Beyond the last row and column: an empty workspace colour.
    const QColor workspace = m_palette.color(QPalette::Dark).lighter(150);
    // The rectangle reaches past the viewport, where painting is cut off anyway. These two fills
    // and the four areas below together cover the whole viewport.
    if (gridRight < area.width())
        painter.fillRect(QRect(std::max(0, gridRight), 0, area.width(), area.height()), workspace);
    if (gridBottom < area.height())
        painter.fillRect(QRect(0, gridBottom, area.width(), area.height()), workspace);

    // The four areas do not overlap, and each is clipped on its own, so scrolled cells cannot show
    // through the headings. The limits at 0 keep sizes from going negative when the grid is
    // narrower than its fixed part.
    const QRect body(fixedWidth, fixedHeight, std::max(0, gridRight - fixedWidth),
                     std::max(0, gridBottom - fixedHeight));
    const QRect rowHeads(0, fixedHeight, std::min(fixedWidth, area.width()),
                         std::max(0, gridBottom - fixedHeight));
    const QRect colHeads(fixedWidth, 0, std::max(0, gridRight - fixedWidth),
                         std::min(fixedHeight, area.height()));
    const QRect corner(0, 0, std::min(fixedWidth, area.width()),
                       std::min(fixedHeight, area.height()));

    paintCells(painter, body, m_bodyRowList, fixedCols, cols, false);
    paintCells(painter, rowHeads, m_bodyRowList, 0, fixedCols, true);
    paintCells(painter, colHeads, m_fixedRowList, fixedCols, cols, true);
    paintCells(painter, corner, m_fixedRowList, 0, fixedCols, true);

    // The selection as a translucent wash over the scrolled cells, so that the cells'
    // own colours (the yellow of a cursor cell) still show; the cursor cell itself is
    // left unwashed and framed.
    const CellRange sel = m_model->ReadSelection();
    const int curRow = m_model->CursorRow();
    const int curCol = m_model->CursorCol();
    // A selection of one cell gets no wash; the cursor frame alone marks it.
    const bool single = sel.row1 == sel.row2 && sel.col1 == sel.col2;
    if (!single && !m_bodyRowList.empty()) {
        painter.save();
        painter.setClipRect(body);
        QColor wash = m_palette.color(QPalette::Highlight);
        wash.setAlpha(70);
        // Columns under the headings or past the end are cut off, which also keeps the m_lefts
        // lookups in range.
        const int c1 = std::max(sel.col1, fixedCols);
        const int c2 = std::min(sel.col2, cols - 1);
        if (c1 <= c2) {
            const int left = m_lefts[c1];
            const int right = m_lefts[c2] + m_model->colWidthPx(c2);
            for (int r : m_bodyRowList) {
                if (r < sel.row1 || r > sel.row2)
                    continue;
                const QRect band(left, rowTop(r), right - left, m_model->rowHeightPx(r));
                // The row with the cursor is washed in two strips around it: a selection from 100
                // to 300 with the cursor cell from 150 to 200 gives 100 to 150 and 200 to 300. A
                // strip without width draws nothing.
                if (r == curRow && curCol >= c1 && curCol <= c2) {
                    const int cl = m_lefts[curCol];
                    const int cr = cl + m_model->colWidthPx(curCol);
                    painter.fillRect(QRect(left, band.top(), cl - left, band.height()), wash);
                    painter.fillRect(QRect(cr, band.top(), right - cr, band.height()), wash);
                } else {
                    painter.fillRect(band, wash);
                }
            }
        }
        painter.restore();
    }

    const QRect cursor = cellRect(curRow, curCol);
    if (!cursor.isEmpty() && curRow >= fixedRows && curCol >= fixedCols) {
        painter.save();
        // Keeps the frame of a partly scrolled cursor cell from running over the headings.
        painter.setClipRect(body);
        QPen pen(hasFocus() ? m_palette.color(QPalette::Text) : m_palette.color(QPalette::Dark));
        pen.setStyle(Qt::DotLine);
        pen.setWidth(1);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // An outline is drawn one pixel wider than its rectangle. For a cell at 100 with a width
        // of 50 the sides fall on 101 and 147, clear of the grid line at 149.
        painter.drawRect(cursor.adjusted(1, 1, -3, -3));
        painter.restore();
    }

    if (m_drag == Drag::Column && m_dropBoundary >= 0) {
        int x = m_dropBoundary < cols ? m_lefts[m_dropBoundary] : m_lefts[cols];
        // Keeps the three-pixel marker off the fixed columns' inner part and inside the right
        // edge: in a viewport 400 wide x is at most 398, covering 397 to 399.
        x = std::clamp(x, fixedWidth, std::max(fixedWidth, area.width() - 2));
        painter.fillRect(QRect(x - 1, 0, 3, gridBottom), m_palette.color(QPalette::Highlight));
    }

    // Reported after all drawing is done, and not at all without a model.
    m_model->markPainted();
}

} // namespace tabulo
