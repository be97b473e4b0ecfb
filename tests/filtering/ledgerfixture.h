#pragma once

#include "filtering/filterengine.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QList>
#include <QStringList>

#include <optional>

// A small ledger grid laid out as the ledger load leaves it (rows 0 to 3 headings with
// the titles in row 3, data from row 4, columns 0 and 1 the code and report columns),
// with the stack, the captions and a host that records what it is asked.
namespace tabulo::test {

struct LedgerColumn
{
    QString title;
    int type = text::DataType::Text;
};

inline void fillLedger(GridModel &grid, const QList<LedgerColumn> &columns,
                       const QList<QStringList> &lines)
{
    grid.setCols(2 + int(columns.size()));
    grid.setRows(4 + int(lines.size()));
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    grid.setTextMatrix(3, 0, QStringLiteral("Code"));
    grid.setTextMatrix(3, 1, QStringLiteral("Columns"));
    for (int c = 0; c < columns.size(); ++c) {
        grid.setTextMatrix(3, 2 + c, columns[c].title);
        grid.setColDataType(2 + c, columns[c].type);
        grid.setColumnKey(2 + c, QString::number(2 + c));
    }
    for (int r = 0; r < lines.size(); ++r) {
        grid.setTextMatrix(4 + r, 0, QStringLiteral("4000"));
        for (int c = 0; c < lines[r].size() && c < columns.size(); ++c)
            grid.setTextMatrix(4 + r, 2 + c, lines[r][c]);
    }
    grid.setRowHidden(2, true);
}

// Date, Name, Amount; loaded in an order that no sort gives.
inline void fillSampleLedger(GridModel &grid)
{
    fillLedger(grid,
               {{"Date", text::DataType::Date},
                {"Name", text::DataType::Text},
                {"Amount", text::DataType::Numeric}},
               {{"05/01/2020", "Diesel", "30.00"},
                {"01/01/2020", "Pig feed", "10.5"},
                {"04/01/2020", "Diesel", "-7"},
                {"02/01/2020", "Pig feeder", "100"},
                {"03/01/2020", "Seed", "10.50"}});
}

// The texts of a column in the data rows that are shown, top to bottom.
inline QStringList visibleColumn(const GridModel &grid, int col)
{
    QStringList out;
    for (int r = 4; r < grid.Rows(); ++r) {
        if (!grid.RowHidden(r))
            out << grid.TextMatrix(r, col);
    }
    return out;
}

// An entry from its five fields; an empty sort code leaves the sort as it is.
inline filtering::FilterEntry entry(const QString &sortCode, int col, const QString &v1,
                                    const QString &v2, const QString &comparison)
{
    filtering::FilterEntry e;
    e.setSortCode(sortCode);
    e.filterColumn = std::int16_t(col);
    e.value1 = v1;
    e.value2 = v2;
    e.comparison = comparison;
    return e;
}

inline QStringList wholeColumn(const GridModel &grid, int col)
{
    QStringList out;
    for (int r = 4; r < grid.Rows(); ++r)
        out << grid.TextMatrix(r, col);
    return out;
}

struct LedgerState
{
    GridModel ledger;
    filtering::FilterStack stack;
    QString filterCaption = kFilterCaptionLabel;
    QString sortCaption = kSortCaptionLabel;
    int totalsComputed = 0;
    int pointerRestored = 0;
    std::optional<bool> removeItemsEnabled;
    std::optional<bool> backEnabled;
    filtering::FilterContext context{ledger, stack, filterCaption, sortCaption};

    LedgerState()
    {
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        context.host.computeLedgerTotals = [this] { ++totalsComputed; };
        context.host.restoreMousePointer = [this] { ++pointerRestored; };
        context.host.setRemoveItemsEnabled = [this](bool on) { removeItemsEnabled = on; };
        context.host.setBackEnabled = [this](bool on) { backEnabled = on; };
        stack.resetFilterStack();
    }

    // A right-click on the ledger cell: both the window's and the ledger's copies.
    void rightClick(int row, int col)
    {
        context.menuRow = context.ledgerMenuRow = row;
        context.menuCol = context.ledgerMenuCol = col;
    }

    // Pushes an entry on the column that stands at col, with that column's key as the
    // commands give it, and applies it on top of the present view.
    void push(const QString &sortCode, int col, const QString &v1, const QString &v2,
              const QString &comparison)
    {
        stack.currentFilter = entry(sortCode, col, v1, v2, comparison);
        stack.currentFilter.columnKey = ledger.ColumnKey(col);
        stack.pushFilter();
        filtering::applyFilterSort(context, stack.entryCount());
    }
};

} // namespace tabulo::test
