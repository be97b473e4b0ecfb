#include "gridview/gridview.h"
#include "gridview/keycodes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tabulo {

namespace {

constexpr int kEdgeScroll = 12; // pixels from an edge where a column drag scrolls

// Puts the corners in order, so a drag up or left gives the same range as one down or right: (5,3)
// to (2,4) becomes rows 2 to 5 and columns 3 to 4.
CellRange normalised(int row1, int col1, int row2, int col2)
{
    return CellRange{std::min(row1, row2), std::min(col1, col2), std::max(row1, row2),
                     std::max(col1, col2)};
}

} // namespace

// ---- cursor and selection ----

bool GridView::moveCursorTo(int row, int col)
{
    if (row < 0 || col < 0)
        return false;
    const bool same = row == m_model->CursorRow() && col == m_model->CursorCol();
    if (!same && !m_model->setCursor(row, col))
        return false;
    if (m_model->CursorRow() != row || m_model->CursorCol() != col)
        return false;
    // A selection of several cells loses its wash: all is painted again. A single cell's
    // frame moved with the cursor, which repainted both cells.
    const CellRange was = m_model->ReadSelection();
    m_model->setSelectionOnly(CellRange{row, col, row, col});
    ensureCellVisible(row, col);
    if (was.row1 != was.row2 || was.col1 != was.col2)
        viewport()->update();
    else
        updateCell(row, col);
    return true;
}

void GridView::selectBetween(int row1, int col1, int row2, int col2)
{
    const CellRange range = normalised(row1, col1, row2, col2);
    // Many mouse moves of a drag stay within one cell; they cost neither a model call nor a
    // repaint.
    if (range == m_model->ReadSelection())
        return;
    m_model->setSelectionOnly(range);
    viewport()->update();
}

// The cursor is the corner that stays; the given cell becomes the opposite corner and is scrolled
// into view.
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
    if (row != m_model->MouseCellRow() || col != m_model->MouseCellCol())
        m_model->setMouseCell(row, col);
}

// ---- mouse ----

