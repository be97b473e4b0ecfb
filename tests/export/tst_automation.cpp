#include "core/error.h"
#include "export/automation.h"
#include "export/gridexport.h"
#include "text/values.h"

#include <QtTest>

using namespace tabulo;
using exporting::SheetCell;
using exporting::Worksheet;

namespace {

// "row,col=value" for every cell the sheet holds; a number as its shortest text.
QStringList describe(Worksheet &sheet)
{
    QStringList seen;
    for (const Worksheet::ReadCell &cell : sheet.readCells()) {
        // Stays empty for a cell that is none of the three kinds below, so one that has only a
        // look reads as "4,2= bold".
        QString value;
        if (cell.kind == SheetCell::Number)
            value = QString::number(cell.number, 'g', 17);
        else if (cell.kind == SheetCell::Text)
            value = QString::fromUtf8(cell.text);
        else if (cell.kind == SheetCell::Formula)
            value = QLatin1Char('=') + QString::fromUtf8(cell.text);
        if (cell.format.bold)
            value += QStringLiteral(" bold");
        // A negative fill means the cell has none, while 0 is a real colour. Six hex digits with
        // leading zeros keep the text the same length, so 0xE0E0E0 gives "fill e0e0e0".
        if (cell.format.fill >= 0)
            value += QStringLiteral(" fill %1").arg(cell.format.fill, 6, 16, QLatin1Char('0'));
        // The value goes in last, so a "%1" inside a cell's text is not taken for a placeholder.
        // Adding 1 turns the zero-based position into the one Cells takes.
        seen << QStringLiteral("%1,%2=%3").arg(cell.row + 1).arg(cell.col + 1).arg(value);
    }
    return seen;
}

} // namespace

// The object model: how a sheet converts typed texts, keeps its cells and formats, and
// fits its columns, without a spreadsheet program; the date rewrite and the copy key.
class TestAutomation final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_cache.isValid());
        qputenv("XDG_CACHE_HOME", m_cache.path().toLocal8Bit());
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        qputenv("TABULO_SPREADSHEET", "true");
    }

    void typedText_becomesNumberDateOrText_data();
    void typedText_becomesNumberDateOrText();
    void laterWrites_replaceEarlierOnes();
    void laterWrites_reachCellsAlreadyOnDisk();
    void rangeFormats_layOverTheCellsOwn();
    void cellsOutsideTheSheet_raise_andOverlongTextsAreCut();
    void sheetNames_areCheckedAndKeptApart();
    void autoFit_widthsFollowTheValuesAsShown();
    void unknownClassName_cannotBeCreated();

    void rewriteDate_data();
    void rewriteDate();

private:
    // A member, so that the directory lasts as long as the test object; it is deleted together
    // with that object.
    QTemporaryDir m_cache;
};

