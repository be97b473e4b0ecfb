/*
 * Compares what the export helpers return or append with results written out by hand. QTest runs
 * the slots in the order of their declaration, and a slot whose name ends in _data fills the table
 * from which the slot of the same name then runs once for each row. The tests share only the
 * separators set before the first of them; grids, buffers and workbooks are local to each. The
 * last test takes the longest path: a grid and its extras go into fillWorkbook, and the sheets are
 * then read back through the workbook's objects and compared cell by cell.
 */
#include "core/error.h"
#include "export/automation.h"
#include "export/sheetformats.h"
#include "export/sheetstyles.h"
#include "export/sheetxml.h"
#include "export/workbookexport.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QtTest>

#include <random>

using namespace tabulo;
using namespace tabulo::exporting;

// The parts a workbook is made of, each on its own: the sheet's XML, the format codes
// and the grid's formats, colours and names as the workbook takes them (the zip
// container has a test of its own, tst_zippackage).
class TestWorkbookParts final : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this slot before all others. The expected texts below rest on the point as
    // decimal sign and the comma between thousands, as in "1,100.25" and "Total (1,234,567
    // lines)".
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    void numbers_goOutAsTheShortestTextThatReadsBackExactly();
    void texts_areEscapedForXml_data();
    void texts_areEscapedForXml();
    void redNegatives_andDateCodes_data();
    void redNegatives_andDateCodes();
    void gridFormats_becomeFormatCodes_data();
    void gridFormats_becomeFormatCodes();
    void sheetNamesAndReferences();
    void groupDetailRows_outlineCodeRowsAboveTheirGroup();
    void sourceRows_followOnASheetOfTheirOwn();
};

// Works in two parts: random texts go to a double and back through appendNumber, then fixed cases
// pin the exact text for a negative number, for negative zero and for appendDecimal. The seed is
// fixed, so a failing text turns up again in the next run.
void TestWorkbookParts::numbers_goOutAsTheShortestTextThatReadsBackExactly()
{
    // Decimal texts of every length, read as the grid reads them, must come back from
    // the XML's text as the same double, and in as few digits as the text had.
    std::mt19937_64 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // With the leading digit this gives 1 to 16 digits before the point and 0 to 7 after it,
        // up to 23 in all. That is more than a double can hold, so long texts test the rounding as
        // well.
        const int intDigits = int(rng() % 16), fracDigits = int(rng() % 8);
        QByteArray text = (rng() & 1) ? "-" : "";
        // The first digit is 1 to 9, so no text has a leading zero and none is zero. Negative zero
        // therefore needs the check of its own after the loop.
        text += QByteArray::number(qulonglong(rng() % 9 + 1));
        for (int d = 0; d < intDigits; ++d)
            text += char('0' + rng() % 10);
        // The point is written only when digits follow it, so a text such as "12." never comes up.
        if (fracDigits > 0) {
            text += '.';
            for (int d = 0; d < fracDigits; ++d)
                text += char('0' + rng() % 10);
        }
        const double value = *text::readNumber(text);
        // strtod serves as a second reader, independent of readNumber, so that an error in reading
        // isn't taken for one in writing.
        QCOMPARE(value, std::strtod(text.constData(), nullptr));
        QByteArray xml;
        sheetxml::appendNumber(xml, value);
        QCOMPARE(std::strtod(xml.constData(), nullptr), value);
        // The result may be shorter than the text, since zeros at the end of a fraction carry
        // nothing: "5.10" can go out as "5.1".
        QVERIFY2(xml.size() <= text.size(), text + " went out as " + xml);
    }
    QByteArray xml;
    sheetxml::appendNumber(xml, -93.6);
    QCOMPARE(xml, QByteArray("-93.6"));
    xml.clear();
    // Negative zero must lose its sign: the cell is to hold "0", not "-0".
    sheetxml::appendNumber(xml, -0.0);
    QCOMPARE(xml, QByteArray("0"));

    // Exact decimals in their shortest form, whatever their scale, the extremes too.
    const struct
    {
        // The value is units divided by ten to the power of scale: 1242725 at scale 2 is 12427.25,
        // and 30 at scale 2 is 0.30, which goes out as "0.3". The units 12345678901234567 are odd
        // and above 2^53, so a double couldn't hold them. The smallest int64 has no positive
        // counterpart in its type, so code that simply negates it would overflow.
        std::int64_t units;
        int scale;
        const char *text;
    } decimals[] = {{30, 2, "0.3"},
                    {1242725, 2, "12427.25"},
                    {-1, 2, "-0.01"},
                    {-10000, 2, "-100"},
                    {0, 5, "0"},
                    {5, 0, "5"},
                    {12345678901234567, 2, "123456789012345.67"},
                    {std::numeric_limits<std::int64_t>::min(), 18, "-9.223372036854775808"},
                    {std::numeric_limits<std::int64_t>::max(), 0, "9223372036854775807"}};
    for (const auto &d : decimals) {
        // appendDecimal adds to the end of the buffer, so without this the text of the previous
        // case would still be in front.
        xml.clear();
        sheetxml::appendDecimal(xml, d.units, d.scale);
        QCOMPARE(xml, QByteArray(d.text));
    }
}

