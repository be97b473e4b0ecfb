/*
 * Builds grids in memory and checks what the grid model keeps to when they are edited, restyled,
 * sorted, selected, fitted and scrolled. Each test makes its own grid, so none depends on what
 * another left behind. fill() sets the size and texts, and column() reads a column back for
 * comparison with a whole list. sort() runs once for each row of sort_data(). Within a test the
 * order of steps counts, as some work on the result of an earlier one, such as a second sort on
 * sorted rows.
 */
#include "grid/gridmodel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tabulo;

namespace {

// A grid of the given rows, the first of them row 0; no heading rows are added.
void fill(GridModel &grid, const QList<QStringList> &rows)
{
    grid.setRows(int(rows.size()));
    grid.setCols(rows.isEmpty() ? 0 : int(rows.first().size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid.setTextMatrix(r, c, rows[r][c]);
}

// Hidden rows are included, which lets a test see where a sort put them.
QStringList column(const GridModel &grid, int col, int from = 0)
{
    QStringList out;
    for (int r = from; r < grid.Rows(); ++r)
        out << grid.TextMatrix(r, col);
    return out;
}

} // namespace

class TestGridModel final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsSurviveShrinkGrowAndResize();
    void textSetFromItsOwnStorage();
    void cellRangeReadsFirstCell();
    void manyLooksKeepTheirValues();
    void moveColumnCarriesEverything();
    void sort_data();
    void sort();
    void sortKeepsHeadingsAndMovesHiddenRows();
    void sortByColumnSettingsLeftmostFirst();
    void largeSortKeepsEqualKeysInOrder();
    void selectionTextSkipsHiddenCells();
    void replaceBackColours_leavesFixedCellsAndOtherColours();
    void cursorChangeCanBeRefused();
    void fitWidthsIgnoresMergedTitle();
    void fitHeightsFollowsWrappedText();
    void fitHeightsStopsAtFiftyLines();
    void rowGeometrySkipsHiddenRows();
    void fixedCountsNeverExceedTheGrid();
};

void TestGridModel::textsSurviveShrinkGrowAndResize()
{
    GridModel grid;
    fill(grid, {{"a", "b", "c"}, {"d", "e", "f"}});
    grid.setTextMatrix(0, 1, QStringLiteral("a much longer text than before"));
    grid.setTextMatrix(0, 1, QStringLiteral("short"));
    grid.setTextMatrix(1, 2, QString());
    grid.setCols(2);
    QCOMPARE(column(grid, 1), (QStringList{"short", "e"}));
    grid.setCols(4);
    QCOMPARE(grid.TextMatrix(1, 0), QStringLiteral("d"));
    QCOMPARE(grid.TextMatrix(1, 3), QString());
    grid.setRows(1);
    // Rows 1 and 2 are new here: the old "d" was dropped with its row and must not come back.
    grid.setRows(3);
    QCOMPARE(column(grid, 0), (QStringList{"a", "", ""}));
    // Three characters but five bytes in UTF-8, so a length counted in characters would cut the
    // text.
    grid.setTextMatrix(2, 3, QStringLiteral("\u00e9t\u00e9"));
    QCOMPARE(grid.TextMatrix(2, 3), QStringLiteral("\u00e9t\u00e9"));
}

void TestGridModel::textSetFromItsOwnStorage()
{
    // A cell-changed handler trims by writing a part of the cell's own text back.
    GridModel grid;
    int calls = 0;
    // The write inside calls the handler again for the same cell. That ends after one step, since
    // a trimmed text has nothing more to lose and the sizes are then equal. trimmed points into
    // the cell's own text, so the grid must cope with a source that lies in the text it is
    // replacing.
    grid.setCellChangedHandler([&](int r, int c) {
        ++calls;
        const QByteArrayView text = grid.textUtf8(r, c);
        const QByteArrayView trimmed = text.trimmed();
        if (trimmed.size() != text.size())
            grid.setTextUtf8(r, c, trimmed);
    });
    grid.loadDelimitedBytes("  -12.50 ,x,   \r\n");
    QCOMPARE(grid.TextMatrix(0, 0), QStringLiteral("-12.50"));
    QCOMPARE(grid.TextMatrix(0, 2), QString());
    QCOMPARE(calls, 5); // three cells, two of them once more after trimming
    grid.setTextUtf8(0, 1, grid.textUtf8(0, 0)); // copied, not shared
    grid.setTextMatrix(0, 0, QStringLiteral("changed"));
    QCOMPARE(grid.TextMatrix(0, 1), QStringLiteral("-12.50"));
}

void TestGridModel::cellRangeReadsFirstCell()
{
    GridModel grid;
    fill(grid, {{"", "", ""}, {"", "", ""}, {"", "", ""}});
    // All nine cells get size 9, then the top left one 7. Reading a range gives the value of its
    // top left cell: 7 from (0, 0), 9 from (1, 0).
    grid.setFontSize(0, 0, 2, 2, 9.0);
    grid.setFontSize(0, 0, 0, 0, 7.0);
    QCOMPARE(grid.Cell(CellProperty::FontSize, 0, 0, 2, 2).toDouble(), 7.0);
    QCOMPARE(grid.Cell(CellProperty::FontSize, 1, 0, 2, 2).toDouble(), 9.0);
    QCOMPARE(grid.Cell(CellProperty::BackColour, 1, 1).toInt(), Colour::None);
    grid.setCell(CellProperty::BackColour, 1, 1, 2, 2, Colour::Yellow);
    QCOMPARE(grid.backColour(2, 2), Colour::Yellow);
    QCOMPARE(grid.backColour(1, 0), Colour::None);
    grid.setCell(CellProperty::Text, 0, 0, 0, 2, QStringLiteral("t"));
    QCOMPARE(column(grid, 2), (QStringList{"t", "", ""}));
}

void TestGridModel::manyLooksKeepTheirValues()
{
    // Past 256 distinct looks the grid widens its look storage; nothing may change.
    GridModel grid;
    grid.setRows(30);
    grid.setCols(20);
    grid.setBackColour(0, 0, 29, 19, Colour::Yellow);
    // r * 20 + c + 1 runs from 1 to 600, so no two cells share a look and the limit of 256 is
    // passed in row 12.
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 20; ++c)
            grid.setForeColour(r, c, r, c, r * 20 + c + 1);
    for (int r = 0; r < 30; ++r) {
        for (int c = 0; c < 20; ++c) {
            QCOMPARE(grid.foreColour(r, c), r * 20 + c + 1);
            QCOMPARE(grid.backColour(r, c), Colour::Yellow);
        }
    }
    grid.replaceBackColours({Colour::Yellow}, Colour::White);
    QCOMPARE(grid.backColour(29, 19), Colour::White);
    QCOMPARE(grid.foreColour(29, 19), 600);
    // Only row 0 has a text, and it already sorts first; the empty rows are equal and keep their
    // order. Row 29 thus still has 29 * 20 + 0 + 1 = 581 after the sort.
    grid.SelectRange(0, 0, 29, 0);
    grid.setTextMatrix(0, 0, QStringLiteral("9"));
    grid.SortSelection(SortSetting::NumericDescending);
    QCOMPARE(grid.foreColour(29, 0), 581);
}

