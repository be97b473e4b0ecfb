// The print driver: from a grid to the definition of one printed table.
#include "printing/printdocument.h"
#include "printing/printdriver.h"
#include "printtestsupport.h"
#include "text/values.h"

#include <QTest>

using namespace tabulo;
using namespace tabulo::printing;
using namespace tabulo::printing::test;

// Fills small grids in memory, turns them into a PrintDefinition with buildPrintDefinition and
// compares the result with literal values; nothing is painted. Grid rows 0 to 2 carry the titles,
// row 3 the headings, and data starts at row 4, so the tests address cells by those fixed numbers.
// The printed table is read from tables[1], where body column 0 stands for the first printed
// column and body row 0 is blank. Two further tests cover the helpers that clean a document name
// and format total rows.
class PrintDriverTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. The expected texts use a point for decimals
    // and a comma for thousands, so the separators are set here rather than left to the machine's
    // locale.
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    void cellText_data();
    void cellText();
    void ledgerDefinition_hasEveryField();
    void levelGrid_printsFromColumnThreeWithThreeHeaderLines();
    void orientation_data();
    void orientation();
    void everyRowHidden_givesEmptyBody_data();
    void everyRowHidden_givesEmptyBody();
    void gridWithoutDataRows_hasNoRowHeight();
    void documentName_data();
    void documentName();
    void ledgerTotalRows_formatAsTheTable();
};

// One ledger row: column 2 (the first printed column) and column 3, whose type and
// look each case sets.
void PrintDriverTest::cellText_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("braces");
    QTest::addColumn<int>("backColour");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("printed");

    const int N = text::DataType::Numeric;
    // A positive ends in one space even when braces are off. The space takes the width of a
    // closing brace, so digits line up with "(1,234.50)" in a right-aligned column.
    QTest::newRow("positive") << 3 << N << "1234.5" << false << 0 << false << "1,234.50 ";
    QTest::newRow("positive with separators")
        << 3 << N << "1,234.5" << true << 0 << false << "1,234.50 ";
    QTest::newRow("negative") << 3 << N << "-1234.5" << false << 0 << false << "-1,234.50";
    QTest::newRow("negative in braces")
        << 3 << N << "-1234.5" << true << 0 << false << "(1,234.50)";
    // The sign is judged after rounding to two decimals: -0.001 becomes 0.00 and prints like a
    // positive, with the trailing space and no braces.
    QTest::newRow("negative rounding to zero")
        << 3 << N << "-0.001" << true << 0 << false << "0.00 ";
    QTest::newRow("spaces before the sign") << 3 << N << " -5" << true << 0 << false << "(5.00)";
    // A column without a type still formats what reads as a number; the Text type is what switches
    // formatting off.
    QTest::newRow("untyped column formats numbers")
        << 3 << text::DataType::Empty << "12" << false << 0 << false << "12.00 ";
    QTest::newRow("text column never formatted")
        << 3 << text::DataType::Text << "1234.5" << true << 0 << false << "1234.5";
    // Text that does not read as a number passes through unchanged, without the trailing space.
    QTest::newRow("date text in numeric column")
        << 3 << N << "01/02/2026" << false << 0 << false << "01/02/2026";
    QTest::newRow("not a number") << 3 << N << "12x" << false << 0 << false << "12x";
    // Booleans are stored as numbers: -1 prints Y and 0 prints N. The word "yes" is no number, so
    // it prints N as well.
    QTest::newRow("boolean true") << 3 << text::DataType::Boolean << "-1" << false << 0 << false
                                  << "Y";
    QTest::newRow("boolean false")
        << 3 << text::DataType::Boolean << "0" << false << 0 << false << "N";
    QTest::newRow("boolean text") << 3 << text::DataType::Boolean << "yes" << false << 0 << false
                                  << "N";
    // The first printed column keeps its stored text even when typed Numeric, yet bold marks still
    // apply to it, as the next case shows.
    QTest::newRow("first column as stored") << 2 << N << "1234.5" << true << 0 << false << "1234.5";
    QTest::newRow("first column bold") << 2 << N << "-5" << true << 0 << true << "{\\b -5}";
    // A light grey background counts as bold by itself. The trailing space stays inside the marks,
    // so the width matches an unmarked amount.
    QTest::newRow("light grey is bold")
        << 3 << N << "1234.5" << false << Colour::LightGrey << false << "{\\b 1,234.50 }";
    QTest::newRow("bold braces") << 3 << N << "-7" << true << 0 << true << "{\\b (7.00)}";
    QTest::newRow("yellow is not bold")
        << 3 << N << "7" << true << Colour::Yellow << false << "7.00 ";
}