void TestWorkbookParts::texts_areEscapedForXml_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("plain") << QByteArray("Diesel oil") << QByteArray("Diesel oil");
    QTest::newRow("markup") << QByteArray("<a href=\"x\">&</a>")
                            << QByteArray("&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
    QTest::newRow("tab and line feed kept") << QByteArray("a\tb\nc") << QByteArray("a\tb\nc");
    // An XML parser turns a raw carriage return into a line feed, so the character survives only
    // as an escape. The line feed after it can stay as it is.
    QTest::newRow("carriage return") << QByteArray("a\r\nb") << QByteArray("a_x000D_\nb");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01b"
    // would be the single character 0x1B.
    QTest::newRow("control character") << QByteArray("a\x01"
                                                     "b")
                                       << QByteArray("a_x0001_b");
    // Left alone, this text would be read back as the letter A. Escaping its first underscore,
    // which is U+005F, keeps the rest literal.
    QTest::newRow("literal escape") << QByteArray("_x0041_") << QByteArray("_x005F_x0041_");
    // Escaped whatever follows: here the next escape would give the closing "_".
    QTest::newRow("literal escape before a control character")
        << QByteArray("_x0041\x01") << QByteArray("_x005F_x0041_x0001_");
    // One underscore can close an escape and open the next. The one after "_x00" does both, and is
    // escaped because it opens "_x0041".
    QTest::newRow("literal escapes in a row")
        << QByteArray("_x00_x0041_xABCD") << QByteArray("_x005F_x00_x005F_x0041_x005F_xABCD");
    QTest::newRow("underscore alone") << QByteArray("_x_") << QByteArray("_x_");
    // Four hex digits are escaped with or without a closing underscore, as the rows above show.
    // One to three digits count only when an underscore closes them, and here none does.
    QTest::newRow("too few hex digits") << QByteArray("_x004") << QByteArray("_x004");
    // LibreOffice reads "_x1_" as U+0001.
    QTest::newRow("fewer hex digits closed")
        << QByteArray("_x1__x12__x123_") << QByteArray("_x005F_x1__x005F_x12__x005F_x123_");
    // The length is given because the bytes begin with a zero, at which a constructor that looks
    // for the end of the string would stop.
    QTest::newRow("every control character but tab and line feed")
        << QByteArray("\x00\x08\x0B\x0C\x0E\x1F\t\n", 8)
        << QByteArray("_x0000__x0008__x000B__x000C__x000E__x001F_\t\n");
    // The three bytes are the UTF-8 form of U+FFFF, so they must give one escape and not three.
    QTest::newRow("non-character") << QByteArray("a\xEF\xBF\xBF") << QByteArray("a_xFFFF_");
    QTest::newRow("other characters") << QByteArray("Café £5 €") << QByteArray("Café £5 €");
}

void TestWorkbookParts::texts_areEscapedForXml()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, xml);
    QByteArray out;
    sheetxml::appendEscaped(out, text);
    QCOMPARE(out, xml);
}