void TestGridModel::moveColumnCarriesEverything()
{
    GridModel grid;
    fill(grid, {{"c0", "c1", "c2", "c3", "c4"}, {"0", "1", "2", "3", "4"}});
    for (int c = 0; c < 5; ++c)
        grid.setColumnKey(c, QString::number(c));
    grid.setColDataType(4, text::DataType::Numeric);
    grid.setColumnFormat(4, QStringLiteral("#,##0.00"));
    grid.setColHidden(4, true);
    grid.setBackColour(1, 4, Colour::Green);
    // The second argument is the column's final position: 0 1 2 3 4 becomes 0 1 4 2 3, and moving
    // 2 to 4 later gives the first order back.
    grid.MoveColumn(4, 2);
    QCOMPARE(grid.ColumnKey(2), QStringLiteral("4"));
    QCOMPARE(grid.ColumnKey(3), QStringLiteral("2"));
    QCOMPARE(grid.TextMatrix(1, 2), QStringLiteral("4"));
    QVERIFY(grid.ColHidden(2));
    QCOMPARE(grid.ColDataType(2), text::DataType::Numeric);
    QCOMPARE(grid.ColumnFormat(2), QStringLiteral("#,##0.00"));
    QCOMPARE(grid.backColour(1, 2), Colour::Green);
    grid.MoveColumn(2, 4);
    for (int c = 0; c < 5; ++c)
        QCOMPARE(grid.ColumnKey(c), QString::number(c));
}

