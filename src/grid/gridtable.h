#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

// A grid as the table that a screen reader reads: its rows are the shown data rows (the
// rows below the fixed ones), its columns the shown columns from a first column on; the
// last fixed row gives the column headings, chosen columns give each row's heading, the
// fixed rows above the headings are the caption. Hidden rows and columns are left out.
// Cell texts are as the grid shows them, numbers and dates in their column's format.
//
// The table keeps no texts, only where its rows and columns lie in the grid, built again
// after any change of the grid's rows or columns (shapeVersion): the rows in blocks,
// each with the count of shown rows before it, so that finding a row either way costs
// a scan of one block however many rows the grid has.
namespace tabulo {

class GridModel;

class GridTable
{
public:
    // Which columns belong: from firstColumn on; the texts of rowHeadings name a row.
    struct Shape
    {
        int firstColumn = 0;
        std::vector<int> rowHeadings;
    };
    // Whether a grid cell is selected; by default, whether it lies in the grid's
    // selected range.
    using SelectedCell = std::function<bool(int row, int col)>;

    explicit GridTable(const GridModel &grid);

    void setShape(Shape shape);
    const Shape &shape() const { return m_shape; }
    void setSelectedCell(SelectedCell selected) { m_selected = std::move(selected); }
    bool hasSelectionRule() const { return bool(m_selected); }

    int rowCount() const;
    int columnCount() const;
    // Grid row and column of a table cell; -1 outside the table.
    int gridRow(int row) const;
    int gridCol(int col) const;
    // Table row and column of a grid cell; -1 for a row or column the table leaves out.
    int tableRow(int gridRow) const;
    int tableCol(int gridCol) const;

    QString cellText(int row, int col) const;
    QString columnHeading(int col) const;
    // The row's heading texts, joined by ", "; empty where the shape names none.
    QString rowHeading(int row) const;
    // The distinct texts of the shown fixed rows above the headings, in order.
    QString caption() const;
    bool isSelected(int row, int col) const;
    // The table cell of the grid's cursor; -1, -1 when it is on no cell of the table.
    std::pair<int, int> cursorCell() const;

    // The text a grid cell shows: numbers and dates of data rows in their column's
    // format, every other text as stored.
    static QString shownText(const GridModel &grid, int row, int col);

private:
    void refresh() const;

    const GridModel &m_grid;
    Shape m_shape;
    SelectedCell m_selected;
    // Built for a shape version of the grid.
    mutable bool m_built = false;
    mutable quint64 m_version = 0;
    mutable std::vector<int> m_cols;        // the grid column of each table column
    mutable std::vector<int> m_tableColOf;  // the table column of each grid column, or -1
    mutable std::vector<int> m_shownBefore; // per block of rows: shown rows before it
    mutable int m_rows = 0;
};

} // namespace tabulo
