#include "core/error.h"
#include "export/automation.h"
#include "export/gridexport.h"
#include "text/values.h"

#include <QtTest>

using namespace tabulo;
using automation::SheetCell;

// The sheet's conversion of typed texts, the date rewrite and the copy key, without a
// spreadsheet program.
class TestAutomation final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        values::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        qputenv("TABULO_SPREADSHEET", "true");
    }

    void typedText_becomesNumberDateOrText_data();
    void typedText_becomesNumberDateOrText();
    void laterWrites_replaceEarlierOnes();
    void cellsOutsideTheSheet_andOverlongTexts_raise();
    void autoFit_widthsFollowTheWidestCell();
    void unknownClassName_cannotBeCreated();

    void rewriteDate_data();
    void rewriteDate();
};

void TestAutomation::typedText_becomesNumberDateOrText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("number"); // Number: the value; Date: yyyymmdd
    QTest::addColumn<int>("format");    // Number: 0 general, 1 + decimals when grouped

    QTest::newRow("integer") << "42" << int(SheetCell::Number) << 42.0 << 0;
    QTest::newRow("spaces around") << "  42 " << int(SheetCell::Number) << 42.0 << 0;
    QTest::newRow("negative decimal") << "-12.5" << int(SheetCell::Number) << -12.5 << 0;
    QTest::newRow("grouped, two decimals") << "-1,234.50" << int(SheetCell::Number) << -1234.5 << 3;
    QTest::newRow("grouped, no decimals") << "1,234" << int(SheetCell::Number) << 1234.0 << 1;
    QTest::newRow("rewritten date") << "05-mar-2004" << int(SheetCell::Date) << 20040305.0 << 0;
    QTest::newRow("date, capitals, one-digit day")
        << "5-MAR-2004" << int(SheetCell::Date) << 20040305.0 << 0;
    QTest::newRow("no such day") << "31-feb-2004" << int(SheetCell::Text) << 0.0 << 0;
    QTest::newRow("before the workbook's dates")
        << "05-mar-1850" << int(SheetCell::Text) << 0.0 << 0;
    QTest::newRow("unrewritten date stays text")
        << "05/03/2004" << int(SheetCell::Text) << 0.0 << 0;
    QTest::newRow("formula stays text") << "=SUM(A1:A3)" << int(SheetCell::Text) << 0.0 << 0;
    QTest::newRow("plus command stays text")
        << "+cmd|' /C calc'!A0" << int(SheetCell::Text) << 0.0 << 0;
    QTest::newRow("at sign stays text") << "@SUM(1)" << int(SheetCell::Text) << 0.0 << 0;
    QTest::newRow("minus alone") << "-" << int(SheetCell::Text) << 0.0 << 0;
    QTest::newRow("number and letters") << "12x" << int(SheetCell::Text) << 0.0 << 0;
}

void TestAutomation::typedText_becomesNumberDateOrText()
{
    QFETCH(QString, typed);
    QFETCH(int, kind);
    QFETCH(double, number);
    QFETCH(int, format);

    automation::Worksheet sheet;
    sheet.Cells(3, 2).setValue(typed);
    const auto &cells = sheet.cells();
    QCOMPARE(cells.size(), std::size_t(1));
    const SheetCell &cell = cells.front();
    QCOMPARE(int(cell.row), 2);
    QCOMPARE(int(cell.col), 1);
    QCOMPARE(int(cell.kind), kind);
    if (kind == SheetCell::Number) {
        QCOMPARE(cell.number(), number);
        QCOMPARE(int(cell.format), format);
    } else if (kind == SheetCell::Date) {
        QCOMPARE(cell.date(), int(number));
    } else {
        QCOMPARE(QString::fromUtf8(sheet.text(cell)), typed);
    }
}

void TestAutomation::laterWrites_replaceEarlierOnes()
{
    automation::Worksheet sheet;
    sheet.Cells(2, 1).setValue(u"b");
    sheet.Cells(1, 2).setValue(u"a2");
    sheet.Cells(1, 1).setValue(u"a1");
    sheet.Cells(2, 1).setValue(u"B");
    sheet.Cells(1, 2).setValue(u""); // clears a2
    sheet.Rows().Cells(3, 3).setValue(u"7");
    sheet.Cells(4, 1).setValue(u""); // an empty cell is not kept

    QStringList seen;
    for (const SheetCell &cell : sheet.cells()) {
        const QString value = cell.kind == SheetCell::Number ? QString::number(cell.number())
                                                             : QString::fromUtf8(sheet.text(cell));
        seen << QStringLiteral("%1,%2=%3").arg(cell.row + 1).arg(cell.col + 1).arg(value);
    }
    QCOMPARE(seen, QStringList({"1,1=a1", "2,1=B", "3,3=7"}));
}

void TestAutomation::cellsOutsideTheSheet_andOverlongTexts_raise()
{
    automation::Worksheet sheet;
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(0, 1));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(1, 0));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(automation::kMaxRows + 1, 1));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(1, automation::kMaxCols + 1));
    sheet.Cells(automation::kMaxRows, automation::kMaxCols).setValue(u"corner");

    // The longest text a cell holds is counted in characters, not bytes.
    sheet.Cells(1, 1).setValue(QString(automation::kMaxTextLength, QChar(0xE9)));
    QVERIFY_THROWS_EXCEPTION(TabuloError, sheet.Cells(1, 2).setValue(QString(
                                              automation::kMaxTextLength + 1, QLatin1Char('x'))));
    QCOMPARE(sheet.cells().size(), std::size_t(2));
}

void TestAutomation::autoFit_widthsFollowTheWidestCell()
{
    automation::Worksheet sheet;
    sheet.Cells(1, 1).setValue(u"Nominal");       // 7
    sheet.Cells(2, 1).setValue(u"Épicerie fine"); // 13 characters, more bytes
    sheet.Cells(2, 3).setValue(u"05-mar-2004");   // a date shows 11
    sheet.Cells(3, 3).setValue(u"-1,234.50");     // 9
    sheet.Columns().AutoFit();
    const std::vector<std::uint8_t> expected{13, 0, 11};
    QCOMPARE(sheet.columnWidths(), expected);

    sheet.Cells(1, 4).setValue(QString(400, QLatin1Char('w')));
    sheet.Columns().AutoFit();
    QCOMPARE(int(sheet.columnWidths().at(3)), 255); // the widest a column gets
}

void TestAutomation::unknownClassName_cannotBeCreated()
{
    QVERIFY(automation::createObject(QStringLiteral("Excel.Application")));
    // With no program to open the workbook the application cannot be had either.
    qputenv("TABULO_SPREADSHEET", "tabulo-no-such-spreadsheet-program");
    QVERIFY_THROWS_EXCEPTION(TabuloError,
                             automation::createObject(QStringLiteral("Excel.Application")));
    qputenv("TABULO_SPREADSHEET", "true");
    try {
        automation::createObject(QStringLiteral("Word.Application"));
        QFAIL("created an application it does not know");
    } catch (const TabuloError &error) {
        QCOMPARE(error.number(), automation::Error::CannotCreateObject);
    }
}

void TestAutomation::rewriteDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("written");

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

void TestAutomation::rewriteDate()
{
    QFETCH(QString, text);
    QFETCH(QString, written);
    QCOMPARE(exporting::rewriteDate(text), written);
}

QTEST_GUILESS_MAIN(TestAutomation)
#include "tst_automation.moc"