void TestGridModel::sort_data()
{
    // Qt Test checks that a streamed value has its column's exact type, so the enum is cast to int
    // here and back in sort().
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("sorted");

    QTest::newRow("numeric ascending")
        << int(SortSetting::NumericAscending) << text::DataType::Numeric
        << QStringList{"10", "-2", "3.5", "1,000"} << QStringList{"-2", "3.5", "10", "1,000"};
    QTest::newRow("numeric descending")
        << int(SortSetting::NumericDescending) << text::DataType::Numeric
        << QStringList{"10", "-2", "3.5"} << QStringList{"10", "3.5", "-2"};
    // Empty cells rank lowest, then numbers, then texts; "9" goes before "10" because both are
    // compared as numbers.
    QTest::newRow("general, untyped column: numbers by value, texts after")
        << int(SortSetting::GeneralAscending) << text::DataType::Empty
        << QStringList{"b", "10", "", "9", "A"} << QStringList{"", "9", "10", "A", "b"};
    // A text column orders by text whatever its cells look like: "33" is no number
    // there, and equal texts of any case keep their order.
    QTest::newRow("general, text column: by text, case ignored")
        << int(SortSetting::GeneralAscending) << text::DataType::Text
        << QStringList{"b", "10", "*FEED", "", "9", "33", "feed", "A", "01/02/2003"}
        << QStringList{"", "*FEED", "01/02/2003", "10", "33", "9", "A", "b", "feed"};
    // "Beta" and "beta" are equal and keep their input order in a descending sort as well. Turning
    // an ascending result round would swap them.
    QTest::newRow("general descending, text column: by text, case ignored")
        << int(SortSetting::GeneralDescending) << text::DataType::Text
        << QStringList{"33", "*feed", "", "Beta", "9", "*FEED", "beta", "100"}
        << QStringList{"Beta", "beta", "9", "33", "100", "*feed", "*FEED", ""};
    QTest::newRow("general, text column of numbers only: still by text")
        << int(SortSetting::GeneralAscending) << text::DataType::Text
        << QStringList{"9", "-2", "10", "1.5"} << QStringList{"-2", "1.5", "10", "9"};
    // The day comes first: 01/12/2003 is 1 December, before 28/02/2004. By text, 05/03/2004 would
    // be second.
    QTest::newRow("general: dates by date in a date column")
        << int(SortSetting::GeneralAscending) << text::DataType::Date
        << QStringList{"05/03/2004", "01/12/2003", "28/02/2004"}
        << QStringList{"01/12/2003", "28/02/2004", "05/03/2004"};
    QTest::newRow("general, date column: empties, numbers, dates; equal dates keep their order")
        << int(SortSetting::GeneralAscending) << text::DataType::Date
        << QStringList{"05/03/2004", "", "1/12/2003", "12", "01/12/2003", "-3", ""}
        << QStringList{"", "", "-3", "12", "1/12/2003", "01/12/2003", "05/03/2004"};
    QTest::newRow("general descending, date column: dates, numbers, empties")
        << int(SortSetting::GeneralDescending) << text::DataType::Date
        << QStringList{"1/12/2003", "", "05/03/2004", "12", "01/12/2003", "-3"}
        << QStringList{"05/03/2004", "1/12/2003", "01/12/2003", "12", "-3", ""};
    // A text ranks above dates, so it leads when descending, and the empty cell ends the list.
    QTest::newRow("general descending with a text among dates")
        << int(SortSetting::GeneralDescending) << text::DataType::Date
        << QStringList{"01/12/2003", "n/a", "", "05/03/2004"}
        << QStringList{"n/a", "05/03/2004", "01/12/2003", ""};
    QTest::newRow("text ignores case and keeps equal rows in order")
        << int(SortSetting::TextDescendingNoCase) << text::DataType::Text
        << QStringList{"apple", "Pear", "APPLE", "pear"}
        << QStringList{"Pear", "pear", "apple", "APPLE"};
}

void TestGridModel::sort()
{
    QFETCH(int, setting);
    QFETCH(int, dataType);
    QFETCH(QStringList, input);
    QFETCH(QStringList, sorted);
    GridModel grid;
    grid.setRows(int(input.size()));
    grid.setCols(1);
    grid.setColDataType(0, dataType);
    for (int r = 0; r < input.size(); ++r)
        grid.setTextMatrix(r, 0, input[r]);
    grid.SelectRange(0, 0, grid.Rows() - 1, 0);
    grid.SortSelection(SortSetting(setting));
    QCOMPARE(column(grid, 0), sorted);
}