void GridView::mousePressEvent(QMouseEvent *event)
{
    if (!m_model)
        return;
    const QPoint pos = event->position().toPoint();
    // Buttons other than left, right and middle are reported as 0.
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
    Q_EMIT mousePressed(button, shiftState(event->modifiers()), pos.x(), pos.y());
    // mouseDoubleClickEvent sets this flag again; the release reads it to decide whether to send
    // clicked.
    m_pressWasDouble = false;
    m_leftPressed = event->button() == Qt::LeftButton;
    if (!m_leftPressed)
        return;

    m_pressPos = pos;
    m_drag = Drag::None;
    // Borders are tested before cells, because the grip lies inside the cells on either side and a
    // press there must not move the cursor.
    if (m_model->userCanResize()) {
        if (const int col = columnBorderAt(pos); col >= 0) {
            m_drag = Drag::ResizeCol;
            m_resizeIndex = col;
            // The size at the press is kept, and each move works out the new size from it.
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
    // The release of a column drag takes its source column from here.
    m_pressRow = row;
    m_pressCol = col;
    if (row < 0 || col < 0)
        return;
    const int fixedRows = m_model->FixedRowCount();
    const int fixedCols = m_model->FixedColCount();
    if (row < fixedRows) {
        // A press on the corner headings neither selects nor starts a drag.
        if (col < fixedCols)
            return;
        if (m_model->headingClickSelectsColumn() && m_model->Rows() > fixedRows) {
            // The cursor goes to the column's first row; the rows stay where they are.
            m_keepRowsInPlace = true;
            // The range covers the column's scrolled rows; the test above makes sure there is at
            // least one. The flag is raised for this call alone.
            m_model->SelectRange(fixedRows, col, m_model->Rows() - 1, col);
            m_keepRowsInPlace = false;
        }
        // Pending until the mouse has moved far enough, so that a plain heading click still ends
        // in clicked.
        if (m_model->userCanDragColumns())
            m_drag = Drag::ColumnPending;
        viewport()->update();
        return;
    }
    if (col < fixedCols)
        return;
    // The cursor becomes the anchor, so dragging on after a Shift-press keeps stretching the
    // selection from it.
    if (event->modifiers() & Qt::ShiftModifier) {
        selectBetween(m_model->CursorRow(), m_model->CursorCol(), row, col);
        m_anchorRow = m_model->CursorRow();
        m_anchorCol = m_model->CursorCol();
        m_drag = Drag::Select;
        return;
    }
    // After a refused move m_drag stays None, and dragging on selects nothing.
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

    // Both tests are needed: a button may be held from a press that this view never received, and
    // such a move must not drag.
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
        // A column 80 wide, pressed at x 200 and now at 230, becomes 110. Dragging far to the left
        // stops at 0.
        const int px = std::max(0, m_resizeStart + pos.x() - m_pressPos.x());
        // The model takes twips: at 15 twips per pixel, 110 pixels become 1650.
        m_model->setColWidth(m_resizeIndex, int(std::lround(px * m_model->twipsPerPixel())));
        break;
    }
    case Drag::ResizeRow: {
        const int px = std::max(0, m_resizeStart + pos.y() - m_pressPos.y());
        m_model->setRowheight(m_resizeIndex, int(std::lround(px * m_model->twipsPerPixel())));
        break;
    }
    case Drag::ColumnPending:
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            break;
        // From here on the drag stays a column drag, even if the mouse returns to where it was
        // pressed.
        m_drag = Drag::Column;
        [[fallthrough]];
    case Drag::Column: {
        // Near either edge the columns scroll, so that a column can be dropped at a
        // place out of view.
        QScrollBar *h = horizontalScrollBar();
        // One step per move event, with no timer behind it. It comes before dropBoundaryAt, which
        // reads the scroll value, so the boundary fits the columns as they now stand.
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
        // Pulls a pointer over the headings or outside the viewport back to the nearest point of
        // the body, so the selection follows it to the edge.
        const QPoint inside(std::clamp(pos.x(), fixedColsWidth(), viewport()->width() - 1),
                            std::clamp(pos.y(), fixedRowsHeight(), viewport()->height() - 1));
        int row = rowAt(inside.y());
        int col = colAt(inside.x());
        // Reached in the empty space below the last row, where the selection extends to the last
        // visible row. Columns are treated the same way below.
        if (row < 0)
            row = pos.y() >= fixedRowsHeight() ? lastVisibleRow() : firstVisibleRow();
        if (col < 0)
            col = pos.x() >= fixedColsWidth() ? lastVisibleCol() : firstVisibleCol();
        if (row >= 0 && col >= 0) {
            selectBetween(m_anchorRow, m_anchorCol, row, col);
            // Scrolls to a cell that is partly out of view, which lets a drag along the edge move
            // on through the grid.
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
    // Releasing another button leaves the left button's drag running.
    if (event->button() != Qt::LeftButton || !m_leftPressed)
        return;
    m_leftPressed = false;
    // The mode is cleared before any of the signals below goes out, so a slot finds no drag in
    // progress.
    const Drag drag = std::exchange(m_drag, Drag::None);
    switch (drag) {
    case Drag::ResizeCol:
        viewport()->unsetCursor();
        // The -1 marks the direction that was not resized. The signal is sent even if the size
        // ended where it began, and clicked is not.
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
        // The boundary counts places with the dragged column still present; taking it out moves
        // later places down by one. From column 2, boundary 5 gives position 4, while boundaries 2
        // and 3 both give 2, which is no move.
        const int position = boundary > from ? boundary - 1 : boundary;
        if (position != from)
            m_model->MoveColumn(from, position);
        // The press selected the whole column to drag it; once dropped, only the cursor
        // cell (which went with the column) stays selected, so no block is left washed
        // over the column that now stands where the dragged one was.
        m_model->setSelectionOnly(CellRange{m_model->CursorRow(), m_model->CursorCol(),
                                            m_model->CursorRow(), m_model->CursorCol()});
        return;
    }
    default:
        break;
    }
    // Reached after a plain press, a selection drag or a heading press that never became a drag.
    if (!m_pressWasDouble)
        Q_EMIT clicked();
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_model)
        return;
    const QPoint pos = event->position().toPoint();
    updateMouseCell(pos);
    // Qt delivers press, release, double-click, release. The flag keeps the second release from
    // sending clicked again.
    m_pressWasDouble = true;
    m_leftPressed = event->button() == Qt::LeftButton;
    m_drag = Drag::None;
    if (event->button() != Qt::LeftButton)
        return;
    // Where the double-click event replaces the second press, the cursor still has to
    // be on the double-clicked cell first (the move may be refused; the double-click is
    // reported all the same). With Shift the press extends the selection instead, as a
    // Shift-press does, and the cursor stays.
    const int row = rowAt(pos.y());
    const int col = colAt(pos.x());
    // On headings or empty space the cursor stays, but the signal below is still sent.
    if (row >= m_model->FixedRowCount() && col >= m_model->FixedColCount()) {
        if (event->modifiers() & Qt::ShiftModifier)
            selectBetween(m_model->CursorRow(), m_model->CursorCol(), row, col);
        else
            moveCursorTo(row, col);
    }
    Q_EMIT doubleClicked();
}

// ---- keyboard ----

int GridView::shiftState(Qt::KeyboardModifiers modifiers)
{
    return keycodes::shiftState(modifiers);
}

int GridView::virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers)
{
    return keycodes::virtualKeyCode(qtKey, modifiers);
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
        const int shift = shiftState(event->modifiers()) | keycodes::shiftBitOfKey(code);
        Q_EMIT keyPressed(code, shift);
    }

    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int curRow = m_model->CursorRow();
    const int curCol = m_model->CursorCol();
    // With Shift the far corner of the selection moves; the cursor stays.
    int fromRow = curRow;
    int fromCol = curCol;
    if (extend) {
        const CellRange sel = m_model->ReadSelection();
        fromRow = sel.row1 == curRow ? sel.row2 : sel.row1;
        fromCol = sel.col1 == curCol ? sel.col2 : sel.col1;
    }
    int row = fromRow;
    int col = fromCol;
    switch (event->key()) {
    case Qt::Key_Up:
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
        if (fromRow < m_model->FixedRowCount() || fromRow >= m_model->Rows()) {
            row = firstVisibleRow();
            break;
        }
        const qint64 page = std::max(1, bodyHeight());
        const qint64 top = m_model->scrollRowTop(fromRow);
        const qint64 target = event->key() == Qt::Key_PageDown ? top + page : top - page;
        if (target < 0)
            row = firstVisibleRow();
        else if (target >= m_model->scrollRowsHeight())
            row = lastVisibleRow();
        else
            row = rowAtBodyOffset(target);
        if (row >= 0 && m_model->RowHidden(row))
            row = nextVisibleRow(row);
        if (event->key() == Qt::Key_PageDown)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + int(page));
        else
            verticalScrollBar()->setValue(verticalScrollBar()->value() - int(page));
        break;
    }
    case Qt::Key_Home:
        col = firstVisibleCol();
        if (ctrl)
            row = firstVisibleRow();
        break;
    case Qt::Key_End:
        col = lastVisibleCol();
        if (ctrl)
            row = lastVisibleRow();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Menu:
        // Keys that the grid's owner acts on through the key notification (a drill, a
        // selection, the context menu): they end here and move nothing.
        event->accept();
        return;
    case Qt::Key_F10:
        if (event->modifiers() == Qt::ShiftModifier) {
            event->accept();
            return;
        }
        QAbstractScrollArea::keyPressEvent(event);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // From a cursor still on a heading cell, moves land on the first data cell.
    if (row >= 0 && row < m_model->FixedRowCount())
        row = firstVisibleRow();
    if (col >= 0 && col < m_model->FixedColCount())
        col = firstVisibleCol();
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
    // A held key sends repeated releases; they are left out, so one key held down gives many
    // keyPressed signals but a single keyReleased.
    if (code != 0 && !event->isAutoRepeat())
        Q_EMIT keyReleased(code, shiftState(event->modifiers()));
    QAbstractScrollArea::keyReleaseEvent(event);
}
} // namespace tabulo
