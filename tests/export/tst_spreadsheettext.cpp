#include "export/spreadsheettext.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QtTest>

using namespace tabulo;

// The form in which a cell text goes to a spreadsheet as plain text: a single quote in
// front of every text that a spreadsheet would run as a formula, every other text as it
// is.
class TestSpreadsheetText final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }
    void safeForm_data();
    void safeForm();
    void selectionText_quotesOnlyTheCellsThatNeedIt();
};

void TestSpreadsheetText::safeForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Each character a spreadsheet starts a formula with.
    QTest::newRow("=") << "=1+1"
                       << "'=1+1";
    QTest::newRow("= link") << "=HYPERLINK(\"http://example.com\";\"Click\")"
                            << "'=HYPERLINK(\"http://example.com\";\"Click\")";
    QTest::newRow("= command") << "=cmd|' /C calc'!A0"
                               << "'=cmd|' /C calc'!A0";
    QTest::newRow("+") << "+1+1"
                       << "'+1+1";
    QTest::newRow("-") << "-1+1"
                       << "'-1+1";
    QTest::newRow("@") << "@SUM(1)"
                       << "'@SUM(1)";
    QTest::newRow("tab") << "\t=1+1"
                         << "'\t=1+1";
    QTest::newRow("carriage return") << "\r=1+1"
                                     << "'\r=1+1";
    // A tab or carriage return first makes a formula of whatever follows.
    QTest::newRow("tab, text") << "\tx"
                               << "'\tx";
    QTest::newRow("carriage return, text") << "\rx"
                                           << "'\rx";
    // A sign alone, or with something that is no number after it.
    QTest::newRow("sign alone") << "-"
                                << "'-";
    QTest::newRow("sign, no number") << "-1.2.3"
                                     << "'-1.2.3";
    QTest::newRow("sign, letters") << "+cmd /C calc"
                                   << "'+cmd /C calc";
    QTest::newRow("minus, word") << "-abc"
                                 << "'-abc";
    // A spreadsheet that trims its input makes formulas of these as well.
    QTest::newRow("space, =") << " =1+1"
                              << "' =1+1";
    QTest::newRow("spaces, @") << "   @SUM(1)"
                               << "'   @SUM(1)";
    QTest::newRow("space, tab") << " \tx"
                                << "' \tx";

    // Numbers with a sign are numbers to the spreadsheet too, and stay as they are.
    QTest::newRow("negative") << "-12.5"
                              << "-12.5";
    QTest::newRow("plus") << "+3"
                          << "+3";
    QTest::newRow("grouped negative") << "-1,234.50"
                                      << "-1,234.50";
    QTest::newRow("spaced negative") << "  -7 "
                                     << "  -7 ";
    // Everything else exactly as it is.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("spaces") << "   "
                            << "   ";
    QTest::newRow("number") << "1,234.50"
                            << "1,234.50";
    QTest::newRow("text") << "Diesel oil"
                          << "Diesel oil";
    QTest::newRow("= inside") << "a=1+1"
                              << "a=1+1";
    QTest::newRow("already quoted") << "'=1+1"
                                    << "'=1+1";
    QTest::newRow("date") << "05/03/2004"
                          << "05/03/2004";
    QTest::newRow("not ASCII") << "Café £5"
                               << "Café £5";
    QTest::newRow("no-break space, =") << "\u00a0=1"
                                       << "\u00a0=1";
}

void TestSpreadsheetText::safeForm()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QCOMPARE(exporting::spreadsheetSafeText(text), expected);
    QCOMPARE(exporting::readsAsFormula(text), expected != text);
    // The grid's UTF-8 texts take the same decision.
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(exporting::readsAsFormula(QByteArrayView(utf8)), expected != text);
    QByteArray out("x");
    exporting::appendSpreadsheetSafe(out, utf8);
    QCOMPARE(QString::fromUtf8(out), QStringLiteral("x") + expected);
}

void TestSpreadsheetText::selectionText_quotesOnlyTheCellsThatNeedIt()
{
    GridModel grid;
    grid.setRows(3);
    grid.setCols(4);
    const QList<QStringList> cells = {
        {"=1+1", "-12.5", "skip", "@x"}, {"hidden", "=2", "", ""}, {"", "+3", "skip", " -a"}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c)
            grid.setTextMatrix(r, c, cells[r][c]);
    }
    grid.setRowHidden(1, true);
    grid.setColHidden(2, true);
    grid.SelectRange(0, 0, 2, 3);

    QCOMPARE(exporting::spreadsheetSafeSelectionText(grid),
             QStringLiteral("'=1+1\t-12.5\t'@x\r\t+3\t' -a"));
    // The grid's own text of the range is left as it is.
    QCOMPARE(grid.SelectionText(), QStringLiteral("=1+1\t-12.5\t@x\r\t+3\t -a"));
}

QTEST_MAIN(TestSpreadsheetText)
#include "tst_spreadsheettext.moc"