void TestGridModel::sortKeepsHeadingsAndMovesHiddenRows()
{
    GridModel grid;
    fill(grid, {{"h0", "x"},
                {"h1", "x"},
                {"h2", "x"},
                {"Amount", "x"},
                {"30", "a"},
                {"10", "b"},
                {"20", "c"}});
    grid.setFixedRowCount(4);
    grid.setRowHidden(4, true);
    grid.setBackColour(4, 1, Colour::Green);
    // The selection starts below the four fixed rows. The hidden row 4 holds 30, the largest key,
    // so it must end at row 6 and bring its hidden flag and green cell along; a flag left at row 4
    // would hide the wrong row.
    grid.SelectRange(4, 0, 6, 1);
    grid.SortSelection(SortSetting::NumericAscending);
    QCOMPARE(column(grid, 0), (QStringList{"h0", "h1", "h2", "Amount", "10", "20", "30"}));
    QCOMPARE(column(grid, 1, 4), (QStringList{"b", "c", "a"}));
    QVERIFY(grid.RowHidden(6));
    QVERIFY(!grid.RowHidden(4));
    QCOMPARE(grid.backColour(6, 1), Colour::Green);
}

// A sort large enough to be split into parts: rows with equal keys keep their order
// also where they come from different parts.
void TestGridModel::largeSortKeepsEqualKeysInOrder()
{
    constexpr int kRows = 300'000;
    for (const SortSetting setting : {SortSetting::NumericAscending, SortSetting::NumericDescending,
                                      SortSetting::GeneralAscending}) {
        GridModel grid;
        grid.setRows(kRows);
        grid.setCols(2);
        for (int r = 0; r < kRows; ++r) {
            // 7919 shares no factor with 1000, so the keys run through -500 to 499 in mixed order,
            // each 300 times; row 1 gets 7919 % 1000 - 500 = 419. Column 1 records the starting
            // row.
            grid.setTextMatrix(r, 0, QString::number((r % 1000) * 7919 % 1000 - 500));
            grid.setTextMatrix(r, 1, QString::number(r));
        }
        grid.SelectRange(0, 0, kRows - 1, 0);
        grid.SortSelection(setting);
        // The sign turns a descending result into a rising one, so a single comparison serves both
        // directions. The row numbers get no sign: equal keys keep their starting order when
        // descending too.
        const int sign = setting == SortSetting::NumericDescending ? -1 : 1;
        int wrong = 0;
        for (int r = 1; r < kRows; ++r) {
            const int key = sign * grid.TextMatrix(r, 0).toInt();
            const int before = sign * grid.TextMatrix(r - 1, 0).toInt();
            if (key < before || (key == before &&
                                 grid.TextMatrix(r, 1).toInt() < grid.TextMatrix(r - 1, 1).toInt()))
                ++wrong;
        }
        QCOMPARE(wrong, 0);
    }
}

void TestGridModel::sortByColumnSettingsLeftmostFirst()
{
    GridModel grid;
    fill(grid, {{"b", "2"}, {"a", "2"}, {"c", "1"}});
    grid.setColSortOrder(0, SortSetting::GeneralAscending);
    grid.setColSortOrder(1, SortSetting::NumericAscending);
    grid.SelectRange(0, 0, 2, 1);
    grid.SortSelection(SortSetting::UseColumnSettings);
    QCOMPARE(column(grid, 0), (QStringList{"a", "b", "c"}));
    // None takes column 0 out of the sort. Only the numbers count now: c has 1, while a and b tie
    // at 2 and keep the order the first sort gave them.
    grid.setColSortOrder(0, SortSetting::None);
    grid.SortSelection(SortSetting::UseColumnSettings);
    QCOMPARE(column(grid, 0), (QStringList{"c", "a", "b"}));
}

void TestGridModel::selectionTextSkipsHiddenCells()
{
    GridModel grid;
    fill(grid, {{"a", "b", "c"}, {"d", "e", "f"}, {"g", "h", "i"}});
    grid.setRowHidden(1, true);
    grid.setColHidden(1, true);
    grid.SelectRange(0, 0, 2, 2);
    // Cells are joined by a tab and rows by a lone carriage return; the hidden row and column
    // leave no empty field or line behind.
    QCOMPARE(grid.SelectionText(), QStringLiteral("a\tc\rg\ti"));
    QCOMPARE(grid.CursorRow(), 0);
}