void PrintDriverTest::cellText()
{
    QFETCH(int, col);
    QFETCH(int, type);
    QFETCH(QString, stored);
    QFETCH(bool, braces);
    QFETCH(int, backColour);
    QFETCH(bool, bold);
    QFETCH(QString, printed);

    // The grid starts with one empty data row, row 4; the case's type, text and look are then
    // written over a single cell of it.
    GridModel grid;
    fillLedger(
        grid,
        {{"A", "B"}, {text::DataType::Numeric, text::DataType::Numeric}, {1000, 1000}, {{"", ""}}});
    grid.setColDataType(col, type);
    grid.setTextMatrix(4, col, stored);
    // Zero stands for a cell whose colour is left alone.
    if (backColour)
        grid.setBackColour(4, col, backColour);
    if (bold)
        grid.setBold(4, col, 4, col, true);

    // The two option strings differ in the opening brace alone, which is what asks for negatives
    // in braces.
    const PrintDefinition def =
        buildPrintDefinition(grid, braces ? QStringLiteral("(B") : QStringLiteral("B"));
    // Grid column 3 lands in body column 1, and grid row 4 in body row 1 after the blank row. The
    // direct call below must give the same text, so that the table and other users of
    // printCellText agree.
    QCOMPARE(def.tables[1].body.text(col - 2, 1), printed);
    QCOMPARE(printCellText(grid, 4, col, 2, braces), printed);
}