void TestWorkbookParts::redNegatives_andDateCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("red");
    QTest::addColumn<bool>("date");
    // A code with one section gets a second, which spreadsheets use for negative numbers. They add
    // no minus sign of their own there, so the section has to write it: -5 shows as a red "-5".
    QTest::newRow("general") << "General"
                             << "General;[Red]-General" << false;
    QTest::newRow("two decimals") << "#,##0.00"
                                  << "#,##0.00;[Red]-#,##0.00" << false;
    // A negative section that is there already keeps its own way of showing the sign, here the
    // brackets, and only gains the colour.
    QTest::newRow("negative section") << "0.00;(0.00)"
                                      << "0.00;[Red](0.00)" << false;
    QTest::newRow("coloured already") << "0;[Blue]-0"
                                      << "0;[Blue]-0" << false;
    // A semicolon inside quotes divides no sections. Were it taken as a divider, the colour would
    // land in the middle of the quoted text.
    QTest::newRow("quoted semicolon") << "0\" ;x\""
                                      << "0\" ;x\";[Red]-0\" ;x\"" << false;
    QTest::newRow("date") << "dd/mm/yyyy"
                          << "dd/mm/yyyy" << true;
    QTest::newRow("month names") << "d-mmm-yyyy"
                                 << "d-mmm-yyyy" << true;
    // The brackets hold a time part here, not a colour, so the code still counts as a date and
    // gets no red section.
    QTest::newRow("elapsed hours") << "[h]:mm"
                                   << "[h]:mm" << true;
    // The d, y and s stand inside quotes and are plain text, so they don't make this a date code.
    QTest::newRow("letters quoted") << "0 \"days\""
                                    << "0 \"days\";[Red]-0 \"days\"" << false;
}

void TestWorkbookParts::redNegatives_andDateCodes()
{
    QFETCH(QString, code);
    QFETCH(QString, red);
    QFETCH(bool, date);
    QCOMPARE(isDateFormat(code), date);
    QCOMPARE(withRedNegatives(code), red);
}

void TestWorkbookParts::gridFormats_becomeFormatCodes_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("code"); // empty: none
    QTest::newRow("thousands, two decimals") << "#,##0.00" << text::DataType::Numeric << "#,##0.00";
    QTest::newRow("whole") << "0" << text::DataType::Numeric << "0";
    QTest::newRow("thousands") << "#,##0" << text::DataType::Numeric << "#,##0";
    // A format can be given by name instead of by pattern, and the next row shows that the name
    // may be in lower case.
    QTest::newRow("named standard") << "Standard" << text::DataType::Numeric << "#,##0.00";
    QTest::newRow("named percent") << "percent" << text::DataType::Numeric << "0.00%";
    QTest::newRow("day first") << "dd/mm/yyyy" << text::DataType::Date << "dd/mm/yyyy";
    QTest::newRow("month's name") << "d-mmm-yyyy" << text::DataType::Date << "d-mmm-yyyy";
    // The capitals become the lower case codes. The h isn't a date part in this pattern but would
    // mean hours in a spreadsheet, so a backslash makes it a literal.
    QTest::newRow("capitals and a literal")
        << "DD.MM.YY h" << text::DataType::Date << "dd.mm.yy \\h";
    QTest::newRow("date without parts") << "abc" << text::DataType::Date << "";
    // The data type counts before the pattern: a text column gets no code even from a valid number
    // pattern.
    QTest::newRow("text column") << "#,##0.00" << text::DataType::Text << "";
    QTest::newRow("no pattern") << "" << text::DataType::Numeric << "";
    QTest::newRow("pattern without placeholders") << "abc" << text::DataType::Numeric << "";
}

void TestWorkbookParts::gridFormats_becomeFormatCodes()
{
    QFETCH(QString, pattern);
    QFETCH(int, dataType);
    QFETCH(QString, code);
    const std::optional<QString> got = exporting::workbookNumberFormat(pattern, dataType);
    // A missing result is compared as an empty string, which is how the table writes "none".
    QCOMPARE(got.value_or(QString()), code);
}

