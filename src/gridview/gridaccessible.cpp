/*
 * Presents a grid view to Qt's accessibility layer as a table whose children are its cells.
 * GridViewAccessible answers for the table and makes objects for cells, headings and the caption
 * on demand through cached(), which keeps a limited number of them under packed keys. Such an
 * object stores only its place and asks the view and its table for everything else. Places are
 * table rows and columns, mapped to grid rows and columns where the view or model needs them. A
 * changed shape version of the model drops the objects at the next lookup.
 */
#include "gridview/gridaccessible.h"

#include "grid/gridmodel.h"
#include "grid/gridtable.h"
#include "gridview/gridview.h"

#include <QWindow>

#include <climits>

namespace tabulo {

namespace {

// One cell of the table, or one of its headings or its caption: what it says is read
// from the view's table each time it is asked, by its table row and column.
class GridPartAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // The values must run in the same order as GridViewAccessible's Kind, because cached() casts
    // one to the other.
    enum class Part { Cell, ColumnHeading, RowHeading, Caption };

    GridPartAccessible(GridView *view, Part part, int row, int column)
        : m_view(view), m_part(part), m_row(row), m_column(column)
    {
    }

    // The QPointer turns null when the view is destroyed, so an object a screen reader still holds
    // answers as invalid instead of reaching a dead view.
    bool isValid() const override { return m_view && m_view->model(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const GridTable &table = m_view->table();
        switch (t) {
        case QAccessible::Name:
            switch (m_part) {
            case Part::Cell:
                return table.cellText(m_row, m_column);
            case Part::ColumnHeading:
                return table.columnHeading(m_column);
            case Part::RowHeading:
                return table.rowHeading(m_row);
            case Part::Caption:
                return table.caption();
            }
            return {};
        case QAccessible::Description:
            if (m_part != Part::Cell)
                return {};
            return m_view->cellDescription(table.gridRow(m_row), table.gridCol(m_column));
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const GridTable &table = m_view->table();
        QRect shown;
        switch (m_part) {
        case Part::Cell:
            shown = m_view->cellRect(table.gridRow(m_row), table.gridCol(m_column));
            break;
        case Part::ColumnHeading:
            // The last fixed row stands for the whole heading: with two fixed rows, that is grid
            // row 1.
            shown = m_view->cellRect(m_view->model()->FixedRowCount() - 1, table.gridCol(m_column));
            break;
        case Part::RowHeading: {
            const int row = table.gridRow(m_row);
            // A row heading may spread over several grid columns; its rectangle is the union of
            // their cells.
            for (const int c : table.shape().rowHeadings)
                shown |= m_view->cellRect(row, c);
            break;
        }
        // The caption has no place in the grid, so its rectangle stays empty.
        case Part::Caption:
            break;
        }
        if (shown.isEmpty())
            return {};
        QWidget *port = m_view->viewport();
        // cellRect is in viewport coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(port->mapToGlobal(shown.topLeft()), shown.size());
    }

    QAccessible::Role role() const override
    {
        switch (m_part) {
        case Part::Cell:
            return QAccessible::Cell;
        case Part::ColumnHeading:
            return QAccessible::ColumnHeader;
        case Part::RowHeading:
            return QAccessible::RowHeader;
        case Part::Caption:
            break;
        }
        return QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.readOnly = true;
        // Headings and the caption are read-only and nothing more; the states below belong to
        // cells.
        if (m_part != Part::Cell)
            return state;
        const GridTable &table = m_view->table();
        state.focusable = true;
        state.selectable = true;
        state.selected = table.isSelected(m_row, m_column);
        const auto [row, column] = table.cursorCell();
        // The cursor cell counts as focused only while the view itself has the keyboard focus.
        state.focused = m_view->hasFocus() && row == m_row && column == m_column;
        state.active = state.focused;
        const QRect shown = m_view->cellRect(table.gridRow(m_row), table.gridCol(m_column));
        state.invisible = shown.isEmpty();
        // A cell that shows even partly in the viewport is not offscreen.
        state.offscreen = !m_view->viewport()->rect().intersects(shown);
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Headings and the caption get nullptr here, so that clients do not take them for cells
        // with a row and column index.
        if (type == QAccessible::TableCellInterface && m_part == Part::Cell)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return isValid() && m_view->table().isSelected(m_row, m_column);
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override
    {
        // Row -1 asks for the column's heading. It comes from the view's own cache, so cells of
        // one column share one heading object while it stays cached.
        QAccessibleInterface *heading =
            tableInterface() ? tableInterface()->heading(-1, m_column) : nullptr;
        return heading ? QList<QAccessibleInterface *>{heading} : QList<QAccessibleInterface *>{};
    }
    QList<QAccessibleInterface *> rowHeaderCells() const override
    {
        QAccessibleInterface *heading =
            tableInterface() ? tableInterface()->heading(m_row, -1) : nullptr;
        return heading ? QList<QAccessibleInterface *>{heading} : QList<QAccessibleInterface *>{};
    }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    // The cast is unchecked: it relies on factory() having made the interface that Qt holds for
    // the view.
    GridViewAccessible *tableInterface() const
    {
        return m_view ? static_cast<GridViewAccessible *>(
                            QAccessible::queryAccessibleInterface(m_view.data()))
                      : nullptr;
    }

    QPointer<GridView> m_view;
    Part m_part;
    int m_row;
    int m_column;
};

// Packs kind, row and column into one key: the kind in the top two bits, then 31 bits each for row
// and column. Adding 1 turns the -1 of headings and the caption into 0, so it cannot spill into
// other fields. Row 2, column 3 gives (3 << 31) | 4 below the kind.
quint64 keyOf(quint64 kind, int row, int column)
{
    return (kind << 62) | (quint64(quint32(row + 1)) << 31) | quint64(quint32(column + 1));
}

} // namespace

GridViewAccessible::GridViewAccessible(GridView *view) : QAccessibleWidget(view, QAccessible::Table)
{
    if (view->model())
        m_shapeVersion = view->model()->shapeVersion();
}

// The parts are registered with Qt one by one and would outlive this object if they were not
// deleted here.
GridViewAccessible::~GridViewAccessible()
{
    dropCells();
}

QAccessibleInterface *GridViewAccessible::factory(const QString &className, QObject *object)
{
    // The string must equal the class name in GridView's meta-object, namespace included. For
    // other classes nullptr lets Qt go on to its other factories.
    if (className == QLatin1String("tabulo::GridView") && object && object->isWidgetType())
        return new GridViewAccessible(static_cast<GridView *>(object));
    return nullptr;
}

GridView *GridViewAccessible::view() const
{
    return static_cast<GridView *>(widget());
}

void *GridViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString GridViewAccessible::text(QAccessible::Text t) const
{
    QString own = QAccessibleWidget::text(t);
    // A name set on the widget wins; the table's caption only fills in for an empty one.
    if (t == QAccessible::Name && own.isEmpty() && view()->model())
        return view()->table().caption();
    return own;
}

// Rows and columns held by the parts mean something only for the shape they were made under, so a
// new version discards them all. Without a model nothing is dropped.
void GridViewAccessible::checkShape() const
{
    const GridModel *model = view()->model();
    if (model && model->shapeVersion() != m_shapeVersion) {
        dropCells();
        m_shapeVersion = model->shapeVersion();
    }
}

void GridViewAccessible::dropCells() const
{
    // The map is emptied before the deletions, so that anything reached from one of them finds no
    // id that is about to go.
    const QHash<quint64, QAccessible::Id> cells = std::exchange(m_cells, {});
    m_order.clear();
    for (const QAccessible::Id id : cells)
        QAccessible::deleteAccessibleInterface(id);
}

// Returns the registered object for this place or makes one. The shape check comes first, so that
// a part of an older shape is not handed out. Eviction goes by age of creation, not by last use: a
// lookup that finds its object does not move it in m_order.
QAccessibleInterface *GridViewAccessible::cached(Kind kind, int row, int column) const
{
    checkShape();
    const quint64 key = keyOf(quint64(kind), row, column);
    if (const auto found = m_cells.constFind(key); found != m_cells.constEnd()) {
        // Qt may have deleted the object in the meantime; its id then finds nothing, and the stale
        // entry gives way to a new object.
        if (QAccessibleInterface *known = QAccessible::accessibleInterface(found.value()))
            return known;
        m_cells.erase(found);
    }
    while (m_cells.size() >= kCachedCells && !m_order.empty()) {
        const quint64 oldest = m_order.front();
        m_order.pop_front();
        // A key in the queue may have lost its entry already; it is then just taken off.
        if (const auto old = m_cells.constFind(oldest); old != m_cells.constEnd()) {
            QAccessible::deleteAccessibleInterface(old.value());
            m_cells.erase(old);
        }
    }
    const auto part = static_cast<GridPartAccessible::Part>(kind);
    auto *made = new GridPartAccessible(view(), part, row, column);
    // Registering hands the object to Qt's cache, so from here on it is released by its id and not
    // with delete.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
    m_order.push_back(key);
    return made;
}

// Without a model the table counts as empty, and view()->table() is not asked.
int GridViewAccessible::rowCount() const
{
    return view()->model() ? view()->table().rowCount() : 0;
}

int GridViewAccessible::columnCount() const
{
    return view()->model() ? view()->table().columnCount() : 0;
}

// Numbers the cells row by row: with 5 columns, row 2, column 3 is 2 * 5 + 3 = 13. The product is
// taken in 64 bits so that a huge grid cannot overflow it. Places outside the table, or with an
// index beyond int, give -1, which cellAt() also uses as its bounds check.
int GridViewAccessible::indexOf(int row, int column) const
{
    const qint64 index = qint64(row) * columnCount() + column;
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount() || index > INT_MAX)
        return -1;
    return int(index);
}

QAccessibleInterface *GridViewAccessible::cellAt(int row, int column) const
{
    if (indexOf(row, column) < 0)
        return nullptr;
    return cached(Kind::Cell, row, column);
}

// A negative row asks for a column heading; otherwise the column is ignored. The unused coordinate
// goes into the cache as -1, so that each heading has a single key.
QAccessibleInterface *GridViewAccessible::heading(int row, int column) const
{
    const GridModel *model = view()->model();
    if (!model)
        return nullptr;
    if (row < 0) {
        if (column < 0 || column >= columnCount() || model->FixedRowCount() == 0)
            return nullptr;
        return cached(Kind::ColumnHeading, -1, column);
    }
    if (row >= rowCount() || view()->table().shape().rowHeadings.empty())
        return nullptr;
    return cached(Kind::RowHeading, row, -1);
}

QAccessibleInterface *GridViewAccessible::caption() const
{
    if (!view()->model() || view()->table().caption().isEmpty())
        return nullptr;
    return cached(Kind::Caption, -1, -1);
}

QAccessibleInterface *GridViewAccessible::child(int index) const
{
    const int columns = columnCount();
    // Without columns the division below would be by zero. An index past the last row is caught by
    // cellAt().
    if (index < 0 || columns == 0)
        return nullptr;
    return cellAt(index / columns, index % columns);
}

int GridViewAccessible::childCount() const
{
    // Only cells count as children; headings and the caption are reached through their own
    // methods. The count stops at INT_MAX, the limit indexOf() keeps too.
    return int(std::min<qint64>(qint64(rowCount()) * columnCount(), INT_MAX));
}

int GridViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    if (!child || child->role() != QAccessible::Cell)
        return -1;
    // The cast is needed because tableCellInterface() is not const; nothing is changed through it.
    const auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    return cell ? indexOf(cell->rowIndex(), cell->columnIndex()) : -1;
}

QAccessibleInterface *GridViewAccessible::childAt(int x, int y) const
{
    GridView *grid = view();
    if (!grid->model())
        return nullptr;
    const QPoint at = grid->viewport()->mapFromGlobal(QPoint(x, y));
    const GridTable &table = grid->table();
    // The point goes from screen to viewport, to grid row and column, to table row and column;
    // where that ends outside the table, cellAt() gives nullptr.
    return cellAt(table.tableRow(grid->rowAt(at.y())), table.tableCol(grid->colAt(at.x())));
}

QAccessibleInterface *GridViewAccessible::focusChild() const
{
    if (!view()->model() || !view()->hasFocus())
        return nullptr;
    const auto [row, column] = view()->table().cursorCell();
    return cellAt(row, column);
}

int GridViewAccessible::selectedCellCount() const
{
    // Builds the whole list to count it, so the count has the same ceiling as selectedCells().
    return int(selectedCells().size());
}

QList<QAccessibleInterface *> GridViewAccessible::selectedCells() const
{
    // The cells of the grid's selected range, or of its first rows and columns where a
    // selection rule of the grid's owner decides (a level grid's yellow cells): enough for
    // a screen reader to say what is selected without reading a whole ledger.
    QList<QAccessibleInterface *> cells;
    const GridModel *model = view()->model();
    if (!model)
        return cells;
    const GridTable &table = view()->table();
    const CellRange range = model->ReadSelection();
    // A range that starts above the first table row, in the fixed rows, is read from row 0.
    int row1 = std::max(table.tableRow(range.row1), 0);
    int row2 = table.tableRow(range.row2);
    if (table.hasSelectionRule()) {
        // With a selection rule the range says nothing about which cells are selected, so the scan
        // covers all rows.
        row1 = 0;
        row2 = rowCount() - 1;
    }
    // Limits the cells found, not the rows visited: with 10 columns all selected from row 0, the
    // scan ends six cells into row 409. Where few cells are selected, it may run through every row
    // of the range.
    constexpr qsizetype kMost = 4096;
    for (int r = row1; r >= 0 && r <= row2 && cells.size() < kMost; ++r) {
        for (int c = 0; c < columnCount() && cells.size() < kMost; ++c) {
            if (table.isSelected(r, c))
                cells << cellAt(r, c);
        }
    }
    return cells;
}

QString GridViewAccessible::columnDescription(int column) const
{
    return view()->model() ? view()->table().columnHeading(column) : QString();
}

QString GridViewAccessible::rowDescription(int row) const
{
    return view()->model() ? view()->table().rowHeading(row) : QString();
}

} // namespace tabulo