void PrintDriverTest::ledgerDefinition_hasEveryField()
{
    GridModel grid;
    fillLedger(grid, {{"Date", "Ref", "Amount", "Memo"},
                      {text::DataType::Date, text::DataType::Text, text::DataType::Numeric,
                       text::DataType::Text},
                      {1100, 1300, 1500, 900},
                      {{"01/02/2026", "INV1", "10", "a"},
                       {"02/02/2026", "INV2", "20", "b"},
                       {"03/02/2026", "INV3", "30", "c"},
                       {"04/02/2026", "INV4", "40", "d"}}});
    // Row 4 is the first data row, and its height is the one expected for the whole definition
    // below.
    grid.setRowheight(4, 300);
    grid.setRowHidden(5, true);
    grid.setColHidden(5, true); // the last column
    grid.setRowHidden(7, true); // the last row: the last visible row is 6

    const PrintDefinition def = buildPrintDefinition(grid, QString());
    QCOMPARE(def.textTableFormat, QString());
    QCOMPARE(def.textTableHeader, QString());
    QCOMPARE(def.pageHeader, QStringLiteral("|Nominal Ledger Entries\nNLDETAIL|"));
    QCOMPARE(def.marginTop, QStringLiteral("3cm"));
    QCOMPARE(def.marginBottom, QStringLiteral("2cm"));
    QCOMPARE(def.marginLeft, QStringLiteral("1cm"));
    QCOMPARE(def.marginRight, QStringLiteral("1.3cm"));
    // Widths count from column 3 and skip hidden columns: 1300 + 1500 = 2800, well under the
    // landscape limit.
    QCOMPARE(def.orientation, 0);
    QCOMPARE(def.fontSize, 8);
    QCOMPARE(def.reportId, QStringLiteral("VELREP"));
    QCOMPARE(def.extraText, QString());
    // The count is the last visible row less the heading row, 6 - 3 = 3. It includes hidden row 5,
    // so it can exceed the number of data rows in the body, here two.
    QCOMPARE(def.dataRowCount, 3);
    QCOMPARE(def.tableGroupSize, 1);
    QCOMPARE(def.directDocument, QString());
    QCOMPARE(def.engineOption, true);
    QCOMPARE(def.rowHeight, 300);

    QCOMPARE(def.tables.size(), std::size_t(2));
    const PrintTable &table = def.tables[1];
    // A column is written as its alignment and its width in twips, "<" for left and ">" for right.
    // The hidden column is dropped here and from the headings, although it keeps a slot in the
    // body.
    QCOMPARE(table.columnFormat, QStringLiteral("<1100|<1300|>1500"));
    QCOMPARE(table.headings, QStringLiteral("Date|Ref|Amount"));
    QCOMPARE(table.headerBackColour, 16777215);
    QCOMPARE(table.tableStyle, 1);
    const PrintBody &body = table.body;
    QCOMPARE(body.columnCount(), grid.Cols() - 2);
    QCOMPARE(body.rowCount(), 3); // row 0, rows 4 and 6
    // Body row 0 stays blank because the headings travel in their own string.
    for (int c = 0; c < body.columnCount(); ++c)
        QCOMPARE(body.text(c, 0), QString());
    QCOMPARE(body.text(0, 1), QStringLiteral("01/02/2026"));
    QCOMPARE(body.text(1, 1), QStringLiteral("INV1"));
    QCOMPARE(body.text(2, 1), QStringLiteral("10.00 "));
    QCOMPARE(body.text(3, 1), QString()); // the hidden column's slot stays empty
    // Hidden rows close up, unlike hidden columns: grid row 6 follows row 4 directly as body row
    // 2.
    QCOMPARE(body.text(0, 2), QStringLiteral("03/02/2026"));
    QCOMPARE(body.text(2, 2), QStringLiteral("30.00 "));
}

void PrintDriverTest::levelGrid_printsFromColumnThreeWithThreeHeaderLines()
{
    GridModel grid;
    // The name decides the layout. Under this one the titles take three lines and printing starts
    // at column 3, where the ledger name gives two lines and column 2.
    grid.setName(QStringLiteral("VSFlexGridL1"));
    grid.setRows(6);
    grid.setCols(7);
    grid.setTextMatrix(0, 5, QStringLiteral("Trading Report"));
    grid.setTextMatrix(1, 5, QStringLiteral("Year 2026"));
    grid.setTextMatrix(2, 5, QStringLiteral("Sorted"));
    for (int c = 0; c < 7; ++c) {
        grid.setTextMatrix(3, c, QStringLiteral("H%1").arg(c));
        // A cell's text ends in its column number, so a value read back tells which column it came
        // from: "54" is column 4.
        grid.setTextMatrix(4, c, QStringLiteral("5%1").arg(c));
    }
    for (int c = 0; c < 3; ++c)
        grid.setColHidden(c, true);
    grid.setColDataType(5, text::DataType::Numeric);
    grid.setColDataType(6, text::DataType::Numeric);
    grid.setBackColour(4, 3, 4, 6, Colour::LightGrey);
    // The bar separates headings in the joined string, so one inside a heading must be swapped for
    // a broken bar or it would split the heading in two.
    grid.setTextMatrix(3, 4, QStringLiteral("Qty|Units"));

    const PrintDefinition def = buildPrintDefinition(grid, QStringLiteral("(B"));
    QCOMPARE(def.pageHeader, QStringLiteral("|Trading Report\nYear 2026\nSorted|"));
    QCOMPARE(def.tables[1].headings, QStringLiteral("H3|Qty\u00a6Units|H5|H6"));
    // The body still has Cols - 2 = 5 columns although printing starts one column later. Columns 3
    // to 6 fill slots 0 to 3, and slot 4 stays empty.
    QCOMPARE(def.tables[1].body.columnCount(), 5);
    QCOMPARE(def.tables[1].body.text(0, 1), QStringLiteral("{\\b 53}")); // first column
    QCOMPARE(def.tables[1].body.text(1, 1), QStringLiteral("{\\b 54.00 }"));
    QCOMPARE(def.tables[1].body.text(3, 1), QStringLiteral("{\\b 56.00 }"));
    QCOMPARE(def.tables[1].body.text(4, 1), QString());
    QCOMPARE(def.dataRowCount, 2); // row 5 is visible and empty
}