void TestGridModel::replaceBackColours_leavesFixedCellsAndOtherColours()
{
    GridModel grid;
    fill(grid, {{"", "", ""}, {"", "", ""}, {"", "", ""}});
    grid.setFixedRowCount(1);
    grid.setFixedColCount(1);
    const int colours[] = {Colour::Yellow, Colour::LightRed, Colour::Green, Colour::LightGrey,
                           Colour::InactiveBorder};
    grid.setBackColour(0, 1, Colour::Yellow); // a fixed cell keeps its colour
    grid.setBackColour(1, 0, Colour::Yellow);
    for (int i = 0; i < 5; ++i)
        grid.setBackColour(1 + i / 2, 1 + i % 2, colours[i]);
    // Three colours are replaced in one call. The yellow cells in row 0 and column 0 are fixed and
    // stay; light grey is not in the list, so (2, 2) stays as well.
    grid.replaceBackColours({Colour::Yellow, Colour::LightRed, Colour::Green}, Colour::White);
    QCOMPARE(grid.backColour(0, 1), Colour::Yellow);
    QCOMPARE(grid.backColour(1, 0), Colour::Yellow);
    QCOMPARE(grid.backColour(1, 1), Colour::White);
    QCOMPARE(grid.backColour(1, 2), Colour::White);
    QCOMPARE(grid.backColour(2, 1), Colour::White);
    QCOMPARE(grid.backColour(2, 2), Colour::LightGrey);
}

void TestGridModel::cursorChangeCanBeRefused()
{
    GridModel grid;
    fill(grid, {{"", ""}, {"", ""}});
    QList<QList<int>> seen;
    grid.setCursorChangeHandler([&](int r0, int c0, int r1, int c1, bool *cancel) {
        seen.append({r0, c0, r1, c1});
        *cancel = r1 == 1 && c1 == 1;
    });
    QVERIFY(grid.setCursor(1, 0));
    QVERIFY(!grid.setCursor(1, 1));
    QCOMPARE(grid.CursorCol(), 0);
    // Row 5 does not exist: the move fails without the handler being asked, so seen holds two
    // entries, not three. The second starts from (1, 0), where the first move ended.
    QVERIFY(!grid.setCursor(5, 0));
    QCOMPARE(seen, (QList<QList<int>>{{0, 0, 1, 0}, {1, 0, 1, 1}}));
}

void TestGridModel::fitWidthsIgnoresMergedTitle()
{
    GridModel grid;
    fill(grid, {{"A very long ledger title drawn across", "A very long ledger title drawn across"},
                {"x", "a longer entry"}});
    grid.setFixedRowCount(1);
    grid.setMergeHeaderCells(true);
    // Both cells of row 0 have the same text and are drawn as one, so fitting must not give either
    // column the title's width; "x" then needs less than "a longer entry". With merging off, the
    // title sets both widths.
    grid.setMergeRowCells(0, true);
    grid.FitToContents(0, 1);
    QVERIFY(grid.ColWidth(0) < grid.ColWidth(1));
    grid.setMergeRowCells(0, false);
    grid.FitToContents(0, 1);
    QCOMPARE(grid.ColWidth(0), grid.ColWidth(1));
}

void TestGridModel::fitHeightsFollowsWrappedText()
{
    GridModel grid;
    fill(grid,
         {{"one", "short"}, {"two", "many words that will not fit on one line of this cell"}});
    // 900 twips is five eighths of an inch, too narrow for the long text. Until wrapping is on,
    // that text still counts as one line.
    grid.setColWidth(1, 900);
    grid.setFitMode(FitMode::Heights);
    grid.FitToContents(0, 1);
    QCOMPARE(grid.rowheight(1), grid.rowheight(0));
    grid.setWrapText(true);
    grid.FitToContents(0, 1);
    QCOMPARE(grid.rowheight(0), grid.defaultRowHeight());
    // Two wrapped lines share one row's padding, so the row may be a little lower than two default
    // rows; 60 twips allow for that.
    QVERIFY(grid.rowheight(1) >= 2 * grid.defaultRowHeight() - 60);
}