void TestAutomation::typedText_becomesNumberDateOrText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("number"); // a date as its serial day
    QTest::addColumn<QString>("format");

    // Plain ints, because Qt Test requires each streamed value to have exactly its column's type.
    // For the same reason the numbers are written 42.0 and not 42.
    const int number = SheetCell::Number, text = SheetCell::Text;
    QTest::newRow("integer") << "42" << number << 42.0 << "General";
    QTest::newRow("spaces around") << "  42 " << number << 42.0 << "General";
    QTest::newRow("negative decimal") << "-12.5" << number << -12.5 << "General";
    // The double nearest the decimal, as strtod reads it.
    QTest::newRow("two decimals") << "-93.60" << number << -93.6 << "General";
    QTest::newRow("seventeen digits")
        << "0.30000000000000004" << number << 0.30000000000000004 << "General";
    // Grouping in the typed text selects a grouped format, and its decimals carry over:
    // "-1,234.50" gives "#,##0.00", "1,234" gives "#,##0". Ungrouped numbers stay General,
    // whatever their decimals.
    QTest::newRow("grouped, two decimals") << "-1,234.50" << number << -1234.5 << "#,##0.00";
    QTest::newRow("grouped, no decimals") << "1,234" << number << 1234.0 << "#,##0";
    QTest::newRow("rewritten date") << "05-mar-2004" << number << 38051.0 << "dd-mmm-yyyy";
    QTest::newRow("date, capitals, one-digit day")
        << "5-MAR-2004" << number << 38051.0 << "dd-mmm-yyyy";
    QTest::newRow("first day of the workbook's dates")
        << "01-jan-1900" << number << 1.0 << "dd-mmm-yyyy";
    // January takes serials 1 to 31 and February 32 to 60, because the workbook's calendar counts
    // a 29 February 1900 that did not exist. So 1 March is 61, though only 59 real days precede
    // it.
    QTest::newRow("after the day that never was")
        << "01-mar-1900" << number << 61.0 << "dd-mmm-yyyy";
    QTest::newRow("no such day") << "31-feb-2004" << text << 0.0 << "General";
    QTest::newRow("before the workbook's dates") << "05-mar-1850" << text << 0.0 << "General";
    QTest::newRow("unrewritten date stays text") << "05/03/2004" << text << 0.0 << "General";
    // A typed text never turns into a formula, even if it begins with a sign that starts one in a
    // spreadsheet; formulas are set through setFormula.
    QTest::newRow("formula stays text") << "=SUM(A1:A3)" << text << 0.0 << "General";
    QTest::newRow("plus command stays text") << "+cmd|' /C calc'!A0" << text << 0.0 << "General";
    QTest::newRow("at sign stays text") << "@SUM(1)" << text << 0.0 << "General";
    QTest::newRow("minus alone") << "-" << text << 0.0 << "General";
    QTest::newRow("number and letters") << "12x" << text << 0.0 << "General";
}

void TestAutomation::typedText_becomesNumberDateOrText()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(QString, format);

    Worksheet sheet;
    sheet.Cells(3, 2).setValue(typed);
    const std::vector<Worksheet::ReadCell> cells = sheet.readCells();
    QCOMPARE(cells.size(), std::size_t(1));
    const Worksheet::ReadCell &cell = cells.front();
    QCOMPARE(cell.row, 2);
    QCOMPARE(cell.col, 1);
    QCOMPARE(int(cell.kind), kind);
    QCOMPARE(cell.format.numberFormat, format);
    // The number column means something only for number rows; a text row must give back what was
    // typed.
    if (kind == SheetCell::Number)
        QCOMPARE(cell.number, number); // exact, not within a tolerance
    else
        QCOMPARE(QString::fromUtf8(cell.text), typed);
}

void TestAutomation::laterWrites_replaceEarlierOnes()
{
    Worksheet sheet;
    // Rows and columns are written out of order on purpose: the result must come back sorted by
    // row, then by column.
    sheet.Cells(2, 1).setValue(u"b");
    sheet.Cells(1, 2).setValue(u"a2");
    sheet.Cells(1, 1).setValue(u"a1");
    sheet.Cells(2, 1).setValue(u"B");
    sheet.Cells(1, 2).setValue(u""); // clears a2
    sheet.Rows().Cells(3, 3).setValue(u"7");
    sheet.Cells(3, 3).setBold(true); // the last cell, changed in place
    sheet.Cells(2, 1).setInteriorColour(0xE0E0E0);
    sheet.Cells(4, 1).setValue(u""); // an empty cell is not kept
    sheet.Cells(4, 2).setBold(true); // but an empty cell with a look of its own is

    QCOMPARE(describe(sheet),
             QStringList({"1,1=a1", "2,1=B fill e0e0e0", "3,3=7 bold", "4,2= bold"}));

    // Once the cells have all gone to the file, the last one changes all the same.
    sheet.seal();
    // Only the value is new here; the bold set earlier must survive, as "4,2=x bold" shows.
    sheet.Cells(4, 2).setValue(u"x");
    QCOMPARE(describe(sheet).back(), QStringLiteral("4,2=x bold"));
}