void TestWorkbookParts::sheetNamesAndReferences()
{
    using exporting::sheetName;
    QCOMPARE(sheetName(QStringLiteral("NLDETAIL"), QStringLiteral("Ledger")),
             QStringLiteral("NLDETAIL"));
    QCOMPARE(sheetName(QStringLiteral("Level 1/2"), QStringLiteral("Level")),
             QStringLiteral("Level 1-2"));
    QCOMPARE(sheetName(QStringLiteral(" [a]:b*c?\\ "), QStringLiteral("x")),
             QStringLiteral("-a--b-c--"));
    QCOMPARE(sheetName(QString(), QStringLiteral("Ledger"), 3), QStringLiteral("Ledger (3)"));
    // A sheet name holds at most 31 characters, and the number must fit in them: 26 letters and
    // the five characters of " (12)" make 31.
    QCOMPARE(sheetName(QString(40, QLatin1Char('x')), QString(), 12),
             QString(26, QLatin1Char('x')) + QStringLiteral(" (12)"));
    QCOMPARE(sheetName(QStringLiteral("'quoted'"), QStringLiteral("x")), QStringLiteral("quoted"));
    // The characters XML cannot carry become U+FFFD, as in every text outside the cells
    // (white space first included), and a cut never leaves half of a surrogate pair.
    const QChar fffd = QChar::ReplacementCharacter;
    QCOMPARE(sheetName(QStringLiteral("a\x01"
                                      "b\x0B\uFFFE"
                                      "c\uFFFF\td\x1F"),
                       QStringLiteral("x")),
             QStringLiteral("a%1b%1%1c%1 d%1").arg(fffd));
    // The emoji takes two UTF-16 units, so the name has 32. A cut at 31 would split the pair, so
    // both halves go and 30 letters stay.
    QCOMPARE(sheetName(QString(30, QLatin1Char('x')) + QStringLiteral("\U0001F600"), QString()),
             QString(30, QLatin1Char('x')));
    // The lone low surrogate is added as a QChar because a string literal can't spell one. It is
    // replaced, while the complete pair after it is kept.
    QCOMPARE(sheetxml::replaceNonXmlCharacters(QStringLiteral("\r\n\t\x00"
                                                              "a\x08\x0C\x0E") +
                                               QChar(0xDC00) + QStringLiteral("\U0001F600")),
             QStringLiteral("\r\n\t%1a%1%1%1%1\U0001F600").arg(fffd));

    // The column counts from 1 here, so 28 is AB, whereas cellName below counts row and column
    // from 0. An apostrophe in the sheet name is doubled inside the quotes.
    QCOMPARE(exporting::columnReference(QStringLiteral("It's (2)"), 28, 5, 1048576),
             QStringLiteral("'It''s (2)'!AB5:AB1048576"));
    // Function 109 sums only the rows that are showing, so the total follows a filter. Each range
    // gets its own SUBTOTAL, and the results are added.
    QCOMPARE(
        exporting::visibleTotalFormula({QStringLiteral("'A'!G5:G9"), QStringLiteral("'B'!G4:G4")}),
        QStringLiteral("SUBTOTAL(109,'A'!G5:G9)+SUBTOTAL(109,'B'!G4:G4)"));
    QCOMPARE(QString::fromLatin1(sheetxml::cellName(0, 0)), QStringLiteral("A1"));
    QCOMPARE(QString::fromLatin1(sheetxml::cellName(1048575, 16383)), QStringLiteral("XFD1048576"));
    // Column 701 is the 702nd, and 26 single letters plus 26 times 26 pairs make 702, so it is the
    // last name with two letters.
    QCOMPARE(QString::fromLatin1(sheetxml::cellName(9, 701)), QStringLiteral("ZZ10"));

    // The totals row counts the lines, with thousands separators.
    QCOMPARE(exporting::totalsLabel(1234567), QStringLiteral("Total (1,234,567 lines)"));
    QCOMPARE(exporting::totalsLabel(1), QStringLiteral("Total (1 line)"));
    QCOMPARE(exporting::totalsLabel(0), QStringLiteral("Total (0 lines)"));
}

// Rows 5 to 7 belong to the group in row 8, with the constant at 6 lying between codes; the
// constant at 4 comes before the first code and stays out. Row 12 is a group directly after
// another and has nothing to outline. The code at 14 is cut off by a formula, and those at 16 and
// 17 reach the end of the grid without a group.
void TestWorkbookParts::groupDetailRows_outlineCodeRowsAboveTheirGroup()
{
    // The Level 1/2 rows of a report: a heading constant, a group's codes with a note
    // among them and the group under them, a group without codes, a formula, and codes
    // that no group row follows.
    const QStringList types{"",         "",        "",      "",        "Constant", "Code",
                            "Constant", "Code",    "Group", "Code",    "Code",     "Group",
                            "Group",    "Formula", "Code",  "Formula", "Code",     "Code"};
    GridModel grid;
    grid.setRows(int(types.size()));
    grid.setCols(5);
    grid.setFixedRowCount(4);
    for (int r = 0; r < types.size(); ++r)
        grid.setTextMatrix(r, 0, types[r]);
    const QList<bool> detail = exporting::groupDetailRows(grid);
    QList<int> outlined;
    for (int r = 0; r < detail.size(); ++r) {
        if (detail[r])
            outlined << r;
    }
    QCOMPARE(outlined, QList<int>({5, 6, 7, 9, 10}));
}

