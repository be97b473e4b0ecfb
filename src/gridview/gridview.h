#pragma once

#include "grid/gridmodel.h"
#include "grid/gridtable.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFontMetrics>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRawFont>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;

// The painted grid: shows one GridModel and turns mouse and keyboard input into the
// model's operations and into the grid's notifications (the signals below). Fixed rows
// and columns stay in view as headings while the rest scrolls by pixels; hidden rows
// and columns take no room. Only the rows of one screenful are visited when painting,
// found through the model's prefix sum of row heights, so a million rows paint as fast
// as a hundred. The view does not own the model; a model destroyed before its view
// leaves the view empty and deaf to input.
namespace tabulo {

class GridView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit GridView(GridModel *model, QWidget *parent = nullptr);
    ~GridView() override;
    GridView(const GridView &) = delete;
    GridView &operator=(const GridView &) = delete;

    GridModel *model() const { return m_model; }

    // Viewport coordinates of a cell, without any merged span; an empty rectangle for a
    // hidden row or column or a cell outside the grid. A non-fixed cell scrolled out of
    // view gets a rectangle outside the viewport (or under the headings).
    QRect cellRect(int row, int col) const;
    QPoint cellCenter(int row, int col) const;
    // The row and column at a viewport position; -1 outside the cells.
    int rowAt(int y) const;
    int colAt(int x) const;

    // Scrolls so that a cell is in view (a fixed row or column is always in view).
    void ensureCellVisible(int row, int col);

    // The tool tip shown over a cell; an empty text shows none. A cell whose text does
    // not fit shows its whole text, then this tip on a line of its own.
    using CellToolTip = std::function<QString(int row, int col)>;
    void setCellToolTip(CellToolTip toolTip) { m_cellToolTip = std::move(toolTip); }
    // The text of a cell as it is painted when it does not fit where it is painted (its
    // cell, or the run of merged heading cells it belongs to); empty when it fits or
    // the cell is not shown. A text too long for a tip is cut after its first thousands
    // of characters.
    QString cutText(int row, int col) const;
    // The tip shown over a cell: its cut text, then the cell's tool tip.
    QString toolTipAt(int row, int col) const;

    // The grid as the accessibility layer reads it (a screen reader): which columns count
    // and name the rows, which cells are selected, and what a cell's description says.
    const GridTable &table() const { return *m_table; }
    void setTableShape(GridTable::Shape shape);
    void setCellSelected(GridTable::SelectedCell selected);
    void setCellDescription(CellToolTip description) { m_cellDescription = std::move(description); }
    QString cellDescription(int row, int col) const;

    // The key code that the grid's key notifications carry for a Qt key: the
    // codes of the Windows keyboard (65 for A, 13 for Enter, 93 for the menu key).
    static int virtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers = {});
    // Shift 1, Ctrl 2, Alt 4.
    static int shiftState(Qt::KeyboardModifiers modifiers);