void TestAutomation::laterWrites_reachCellsAlreadyOnDisk()
{
    // Enough rows that the first ones have long gone to the sheet's file when they are
    // set again; the file is read back part by part.
    constexpr int rows = 70000;
    Worksheet sheet;
    for (int r = 1; r <= rows; ++r) {
        sheet.Cells(r, 1).setValue(QString::number(r));
        sheet.Cells(r, 2).setValue(QStringLiteral("line %1").arg(r));
    }
    sheet.Cells(2, 2).setValue(u"second"); // a text replaced by a text
    sheet.Cells(3, 1).setValue(u"");       // a number cleared
    sheet.Cells(4, 2).setBold(true);       // a look added to a text on disk
    sheet.Cells(5, 3).setValue(u"beside"); // a cell where there was none
    sheet.Cells(5, 3).setValue(u"beside again");
    // Behind the last cell of the first part read back (parts of 32768 cells, two to a
    // row) and before the first of the next.
    sheet.Cells(16384, 3).setValue(u"end of a part");
    sheet.Cells(rows + 2, 1).setFormula(QStringLiteral("SUM(A1:A%1)").arg(rows), 1.5);

    const QStringList seen = describe(sheet);
    QCOMPARE(seen.size(), 2 * rows - 1 + 1 + 1 + 1);
    QCOMPARE(seen.mid(0, 10),
             QStringList({"1,1=1", "1,2=line 1", "2,1=2", "2,2=second", "3,2=line 3", "4,1=4",
                          "4,2=line 4 bold", "5,1=5", "5,2=line 5", "5,3=beside again"}));
    const qsizetype endOfPart = seen.indexOf(QStringLiteral("16384,3=end of a part"));
    QCOMPARE(seen.mid(endOfPart - 1, 3),
             QStringList({"16384,2=line 16384", "16384,3=end of a part", "16385,1=16385"}));
    QCOMPARE(seen.at(seen.size() - 2), QStringLiteral("%1,2=line %1").arg(rows));
    QCOMPARE(seen.back(), QStringLiteral("%1,1==SUM(A1:A%2)").arg(rows + 2).arg(rows));
}

void TestAutomation::rangeFormats_layOverTheCellsOwn()
{
    Worksheet sheet;
    sheet.Cells(1, 1).setValue(u"Amount");
    sheet.Cells(2, 1).setValue(u"1,234.50"); // typed grouped
    sheet.Cells(3, 1).setValue(u"-7");
    sheet.Cells(3, 2).setValue(u"05-mar-2004");
    sheet.Cells(3, 2).setBold(true);
    sheet.range(2, 1, 3, 1).setNumberFormat(QStringLiteral("0.000"));
    // Also covers 1,2, which holds no cell; a range format creates none, so 1,2 is missing from
    // the result.
    sheet.range(1, 1, 1, 2).setBold(true);
    sheet.range(3, 1, 3, 2).setBold(false); // a later range over an earlier and the cell's own
    sheet.setNegativeNumbersRed(true);

    QStringList formats;
    for (const Worksheet::ReadCell &cell : sheet.readCells())
        formats << QStringLiteral("%1,%2 %3%4")
                       .arg(cell.row + 1)
                       .arg(cell.col + 1)
                       .arg(cell.format.numberFormat)
                       .arg(cell.format.bold ? QStringLiteral(" bold") : QString());
    // The range's "0.000" wins over the "#,##0.00" that 2,1 got from its typed text. The red
    // section repeats the cell's format after a minus, and the date in 3,2 gets none.
    QCOMPARE(formats, QStringList({"1,1 General;[Red]-General bold", "2,1 0.000;[Red]-0.000",
                                   "3,1 0.000;[Red]-0.000", "3,2 dd-mmm-yyyy"}));
}

