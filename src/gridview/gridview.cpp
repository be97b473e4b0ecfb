/*
 * Keeps the grid widget in step with its model: it reacts to the model's signals, sizes the scroll
 * bars, queues repaints, shows tool tips and reports cursor, selection and shape changes to the
 * accessibility layer. While the model has drawing off, scroll requests are only remembered, and
 * onModelChanged carries them out once drawing is on. The model is held through a QPointer that
 * turns null when the model is destroyed, so code that reads it tests it first. Scroll bar ranges
 * must be current before anything scrolls, because a bar cuts its value to its range.
 */
#include "gridview/gridview.h"

#include "gridview/gridaccessible.h"
#include "widgets/tooltiptext.h"
#include "widgets/twips.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tabulo {

namespace {

// The table interface of every grid, made by the accessibility layer when a screen
// reader (or a test) asks for it.
void installAccessibleFactory()
{
    // The initializer of a function-local static runs once, so the factory is installed with the
    // first grid and later grids skip it.
    static const bool installed = [] {
        QAccessible::installFactory(&GridViewAccessible::factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// A model that the view outlives still needs a table to answer from.
GridModel &emptyModel()
{
    // Built on first use and shared by all views that are constructed with a null model.
    static GridModel empty;
    return empty;
}

} // namespace

GridView::GridView(GridModel *model, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model),
      m_table(std::make_unique<GridTable>(model ? *model : emptyModel()))
{
    installAccessibleFactory();
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // Qt does not clear the viewport before a paint with this attribute, so the painting code must
    // cover each pixel of the area it is asked for, including the space beyond the last row and
    // column.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (!m_model)
        return;
    connect(m_model, &GridModel::changed, this, &GridView::onModelChanged);
    // Uses repaint(), which paints before the signal returns, where onModelChanged only queues an
    // update().
    connect(m_model, &GridModel::refreshRequested, this, [this] {
        updateScrollBars();
        viewport()->repaint();
    });
    connect(m_model, &GridModel::focusRequested, this, [this] { setFocus(Qt::OtherFocusReason); });
    connect(m_model, &GridModel::raiseRequested, this, [this] { raise(); });
    connect(m_model, &GridModel::scrollRequested, this, &GridView::onScrollRequested);
    connect(m_model, &GridModel::topRowRequested, this, &GridView::onTopRowRequested);
    connect(m_model, &GridModel::cursorMoved, this, &GridView::onCursorMoved);
    connect(m_model, &GridModel::cellLookChanged, this, [this](int row, int col) {
        updateCell(row, col);
        notifyCellSelection(row, col);
    });
    // Starts from the model's present shape, so that the first change signal does not report a
    // reset for rows and columns that were there from the beginning.
    m_notifiedShape = m_model->shapeVersion();
    syncTwipsPerPixel();
    updateScrollBars();
}

GridView::~GridView() = default;

void GridView::setTableShape(GridTable::Shape shape)
{
    m_table->setShape(std::move(shape));
}

void GridView::setCellSelected(GridTable::SelectedCell selected)
{
    m_table->setSelectedCell(std::move(selected));
}

QString GridView::cellDescription(int row, int col) const
{
    return m_cellDescription && m_model ? m_cellDescription(row, col) : QString();
}

void GridView::notifyCursorFocus()
{
    if (!m_model || !hasFocus() || !QAccessible::isActive())
        return;
    // The cursor cell comes in the table's own coordinates and goes to indexOf as it is, unlike
    // the grid row and column in notifyCellSelection, which are converted first. A negative index
    // means there is no child to name, and no event is sent.
    const auto [row, col] = m_table->cursorCell();
    auto *table = static_cast<GridViewAccessible *>(QAccessible::queryAccessibleInterface(this));
    const int index = table ? table->indexOf(row, col) : -1;
    if (index < 0)
        return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void GridView::notifyCellSelection(int row, int col)
{
    // Where the owner's rule says which cells are selected (by their colour), a cell's
    // new look may have put it in or out of the selection.
    if (!m_model || !m_table->hasSelectionRule() || !QAccessible::isActive())
        return;
    auto *table = static_cast<GridViewAccessible *>(QAccessible::queryAccessibleInterface(this));
    const int index = table ? table->indexOf(m_table->tableRow(row), m_table->tableCol(col)) : -1;
    if (index < 0)
        return;
    // The event tells the cell's present state, not a difference: a new look that leaves a
    // selected cell selected sends SelectionAdd again.
    const bool selected = m_table->isSelected(m_table->tableRow(row), m_table->tableCol(col));
    QAccessibleEvent event(this,
                           selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

void GridView::notifyShapeChange()
{
    if (!m_model || m_model->shapeVersion() == m_notifiedShape)
        return;
    // Recorded before the test for an active reader, so a change made while none is listening
    // counts as handled and is not announced later.
    m_notifiedShape = m_model->shapeVersion();
    if (!QAccessible::isActive())
        return;
    QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::ModelReset);
    QAccessible::updateAccessibility(&event);
}

// ---- model reactions ----

void GridView::onModelChanged()
{
    if (!m_model || !m_model->DrawingEnabled())
        return;
    // The new range has to be set first, since both pending scrolls below are limited by it. The
    // top row goes before the cell, which may then move the view a little further.
    updateScrollBars();
    if (m_pendingTopRow >= 0) {
        scrollToTopRow(m_pendingTopRow);
        m_pendingTopRow = -1;
    }
    if (m_pendingScroll) {
        m_pendingScroll = false;
        ensureCellVisible(m_pendingRow, m_pendingCol);
    }
    notifyShapeChange();
    viewport()->update();
}

void GridView::onScrollRequested(int row, int col)
{
    if (!m_model)
        return;
    if (!m_model->DrawingEnabled()) {
        // Geometry may be rebuilt many times during bulk work; scroll once drawing
        // is on again.
        m_pendingScroll = true;
        m_pendingRow = row;
        m_pendingCol = col;
        return;
    }
    updateScrollBars();
    ensureCellVisible(row, col);
}

void GridView::onTopRowRequested(int row)
{
    if (!m_model)
        return;
    if (!m_model->DrawingEnabled()) {
        // Done once drawing is on again. It replaces a cell asked into view before
        // it; a cell asked after it is brought into view from the new top.
        m_pendingTopRow = row;
        m_pendingScroll = false;
        return;
    }
    updateScrollBars();
    scrollToTopRow(row);
}

// Callers must have checked m_model and brought the scroll bars up to date.
void GridView::scrollToTopRow(int row)
{
    QScrollBar *v = verticalScrollBar();
    // Heading rows do not scroll, so asking for one gives the first scrolling row: with 2 fixed
    // rows, row 0 becomes row 2.
    const qint64 top = m_model->scrollRowTop(std::max(row, m_model->FixedRowCount()));
    // Clamped in 64 bits before narrowing to int. Rows near the end may not reach the top: an
    // offset of 5000 with a maximum of 4200 scrolls to 4200.
    v->setValue(int(std::clamp<qint64>(top, 0, v->maximum())));
}

void GridView::updateCell(int row, int col)
{
    if (!m_model || !m_model->DrawingEnabled())
        return;
    QRect rect = cellRect(row, col);
    if (row >= 0 && row < m_model->FixedRowCount())
        rect = QRect(0, rect.top(), viewport()->width(), rect.height());
    if (!rect.isEmpty())
        viewport()->update(rect);
}

void GridView::onCursorMoved(int row, int col)
{
    // With m_keepRowsInPlace set, row -1 is passed, so that only the column names a place to
    // scroll to.
    onScrollRequested(m_keepRowsInPlace ? -1 : row, col);
    if (m_model && m_model->DrawingEnabled()) {
        // The frame leaves the old cell and goes round the new one; from or to a heading
        // cell it goes from or to round the whole body.
        const auto onData = [this](int r, int c) {
            return r >= m_model->FixedRowCount() && c >= m_model->FixedColCount();
        };
        // With one fixed row and column, a move from (5,3) to (6,3) repaints two cells, while one
        // from (0,3) repaints the whole viewport. The shown cell starts as -1, so the first move
        // also repaints everything.
        if (onData(m_shownCursorRow, m_shownCursorCol) && onData(row, col)) {
            updateCell(m_shownCursorRow, m_shownCursorCol);
            updateCell(row, col);
        } else {
            viewport()->update();
        }
        m_shownCursorRow = row;
        m_shownCursorCol = col;
        notifyShapeChange();
        notifyCursorFocus();
    }
}

void GridView::syncTwipsPerPixel()
{
    if (!m_model)
        return;
    const double twips = twipsPerPixel(*this);
    // Compared with a tolerance, so that rounding noise in the ratio does not set the model again.
    if (std::abs(m_model->twipsPerPixel() - twips) > 1e-9)
        m_model->setTwipsPerPixel(twips);
}

void GridView::updateScrollBars()
{
    // With drawing off the model may be half-way through a change (its rows being moved
    // by other threads); the bars follow when drawing is on again.
    if (!m_model || !m_model->DrawingEnabled())
        return;
    const qint64 rowsHeight = m_model->scrollRowsHeight();
    // The maximum is the height that does not fit: 10000 pixels of rows in a body of 600 give
    // 9400, and rows that all fit give 0. Larger totals than an int holds stop at INT_MAX.
    const int vMax = int(std::clamp<qint64>(rowsHeight - bodyHeight(), 0, INT_MAX));
    QScrollBar *v = verticalScrollBar();
    v->setRange(0, vMax);
    v->setPageStep(std::max(1, bodyHeight()));
    // One step is a default row converted from twips to pixels: 300 twips at 15 per pixel make 20.
    // It is at least 1, so the arrows still move the view when rows are tiny.
    v->setSingleStep(
        std::max(1, int(std::lround(m_model->defaultRowHeight() / m_model->twipsPerPixel()))));

    qint64 colsWidth = 0;
    // Starts after the fixed columns, which stay in view and add nothing to the scrolling range.
    for (int c = m_model->FixedColCount(); c < m_model->Cols(); ++c)
        colsWidth += m_model->colWidthPx(c);
    const int hMax = int(std::clamp<qint64>(colsWidth - bodyWidth(), 0, INT_MAX));
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, hMax);
    h->setPageStep(std::max(1, bodyWidth()));
    h->setSingleStep(20);
}

// ---- widget events ----

void GridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void GridView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The ratio comes before the bars because their row step is computed from it.
    syncTwipsPerPixel();
    updateScrollBars();
}

void GridView::scrollContentsBy(int, int)
{
    // The whole viewport is repainted instead of shifting its pixels, because the headings must
    // stay where they are while the body moves.
    if (m_model && m_model->DrawingEnabled())
        viewport()->update();
}

void GridView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
    notifyCursorFocus();
}

void GridView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

QString GridView::toolTipAt(int row, int col) const
{
    if (!m_model || row < 0 || col < 0)
        return {};
    const QString whole = cutText(row, col);
    const QString hint = m_cellToolTip ? m_cellToolTip(row, col) : QString();
    // With at most one text present, that one is returned without a line break; with neither, the
    // result is empty, which viewportEvent takes as no tip.
    if (whole.isEmpty() || hint.isEmpty())
        return whole.isEmpty() ? hint : whole;
    return whole + QLatin1Char('\n') + hint;
}

bool GridView::viewportEvent(QEvent *event)
{
    // Clears the mouse cell when the pointer leaves, and only if one is set. The event still goes
    // on to the base class.
    if (event->type() == QEvent::Leave && m_model && m_model->MouseCellRow() >= 0)
        m_model->setMouseCell(-1, -1);
    if (event->type() == QEvent::ToolTip && m_model) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos().y());
        const int col = colAt(help->pos().x());
        const QString tip = toolTipAt(row, col);
        // Also reached when the pointer is outside the cells, as toolTipAt returns an empty text
        // for row or column -1; a tip still showing from another cell is then hidden.
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Shown while the pointer stays over the cell.
            QToolTip::showText(help->globalPos(), wrappedToolTip(tip), viewport(),
                               cellRect(row, col));
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}
} // namespace tabulo
