#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include <deque>

// The painted grid as the desktop's accessibility layer sees it: a table whose cells,
// column and row headings and caption are interfaces of their own, read from the view's
// GridTable (grid/gridtable.h), which says which rows and columns there are and what they
// hold. Cell and heading interfaces are made when asked for and kept, by row and column,
// in a cache of at most kCachedCells; the cache is dropped whenever the grid's rows or
// columns change.
namespace tabulo {

class GridView;

class GridViewAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    static constexpr int kCachedCells = 4096;

    explicit GridViewAccessible(GridView *view);
    ~GridViewAccessible() override;
    GridViewAccessible(const GridViewAccessible &) = delete;
    GridViewAccessible &operator=(const GridViewAccessible &) = delete;

    // Made by the accessibility layer for every GridView.
    static QAccessibleInterface *factory(const QString &className, QObject *object);

    GridView *view() const;

    // QAccessibleInterface
    void *interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface *caption() const override;
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int row) const override;
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override {}

    // The heading of a column (row -1) or of a row (column -1); nullptr when the grid
    // has none there.
    QAccessibleInterface *heading(int row, int column) const;
    // Drops every cell and heading interface made so far.
    void dropCells() const;
    // The child index of a table cell; -1 when it has none.
    int indexOf(int row, int column) const;

private:
    enum class Kind : quint64 { Cell = 0, ColumnHeading = 1, RowHeading = 2, Caption = 3 };
    QAccessibleInterface *cached(Kind kind, int row, int column) const;
    void checkShape() const;

    mutable QHash<quint64, QAccessible::Id> m_cells;
    mutable std::deque<quint64> m_order; // oldest first, for the bound
    mutable quint64 m_shapeVersion = 0;
};

} // namespace tabulo