void TestAutomation::cellsOutsideTheSheet_raise_andOverlongTextsAreCut()
{
    Worksheet sheet;
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(0, 1));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(1, 0));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(exporting::kMaxRows + 1, 1));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(1, exporting::kMaxCols + 1));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.range(1, 1, exporting::kMaxRows + 1, 1));
    sheet.Cells(exporting::kMaxRows, exporting::kMaxCols).setValue(u"corner");

    // The longest text a cell holds is counted in UTF-16 code units, not bytes; a longer
    // one keeps its first units, a surrogate pair whole or not at all, and is noted.
    const int max = exporting::kMaxTextLength;
    const QString pair = QStringLiteral("\U0001F600");
    struct Case
    {
        QString text;
        QString kept;
    } cases[] = {
        {QString(max, QChar(0xE9)), QString(max, QChar(0xE9))},
        {QString(max + 1, QLatin1Char('x')), QString(max, QLatin1Char('x'))},
        {QString(max - 1, QLatin1Char('x')) + pair, QString(max - 1, QLatin1Char('x'))},
        {QString(max - 2, QLatin1Char('x')) + pair + pair,
         QString(max - 2, QLatin1Char('x')) + pair},
        {pair.repeated(max), pair.repeated(max / 2)},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        sheet.Cells(2, i + 1).setValue(cases[i].text);
    QCOMPARE(sheet.cutCells(), (std::vector<std::pair<int, int>>{{1, 1}, {1, 2}, {1, 3}, {1, 4}}));
    const std::vector<Worksheet::ReadCell> cells = sheet.readCells();
    QCOMPARE(cells.size(), std::size(cases) + 1);
    for (int i = 0; i < int(std::size(cases)); ++i)
        QCOMPARE(QString::fromUtf8(cells[std::size_t(i)].text), cases[i].kept);
}

void TestAutomation::sheetNames_areCheckedAndKeptApart()
{
    exporting::Application excel;
    exporting::Workbook &book = excel.Workbooks().add();
    QCOMPARE(book.Worksheets().Count(), 1);
    QCOMPARE(book.ActiveSheet().Name(), QStringLiteral("Sheet1"));
    book.ActiveSheet().setName(QStringLiteral("NLDETAIL"));
    exporting::Worksheet &second = book.Worksheets().add();
    QCOMPARE(&book.ActiveSheet(), &second);
    QCOMPARE(second.Name(), QStringLiteral("Sheet2"));
    for (const QString &bad : {QString(), QStringLiteral("nldetail"), QStringLiteral("Level 1/2"),
                               QStringLiteral("'quoted'"), QString(32, QLatin1Char('x'))})
        QVERIFY_THROWS_EXCEPTION(TabuloError, second.setName(bad));
    // The characters XML cannot carry become U+FFFD before the name is checked.
    second.setName(QStringLiteral("a\x01\uFFFF"));
    QCOMPARE(second.Name(), QStringLiteral("a\uFFFD\uFFFD"));
    QVERIFY_THROWS_EXCEPTION(TabuloError, second.setName(QString(31, QLatin1Char('x')) + '\x01'));
    second.setName(QStringLiteral("NLDETAIL (2)"));
    QCOMPARE(book.Worksheets().Item(2).Name(), QStringLiteral("NLDETAIL (2)"));
}

