// A grid read as a screen reader's table: which rows and columns count, the texts as
// shown, headings and caption, the selection, and the row index kept true across
// hidden rows, sorts and column changes on a grid large enough to span many blocks.
#include "grid/gridmodel.h"
#include "grid/gridtable.h"
#include "text/values.h"

#include <QTest>

using namespace tabulo;

namespace {

// A level grid as the level builds lay it out: four heading rows (title, empty,
// caption, headings), columns 0 to 2 hidden, 3 and 4 the texts, figures from 5.
void fillLevelGrid(GridModel &grid)
{
    grid.setCols(8);
    grid.setRows(8);
    grid.setFixedRowCount(4);
    grid.setFixedColCount(5);
    for (int c = 0; c < 3; ++c)
        grid.setColHidden(c, true);
    for (int c = 5; c < 8; ++c) {
        grid.setTextMatrix(0, c, QStringLiteral("Profit and loss"));
        grid.setColDataType(c, text::DataType::Numeric);
        grid.setColumnFormat(c, QStringLiteral("#,##0.00"));
    }
    grid.setTextMatrix(0, 3, QStringLiteral("Level 1"));
    grid.setTextMatrix(2, 5, QStringLiteral("six months"));
    grid.setRowHidden(2, true);
    grid.setTextMatrix(3, 3, QStringLiteral("Account"));
    grid.setTextMatrix(3, 4, QStringLiteral("Description"));
    grid.setTextMatrix(3, 5, QStringLiteral("Jan 2026"));
    grid.setTextMatrix(3, 6, QStringLiteral("Feb 2026"));
    grid.setTextMatrix(3, 7, QStringLiteral("Mar 2026"));
    const char *rows[][5] = {{"4000", "Product sales", "1012.5", "487.5", "1500"},
                             {"", "Hidden line", "1", "2", "3"},
                             {"", "Sales", "12345", "-3794", ""},
                             {"5000", "Materials", "716.8", "156.8", "784"}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 5; ++c)
            grid.setTextMatrix(4 + r, 3 + c, QString::fromUtf8(rows[r][c]));
    }
    grid.setRowHidden(5, true);
}

} // namespace

class GridTableTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    // The level grid: shown rows from row 4, shown columns from column 3, row 3's
    // headings, the texts columns naming each row, the shown title rows as caption.
    void levelGrid_readsAsShown()
    {
        GridModel grid;
        fillLevelGrid(grid);
        GridTable table(grid);
        table.setShape({3, {3, 4}});
        QCOMPARE(table.rowCount(), 3);
        QCOMPARE(table.columnCount(), 5);
        QCOMPARE(table.columnHeading(3), QStringLiteral("Feb 2026"));
        QCOMPARE(table.rowHeading(1), QStringLiteral("Sales"));
        QCOMPARE(table.rowHeading(0), QStringLiteral("4000, Product sales"));
        QCOMPARE(table.cellText(1, 2), QStringLiteral("12,345.00"));
        QCOMPARE(table.cellText(1, 3), QStringLiteral("-3,794.00"));
        QCOMPARE(table.cellText(1, 4), QString());
        QCOMPARE(table.cellText(2, 1), QStringLiteral("Materials"));
        QCOMPARE(table.caption(), QStringLiteral("Level 1, Profit and loss"));
        QCOMPARE(table.gridRow(2), 7);
        QCOMPARE(table.tableRow(5), -1); // hidden
        QCOMPARE(table.tableRow(3), -1); // a heading row
        QCOMPARE(table.tableCol(2), -1); // hidden
        QCOMPARE(table.gridRow(3), -1);
        QCOMPARE(table.cellText(-1, 0), QString());

        // The cursor and the selection, by the range or by the owner's rule.
        grid.setCursor(6, 6);
        QCOMPARE(table.cursorCell(), std::make_pair(1, 3));
        grid.setCursor(2, 6);
        QCOMPARE(table.cursorCell(), std::make_pair(-1, -1));
        grid.SelectRange(6, 5, 7, 6);
        QVERIFY(table.isSelected(1, 2) && table.isSelected(2, 3));
        QVERIFY(!table.isSelected(0, 2) && !table.isSelected(1, 4));
        table.setSelectedCell([](int row, int col) { return row == 4 && col == 7; });
        QVERIFY(table.isSelected(0, 4));
        QVERIFY(!table.isSelected(1, 2));

        // A moved or hidden column and a shown row are followed at once.
        grid.setColHidden(6, true);
        QCOMPARE(table.columnCount(), 4);
        QCOMPARE(table.columnHeading(3), QStringLiteral("Mar 2026"));
        grid.MoveColumn(7, 5);
        QCOMPARE(table.columnHeading(2), QStringLiteral("Mar 2026"));
        grid.setRowHidden(5, false);
        QCOMPARE(table.rowCount(), 4);
        QCOMPARE(table.rowHeading(1), QStringLiteral("Hidden line"));
    }

    // The ledger and the totals: no row headings; a grid with no data rows is a table of
    // headings only.
    void ledgerAndTotals_haveNoRowHeadings()
    {
        GridModel totals;
        totals.setCols(3);
        totals.setRows(1);
        totals.setFixedRowCount(1);
        totals.setTextMatrix(0, 0, QStringLiteral("Lines"));
        GridTable table(totals);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.columnHeading(0), QStringLiteral("Lines"));
        QCOMPARE(table.caption(), QString());
        QCOMPARE(table.cursorCell(), std::make_pair(-1, -1));
        totals.setRows(2);
        totals.setTextMatrix(1, 0, QStringLiteral("12"));
        QCOMPARE(table.rowCount(), 1);
        QCOMPARE(table.cellText(0, 0), QStringLiteral("12"));
        QCOMPARE(table.rowHeading(0), QString());
    }

    // Many blocks of rows with every third one hidden, then a sort: both ways of the row
    // index agree with a count made row by row.
    void largeGrid_rowIndexFollowsHiddenRowsAndSorts()
    {
        GridModel grid;
        const int rows = 10'000;
        grid.setCols(3);
        grid.setRows(rows + 4);
        grid.setFixedRowCount(4);
        for (int r = 4; r < grid.Rows(); ++r)
            grid.setTextMatrix(r, 2, QString::number((r * 7919) % rows));
        for (int r = 4; r < grid.Rows(); r += 3)
            grid.setRowHidden(r, true);
        GridTable table(grid);
        table.setShape({2, {}});
        const auto check = [&] {
            int shown = 0;
            for (int r = 4; r < grid.Rows(); ++r) {
                if (grid.RowHidden(r)) {
                    QCOMPARE(table.tableRow(r), -1);
                    continue;
                }
                QCOMPARE(table.tableRow(r), shown);
                QCOMPARE(table.gridRow(shown), r);
                ++shown;
            }
            QCOMPARE(table.rowCount(), shown);
            QCOMPARE(table.gridRow(shown), -1);
        };
        check();
        grid.setColDataType(2, text::DataType::Numeric);
        grid.SelectRange(4, 2, grid.Rows() - 1, 2);
        grid.SortSelection(SortSetting::NumericDescending);
        grid.setRowsHidden(4, 1500, false);
        check();
        QCOMPARE(table.cellText(0, 0), grid.TextMatrix(4, 2));
    }
};

QTEST_MAIN(GridTableTest)
#include "tst_gridtable.moc"