void PrintDriverTest::orientation_data()
{
    QTest::addColumn<std::vector<int>>("widths");
    QTest::addColumn<int>("hiddenCol");
    QTest::addColumn<int>("orientation");
    // Columns 2 to 5; column 2 is printed but not counted.
    QTest::newRow("9750 portrait") << std::vector<int>{20000, 5000, 4000, 750} << -1 << 0;
    // 5000 + 4000 + 751 = 9751, one twip over the limit; 9750 is still portrait.
    QTest::newRow("9751 landscape") << std::vector<int>{100, 5000, 4000, 751} << -1 << 1;
    // With column 5 the sum would be 18000; hidden, it leaves 9000.
    QTest::newRow("hidden column not counted") << std::vector<int>{100, 5000, 4000, 9000} << 5 << 0;
}

void PrintDriverTest::orientation()
{
    QFETCH(std::vector<int>, widths);
    QFETCH(int, hiddenCol);
    QFETCH(int, orientation);
    GridModel grid;
    fillLedger(grid, {{"A", "B", "C", "D"}, {}, widths, {{"1", "2", "3", "4"}}});
    // A column of -1 means that the case hides none.
    if (hiddenCol >= 0)
        grid.setColHidden(hiddenCol, true);
    QCOMPARE(buildPrintDefinition(grid, QString()).orientation, orientation);
}

void PrintDriverTest::everyRowHidden_givesEmptyBody_data()
{
    QTest::addColumn<int>("firstHidden");
    QTest::addColumn<int>("dataRowCount");
    // The heading row is then the last visible one, giving 3 - 3 = 0. With every row hidden the
    // last visible row counts as 0, giving 0 - 3 = -3, so callers must expect a negative count.
    QTest::newRow("data rows hidden") << 4 << 0;
    QTest::newRow("every row hidden") << 0 << -3;
}

void PrintDriverTest::everyRowHidden_givesEmptyBody()
{
    QFETCH(int, firstHidden);
    QFETCH(int, dataRowCount);
    GridModel grid;
    fillLedger(grid, {{"A", "B"}, {}, {}, {{"1", "2"}, {"3", "4"}}});
    grid.setRowsHidden(firstHidden, grid.Rows() - 1, true);
    const PrintDefinition def = buildPrintDefinition(grid, QString());
    QCOMPARE(def.dataRowCount, dataRowCount);
    // The blank row 0 remains even when no data row prints, and the headings are still given when
    // their own row is hidden.
    QCOMPARE(def.tables[1].body.rowCount(), 1);
    QCOMPARE(def.tables[1].body.lastRow(), 0);
    QCOMPARE(def.tables[1].headings, QStringLiteral("A|B"));
}