Q_SIGNALS:
    // The grid's notifications, in the order a user's action raises them: a press
    // reports mousePressed (with the mouse cell already updated in the model), then
    // the cursor moves; the release of the left button reports clicked (not after a
    // column drag or a resize); a double-click reports doubleClicked, its first click
    // having moved the cursor. Shift states: 1 Shift, 2 Ctrl, 4 Alt.
    void clicked();
    void doubleClicked();
    // keyCode: the Windows virtual-key code (see virtualKeyCode). Emitted before the
    // view moves the cursor for the key.
    void keyPressed(int keyCode, int shift);
    void keyReleased(int keyCode, int shift);
    // button: 1 left, 2 right, 4 middle; x and y in pixels in viewport() coordinates.
    void mousePressed(int button, int shift, int x, int y);
    // After the user resized a row (col -1) or a column (row -1) by its border.
    void resizedByUser(int row, int col);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    enum class Drag { None, Select, ColumnPending, Column, ResizeCol, ResizeRow };

    void onModelChanged();
    void onScrollRequested(int row, int col);
    void onTopRowRequested(int row);
    void scrollToTopRow(int row);
    void onCursorMoved(int row, int col);
    // Tells the accessibility layer that the cursor cell has the focus (while the grid
    // has it), and that the rows and columns changed when they did.
    void notifyCursorFocus();
    // Repaints one cell (a heading cell with its whole row, which may be drawn merged).
    void updateCell(int row, int col);
    void notifyShapeChange();
    void notifyCellSelection(int row, int col);
    void syncTwipsPerPixel();
    void updateScrollBars();

    int fixedRowsHeight() const;
    int fixedColsWidth() const;
    // Viewport x of every column's left edge; hidden columns get the x where they
    // would stand and no width.
    void columnLefts(std::vector<int> &lefts) const;
    int rowTop(int row) const; // viewport y of a visible row
    int bodyHeight() const;
    int bodyWidth() const;

    // Hit tests in the heading area for resizing: the column whose right border (or
    // the row whose bottom border) lies within a few pixels; -1 when none.
    int columnBorderAt(const QPoint &pos) const;
    int rowBorderAt(const QPoint &pos) const;
    int dropBoundaryAt(int x) const;

    int nextVisibleRow(int row) const;     // -1 when none
    int previousVisibleRow(int row) const; // -1 when none
    int nextVisibleCol(int col) const;
    int previousVisibleCol(int col) const;
    int nextShownCol(int col) const; // fixed columns included
    int firstVisibleRow() const;
    int lastVisibleRow() const;
    int firstVisibleCol() const;
    int lastVisibleCol() const;
    int rowAtBodyOffset(qint64 y) const;

    bool moveCursorTo(int row, int col);
    void extendSelectionTo(int row, int col);
    void selectBetween(int row1, int col1, int row2, int col2);
    void updateMouseCell(const QPoint &pos);

    // The areas of one paint in viewport coordinates, drawn in this order.
    struct PaintAreas
    {
        QRect body;     // the scrolled cells
        QRect rowHeads; // the fixed columns beside them
        QRect colHeads; // the fixed rows above them
        QRect corner;   // where fixed rows and fixed columns meet
        // Where the last shown column and row end; the workspace lies beyond.
        int gridRight = 0;
        int gridBottom = 0;
    };
    void collectPaintedRows(int height);
    PaintAreas paintAreasFor(const QRect &area) const;
    void paintWorkspace(QPainter &painter, const QRect &area, const PaintAreas &areas) const;
    void paintSelectionWash(QPainter &painter, const QRect &body) const;
    void paintCursorFrame(QPainter &painter, const QRect &body) const;
    void paintDropMarker(QPainter &painter, const QRect &area, int gridBottom) const;
    void paintCells(QPainter &painter, const QRect &clip, const std::vector<int> &rows, int col1,
                    int col2, bool headingArea);
    void paintCell(QPainter &painter, int row, int col, const QRect &rect, bool heading);
    void paintMergedRow(QPainter &painter, int row, const QRect &area, int col1, int col2);
    struct GlyphFont
    {
        float size = 0.f;
        bool bold = false;
        QRawFont raw;
        std::array<quint32, 128> glyphs{};
        std::array<qreal, 128> advances{};
        int ascent = 0;
        int height = 0;
        bool usable = false;
    };
    const GlyphFont &glyphFontFor(const CellLook &look);
    template <typename Text> bool layoutPrintable(const Text &text, const GlyphFont &font);
    Qt::Alignment horizontalAlignment(const CellLook &look, QByteArrayView stored) const;
    void paintText(QPainter &painter, const QRect &rect, QByteArrayView utf8, const QString *shown,
                   const CellLook &look, bool heading, Qt::Alignment horizontal);
    QColor backColourOf(const CellLook &look, bool heading) const;
    QColor foreColourOf(const CellLook &look, bool heading) const;
    const QFont &fontFor(const CellLook &look);

    QPointer<GridModel> m_model;
    CellToolTip m_cellToolTip;
    CellToolTip m_cellDescription;
    std::unique_ptr<GridTable> m_table;
    quint64 m_notifiedShape = 0;
    int m_shownCursorRow = -1; // the cursor cell the view last framed
    int m_shownCursorCol = -1;

    Drag m_drag = Drag::None;
    QPoint m_pressPos;
    int m_pressRow = -1;
    int m_pressCol = -1;
    int m_anchorRow = -1;
    int m_anchorCol = -1;
    int m_resizeIndex = -1;
    int m_resizeStart = 0; // size in pixels when the resize began
    int m_dropBoundary = -1;
    bool m_pressWasDouble = false;
    bool m_leftPressed = false;
    bool m_keepRowsInPlace = false;

    bool m_pendingScroll = false;
    int m_pendingRow = -1;
    int m_pendingCol = -1;
    int m_pendingTopRow = -1;

    // Per paint, reused so that a paint does not allocate.
    std::vector<int> m_lefts;
    std::vector<int> m_fixedRowList;
    std::vector<int> m_bodyRowList;
    QPalette m_palette;
    QFont m_cellFont;
    float m_cellFontSize = -1.f;
    bool m_cellFontBold = false;
    QRect m_areaClip;
    bool m_painterFontSet = false;
    float m_painterFontSize = 0.f;
    bool m_painterBold = false;
    QColor m_painterPen;
    QFontMetrics m_metrics{QFont()};
    std::vector<GlyphFont> m_glyphFonts; // per distinct cell font, while the grid font stays
    QFont m_glyphBaseFont;
    QList<quint32> m_glyphIndexes;
    QList<QPointF> m_glyphPositions;
    int m_glyphAdvance = 0;
    std::vector<QRect> m_lines; // grid lines, one pixel wide or high
};

} // namespace tabulo