void TestAutomation::autoFit_widthsFollowTheValuesAsShown()
{
    Worksheet sheet;
    sheet.Cells(1, 1).setValue(u"Nominal");       // 7
    sheet.Cells(2, 1).setValue(u"Épicerie fine"); // 13 characters, more bytes
    sheet.Cells(2, 3).setValue(u"05-mar-2004");   // a date shows 11
    sheet.Cells(3, 3).setValue(u"-1,234.50");     // 9
    sheet.Cells(2, 4).setValue(u"-1234567.5");    // 10 as typed ...
    sheet.Columns().AutoFit();
    QCOMPARE(sheet.columnWidths(), (std::vector<double>{13, 0, 11, 10}));

    // ... and 13 once shown as "-1,234,567.50"; a date format of long month names.
    sheet.range(2, 4, 2, 4).setNumberFormat(QStringLiteral("#,##0.00"));
    sheet.range(2, 3, 3, 3).setNumberFormat(QStringLiteral("d mmmm yyyy"));
    sheet.Cells(1, 5).setValue(QString(400, QLatin1Char('w')));
    sheet.Columns().AutoFit();
    QCOMPARE(sheet.columnWidths(), (std::vector<double>{13, 0, 17, 13, 255}));

    // A title row's texts and numbers run on over their neighbours and widen nothing;
    // the rows below it count as before, a formula's stored result too.
    Worksheet titled;
    titled.setTitleRow(1);
    titled.Cells(1, 1).setValue(u"Trading and profit and loss account for the year");
    titled.Cells(1, 2).setValue(u"123456789012");
    titled.Cells(2, 1).setValue(u"Ref");
    titled.Cells(2, 2).setFormula(QStringLiteral("SUM(B3:B4)"), text::Amount{-123456, 2});
    titled.Cells(2, 3).setValue(u"C");
    titled.range(2, 2, 2, 2).setNumberFormat(QStringLiteral("#,##0.00"));
    titled.Columns().AutoFit();
    QCOMPARE(titled.columnWidths(), (std::vector<double>{3, 9, 1}));
    const std::vector<Worksheet::ReadCell> cells = titled.readCells();
    QCOMPARE(cells.at(3).kind, SheetCell::Formula);
    QCOMPARE(cells.at(3).formulaValue, std::optional<double>(-1234.56));
}

void TestAutomation::unknownClassName_cannotBeCreated()
{
    QVERIFY(exporting::createObject(QStringLiteral("Excel.Application")));
    try {
        exporting::createObject(QStringLiteral("Word.Application"));
        QFAIL("created an application it does not know");
    } catch (const TabuloError &error) {
        QCOMPARE(error.number(), exporting::Error::CannotCreateObject);
    }
}

void TestAutomation::rewriteDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

    // The day comes first, so 05/03 is 5 March. Only a real date with two-digit day and month and
    // four-digit year is rewritten; any other text comes back unchanged.
    QTest::newRow("dd/mm/yyyy") << "05/03/2004"
                                << "05-mar-2004";
    QTest::newRow("december") << "31/12/1999"
                              << "31-dec-1999";
    QTest::newRow("leap day") << "29/02/2004"
                              << "29-feb-2004";
    QTest::newRow("no leap day") << "29/02/2003"
                                 << "29/02/2003";
    QTest::newRow("year first") << "2004/03/05"
                                << "2004/03/05";
    QTest::newRow("two-digit year") << "12/05/04"
                                    << "12/05/04";
    QTest::newRow("month 13") << "12/13/2004"
                              << "12/13/2004";
    QTest::newRow("month 00") << "12/00/2004"
                              << "12/00/2004";
    QTest::newRow("month not a number") << "31/xx/2004"
                                        << "31/xx/2004";
    QTest::newRow("day 32") << "32/01/2004"
                            << "32/01/2004";
    QTest::newRow("trailing text") << "05/03/2004x"
                                   << "05/03/2004x";
    QTest::newRow("one-digit day") << "5/03/2004"
                                   << "5/03/2004";
    QTest::newRow("plain text") << "Diesel"
                                << "Diesel";
    QTest::newRow("empty") << ""
                           << "";
}

// The rewritten form, such as "05-mar-2004", is the one setValue turns into a date, while
// "05/03/2004" would stay text.
void TestAutomation::rewriteDate()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(exporting::rewriteDate(text), written);
}

// Supplies main with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestAutomation)
#include "tst_automation.moc"