void PrintDriverTest::gridWithoutDataRows_hasNoRowHeight()
{
    GridModel grid;
    fillLedger(grid, {{"A", "B"}, {}, {}, {}});
    QCOMPARE(grid.Rows(), 4);
    const PrintDefinition def = buildPrintDefinition(grid, QString());
    // There is no first data row to take a height from; zero leaves the height to the print
    // engine.
    QCOMPARE(def.rowHeight, 0);
    QCOMPARE(def.dataRowCount, 0);
    // Narrower than six columns: the titles come from the last column.
    QCOMPARE(def.pageHeader, QStringLiteral("|Nominal Ledger Entries\nNLDETAIL|"));
    QCOMPARE(def.tables[1].body.rowCount(), 1);

    GridModel empty; // not even heading rows
    empty.setName(QStringLiteral("VSFlexGridL2"));
    const PrintDefinition none = buildPrintDefinition(empty, QString());
    // This name calls for three title lines, so the two line breaks remain even though the grid
    // has no cells to read.
    QCOMPARE(none.pageHeader, QStringLiteral("|\n\n|"));
    QCOMPARE(none.tables[1].columnFormat, QString());
    QCOMPARE(none.dataRowCount, -3);
}

void PrintDriverTest::documentName_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("name");
    // A character that cannot stay becomes a space in the first two positions and in the last, and
    // a comma elsewhere. Here the outer bars turn into spaces and the line break into a comma.
    QTest::newRow("ledger header") << "|Ledger\nNLDETAIL|"
                                   << " Ledger,NLDETAIL ";
    QTest::newRow("accented letter inside") << "|Café Sales\nX|"
                                            << " Caf, Sales,X ";
    QTest::newRow("accented letter second") << "|Émile\nX|"
                                            << "  mile,X ";
    QTest::newRow("accented letter last") << "Caf\u00e9"
                                          << "Caf ";
    // Plain ASCII is not enough to be kept: the brace at index 1 gives a space, the brace and
    // tilde further in give commas.
    QTest::newRow("braces and tilde") << "a{b}c~d"
                                      << "a b,c,d";
    QTest::newRow("empty") << ""
                           << "";
}

void PrintDriverTest::documentName()
{
    QFETCH(QString, header);
    QFETCH(QString, name);
    QCOMPARE(printableDocumentName(header), name);
    // Characters are replaced one for one, never dropped or added.
    QCOMPARE(printableDocumentName(header).size(), header.size());
}

QTEST_MAIN(PrintDriverTest)
#include "tst_printdriver.moc"

// The rows that open the printed account: the lines shown, then each marked column that
// prints with its total as the table prints numbers; a hidden column is left out.
void PrintDriverTest::ledgerTotalRows_formatAsTheTable()
{
    GridModel grid;
    fillLedger(grid, {{"Date", "Net", "VAT", "Memo"},
                      {text::DataType::Date, text::DataType::Numeric, text::DataType::Numeric,
                       text::DataType::Text},
                      {1100, 1300, 1500, 900},
                      {{"01/02/2026", "10", "2", "a"}}});
    grid.setColHidden(4, true); // VAT
    // An entry holds a grid column, a label and the stored total. Column 4 is hidden and -1 is no
    // column, so both are left out; Memo is a text column and keeps its text as given.
    const QList<PrintedTotal> totals{{3, QStringLiteral("Net"), QStringLiteral("-1234.5")},
                                     {4, QStringLiteral("VAT"), QStringLiteral("2")},
                                     {-1, QStringLiteral("Gone"), QStringLiteral("1")},
                                     {5, QStringLiteral("Memo"), QStringLiteral("n/a")}};
    QCOMPARE(ledgerTotalRows(grid, 55, totals, QStringLiteral("(B")),
             (QList<QStringList>{{"55 lines"}, {"Net", "(1,234.50)"}, {"Memo", "n/a"}}));
    // The line count takes the thousands separator too, and without the brace option the negative
    // keeps its minus sign.
    QCOMPARE(ledgerTotalRows(grid, 1234, totals.mid(0, 1), QString()),
             (QList<QStringList>{{"1,234 lines"}, {"Net", "-1,234.50"}}));
    // One line is worded in the singular, and a positive total keeps its trailing space.
    QCOMPARE(ledgerTotalRows(grid, 1, {{3, QStringLiteral("Net"), QStringLiteral("5")}}, QString()),
             (QList<QStringList>{{"1 line"}, {"Net", "5.00 "}}));
}