// However long a wrapped text, its row grows to fifty lines of its font at most; rows of
// fewer lines are as tall as their wrapped lines.
void TestGridModel::fitHeightsStopsAtFiftyLines()
{
    const QString ordinary =
        QStringLiteral("many words that will not fit on one line of this cell");
    const QByteArray long1MB = QByteArray("word ").repeated(200'000);
    GridModel grid;
    fill(grid, {{"short"}, {ordinary}, {QStringLiteral("line\n").repeated(60)}, {""}, {""}});
    grid.setTextUtf8(3, 0, long1MB);
    grid.setTextUtf8(4, 0, long1MB);
    grid.setFontSize(4, 0, 4, 0, 2 * grid.font().pointSizeF());
    grid.setColWidth(0, 900);
    grid.setWrapText(true);
    grid.setFitMode(FitMode::Heights);
    grid.FitToContents(0, 0);

    // One padding of 4 px is added to all lines together, then the pixels become twips. With a
    // line height of 16 px and 15 twips to the pixel, 50 lines give (800 + 4) * 15 = 12060.
    const auto heightOf = [&](int lines, const QFont &font) {
        return int(std::lround((lines * QFontMetrics(font).height() + 4) * grid.twipsPerPixel()));
    };
    // The 7 px must match the margin the grid takes off before wrapping; another width could break
    // the lines elsewhere and change the count.
    const int avail = grid.colWidthPx(0) - 7;
    const QRect wrapped =
        QFontMetrics(grid.font())
            .boundingRect(QRect(0, 0, avail, 1 << 20), Qt::TextWordWrap, ordinary);
    const int ordinaryLines = wrapped.height() / QFontMetrics(grid.font()).height();
    // The count depends on the font in use; one line or fifty would leave the case in between
    // untested.
    QVERIFY(ordinaryLines > 1 && ordinaryLines < 50);
    QCOMPARE(grid.rowheight(0), grid.defaultRowHeight());
    QCOMPARE(grid.rowheight(1), heightOf(ordinaryLines, grid.font()));
    QCOMPARE(grid.rowheight(2), heightOf(50, grid.font())); // measured whole, over 50 lines
    QCOMPARE(grid.rowheight(3), heightOf(50, grid.font()));
    // The limit counts lines of the cell's own font, so the doubled size gives a taller row than
    // row 3 for the same text.
    QFont larger = grid.font();
    larger.setPointSizeF(2 * grid.font().pointSizeF());
    QCOMPARE(grid.rowheight(4), heightOf(50, larger));
}

void TestGridModel::rowGeometrySkipsHiddenRows()
{
    GridModel grid;
    grid.setRows(10);
    grid.setCols(1);
    grid.setFixedRowCount(4);
    const int h = grid.rowHeightPx(5);
    grid.setRowsHidden(5, 7, true);
    // Rows 4 to 9 scroll and 5 to 7 are hidden, which leaves 4, 8 and 9. Offsets count from below
    // the fixed rows: row 8 begins at h, right after row 4. An offset on a border belongs to the
    // lower row, and 3 * h is already past the end.
    QCOMPARE(grid.scrollRowTop(8), qint64(h));
    QCOMPARE(grid.scrollRowAt(0), 4);
    QCOMPARE(grid.scrollRowAt(h), 8);
    QCOMPARE(grid.scrollRowsHeight(), 3 * qint64(h));
    QCOMPARE(grid.scrollRowAt(3 * qint64(h)), -1);
    QSignalSpy changed(&grid, &GridModel::changed);
    // Changes made while drawing is off send no signal; switching it on again sends one for both.
    grid.setDrawingEnabled(false);
    grid.setRowHidden(9, true);
    grid.setTextMatrix(0, 0, QStringLiteral("x"));
    QCOMPARE(changed.count(), 0);
    grid.setDrawingEnabled(true);
    QCOMPARE(changed.count(), 1);
}

void TestGridModel::fixedCountsNeverExceedTheGrid()
{
    GridModel grid;
    // The count asked for outlives a load that cannot hold it: the one-line text allows only 2,
    // and the five-line text gives 4 without a new call.
    grid.setFixedRowCount(4);
    grid.loadDelimitedBytes("only a title\r\n");
    QCOMPARE(grid.FixedRowCount(), 2);
    grid.loadDelimitedBytes("1\n2\n3\n4\n5\n");
    QCOMPARE(grid.FixedRowCount(), 4);
}

QTEST_MAIN(TestGridModel)
#include "tst_gridmodel.moc"