void TestWorkbookParts::sourceRows_followOnASheetOfTheirOwn()
{
    // A ledger whose report is itself called "Source": the source's sheet takes the
    // first free name after it.
    GridModel grid;
    grid.setRows(6);
    grid.setCols(3);
    grid.setFixedRowCount(4);
    const QStringList cells{"Title", "",        "",       "Source", "", "",     "",     "", "",
                            "Code",  "Columns", "Amount", "4000",   "", "1.10", "4010", "", "-2"};
    for (int i = 0; i < cells.size(); ++i)
        grid.setTextMatrix(i / 3, i % 3, cells[i]);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    // The rows differ in length, and an empty one leaves a blank line: sheet row 4 has no cells
    // below, yet the rows after it keep their places.
    extras.sourceRows = {{"Where this ledger comes from"},
                         {"Lines", "2"},
                         {"Figure drilled", "1,100.25"},
                         {},
                         {"Filter steps", "Lines kept", "Net removed"},
                         {"1. Sorted", "3", "0.00"},
                         {"2. Code = 4000", "1", "-0.125"},
                         {"", "=1+1"}};
    // Row numbers count from 0, so these are sheet rows 1 and 5.
    extras.sourceHeadingRows = {0, 4};
    // One list for each source row, with the columns, from 0, whose texts are to be read as
    // amounts. The "2" in the second row isn't listed and so stays a text, while "1,100.25"
    // becomes a number.
    extras.sourceAmountColumns = {{}, {}, {1}, {}, {}, {2}, {2}, {}};
    Application excel;
    Workbook &book = excel.Workbooks().add();
    exporting::fillWorkbook(grid, book, extras);

    QCOMPARE(book.Worksheets().Count(), 2);
    QCOMPARE(book.Worksheets().Item(1).Name(), QStringLiteral("Source"));
    Worksheet &source = book.Worksheets().Item(2);
    QCOMPARE(source.Name(), QStringLiteral("Source (2)"));
    // The amounts are numbers with two decimals or all of their own; codes, counts and
    // texts that look like formulas stay texts; the headings are bold.
    QStringList seen;
    for (const Worksheet::ReadCell &cell : source.readCells()) {
        // Kind, value and number format go into one string, so that a number written as text shows
        // up as a difference. arg() prints six significant digits, just enough for 1100.25.
        QString value =
            cell.kind == SheetCell::Number
                ? QStringLiteral("n:%1 %2").arg(cell.number).arg(cell.format.numberFormat)
                : QStringLiteral("t:") + QString::fromUtf8(cell.text);
        if (cell.format.bold)
            value += QStringLiteral(" bold");
        seen << QStringLiteral("%1,%2=%3").arg(cell.row + 1).arg(cell.col + 1).arg(value);
    }
    // The order of the cells is compared too, row by row. An amount shows at least two decimals,
    // so "0.00" gets #,##0.00, while "-0.125" needs three and gets #,##0.000. Empty texts leave no
    // cell, which is why row 8 begins at column 2.
    QCOMPARE(seen, QStringList({"1,1=t:Where this ledger comes from bold", "2,1=t:Lines", "2,2=t:2",
                                "3,1=t:Figure drilled", "3,2=n:1100.25 #,##0.00",
                                "5,1=t:Filter steps bold", "5,2=t:Lines kept bold",
                                "5,3=t:Net removed bold", "6,1=t:1. Sorted", "6,2=t:3",
                                "6,3=n:0 #,##0.00", "7,1=t:2. Code = 4000", "7,2=t:1",
                                "7,3=n:-0.125 #,##0.000", "8,2=t:=1+1"}));
    QCOMPARE(source.frozenRows(), 0);
    QVERIFY(!source.autoFilter());
    // The title line runs on over the cells beside it: the first column is as wide as
    // its other texts.
    QCOMPARE(source.columnWidths().at(0), double(QStringLiteral("2. Code = 4000").size()));
    QCOMPARE(source.pageSetup().fitToPagesWide, 1);
    QCOMPARE(source.pageSetup().printTitleFirstRow, 0);

    // Without source rows, no sheet for them.
    Workbook &plain = excel.Workbooks().add();
    // The heading rows and amount columns stay set, so the empty list of rows alone must be enough
    // to leave the sheet out.
    extras.sourceRows.clear();
    exporting::fillWorkbook(grid, plain, extras);
    QCOMPARE(plain.Worksheets().Count(), 1);
}

// Supplies main(). The moc output is included after it because the Q_OBJECT class is declared in a
// source file and not in a header.
QTEST_MAIN(TestWorkbookParts)
#include "tst_workbookparts.moc"
