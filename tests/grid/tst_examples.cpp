// The bundled example report and ledgers: well-formed, and every figure of the report
// is the sum of its ledger lines, so that a drill-down shows what the report says.
#include "grid/gridmodel.h"
#include "text/textcodec.h"
#include "text/values.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <map>

using namespace tabulo;

namespace {

const QString kExamples = QStringLiteral(TABULO_SOURCE_DIR "/examples");

// An unreadable cell gives NaN, not 0. NaN spreads through each sum it enters and makes the "<
// 0.005" tests false, so a garbled figure fails instead of passing as zero.
double number(const GridModel &grid, int row, int col)
{
    return text::readNumber(grid.textUtf8(row, col)).value_or(qQNaN());
}

} // namespace

class TestExamples final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so point and comma are set before any number
    // is read.
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }
    void report_isWindows1252AndWellFormed();
    void ledgers_areWellFormed_data();
    void ledgers_areWellFormed();
    void reportFigures_areLedgerSums();
};

void TestExamples::report_isWindows1252AndWellFormed()
{
    QFile file(kExamples + QStringLiteral("/report.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes must not be UTF-8, so that the "Café sales" cell below shows the loader decoding a
    // single-byte é.
    QVERIFY(!text::isValidUtf8(file.readAll()));

    GridModel report;
    QVERIFY(report.LoadDelimitedFile(file.fileName()));
    QCOMPARE(report.TextMatrix(1, 0), QStringLiteral("ledgers\\"));
    for (int c = 8; c < report.Cols(); ++c) {
        const QStringList parts = report.TextMatrix(1, c).split(QLatin1Char('|'));
        QCOMPARE(parts.size(), 4);
        // contains() also accepts an empty part or the two characters "#$", so it is the length
        // test that limits the marker to one character.
        QVERIFY(QStringLiteral("#$D").contains(parts[0]) && parts[0].size() == 1);
        QVERIFY(!report.TextMatrix(2, c).isEmpty());
    }
    bool accented = false;
    for (int r = 3; r < report.Rows(); ++r)
        accented |= report.TextMatrix(r, 9) == QStringLiteral("Café sales");
    QVERIFY(accented);
}

void TestExamples::ledgers_areWellFormed_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : QDir(kExamples + QStringLiteral("/ledgers"))
                                   .entryList({QStringLiteral("*.csv")}, QDir::Files))
        QTest::newRow(qPrintable(name)) << name;
}

void TestExamples::ledgers_areWellFormed()
{
    QFETCH(QString, name);
    QFile file(kExamples + QStringLiteral("/ledgers/") + name);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() > 20);
    // A first line with 7 commas gives kept = 7 and 8 columns, so the loop below checks columns 2
    // to 6 and leaves out the last one, 7.
    const int kept = int(lines[0].count(','));
    QVERIFY(!lines[1].trimmed().contains(',')); // a single-field report type

    GridModel ledger;
    QVERIFY(ledger.LoadDelimitedFile(file.fileName()));
    QCOMPARE(ledger.Cols(), kept + 1);
    int totals = 0;
    for (int c = 2; c < kept; ++c) {
        const QStringList parts = ledger.TextMatrix(2, c).split(QLatin1Char('|'));
        QCOMPARE(parts.size(), 5);
        QVERIFY(parts[0] == u"#" || parts[0] == u"$" || parts[0] == u"D");
        totals += parts[4] == u"T";
        // Entries start at row 4, and the grid's last row is left out. The cells of a $ column are
        // not read here.
        for (int r = 4; r < ledger.Rows() - 1; ++r) {
            if (parts[0] == u"D")
                QVERIFY2(text::readDate(ledger.textUtf8(r, c)),
                         qPrintable(ledger.TextMatrix(r, c)));
            if (parts[0] == u"#")
                QVERIFY2(text::readNumber(ledger.textUtf8(r, c)),
                         qPrintable(ledger.TextMatrix(r, c)));
        }
    }
    QCOMPARE(totals, 2);
}

void TestExamples::reportFigures_areLedgerSums()
{
    GridModel report;
    QVERIFY(report.LoadDelimitedFile(kExamples + QStringLiteral("/report.csv")));
    report.setRows(report.Rows() - 1);

    // code -> report column -> sum of the code's ledger amounts for that column
    std::map<QString, std::map<int, double>> sums;
    // If a code stood in two ledgers, its amounts would add up over both while this map kept the
    // later file name.
    std::map<QString, QString> fileOfCode;
    for (const QString &name : QDir(kExamples + QStringLiteral("/ledgers"))
                                   .entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        GridModel ledger;
        QVERIFY(ledger.LoadDelimitedFile(kExamples + QStringLiteral("/ledgers/") + name));
        const bool summary = ledger.TextMatrix(1, 0) == u"NLSUMMARY";
        int first = -1;
        int second = -1;
        for (int c = 2; c < ledger.Cols(); ++c) {
            const QString title = ledger.TextMatrix(3, c);
            if (title == (summary ? u"Credit" : u"Net"))
                first = c;
            if (summary && title == u"Debit")
                second = c;
        }
        // -1 means not found; a match is at least 2, since the search starts there.
        QVERIFY(first > 0);
        for (int r = 4; r < ledger.Rows() - 1; ++r) {
            const QString code = ledger.TextMatrix(r, 0);
            fileOfCode[code] = name;
            // A summary ledger with Credit 150 and Debit 40 gives 110; in the others second stays
            // -1 and Net counts as it is.
            const double amount =
                number(ledger, r, first) - (second > 0 ? number(ledger, r, second) : 0.0);
            const QString list = ledger.TextMatrix(r, 1);
            // An empty list counts the line in every report column from 10 on; "|10|12|" counts it
            // in 10 and 12 only. The bars keep column 10 from matching "|110|".
            for (int c = 10; c < report.Cols(); ++c)
                if (list.isEmpty() || list.contains(QStringLiteral("|%1|").arg(c)))
                    sums[code][c] += amount;
        }
    }

    // Filled and compared in the same pass, so a group's Code rows must stand above its Group row.
    // Code rows without a drill-down count too.
    std::map<QString, std::map<int, double>> groupSums;
    int drillable = 0;
    for (int r = 3; r < report.Rows(); ++r) {
        const QString type = report.TextMatrix(r, 2);
        const QString code = report.TextMatrix(r, 4);
        if (type == u"Code") {
            for (int c = 10; c < report.Cols(); ++c)
                groupSums[report.TextMatrix(r, 0)][c] += number(report, r, c);
        }
        if (type == u"Code" && report.TextMatrix(r, 3) == u"Y") {
            ++drillable;
            // A code found in no ledger gets an empty name here and zero sums below, both from
            // operator[], so a column without ledger lines has to read 0.
            QCOMPARE(fileOfCode[code], report.TextMatrix(r, 5));
            for (int c = 10; c < report.Cols(); ++c)
                QVERIFY2(qAbs(number(report, r, c) - sums[code][c]) < 0.005,
                         qPrintable(code + QLatin1Char(' ') + QString::number(c)));
        }
        if (type == u"Group") {
            for (int c = 10; c < report.Cols(); ++c)
                QVERIFY(qAbs(number(report, r, c) - groupSums[report.TextMatrix(r, 0)][c]) < 0.005);
        }
    }
    // Without this count, a report with no drillable row would pass unchecked.
    QCOMPARE(drillable, 10);
}

QTEST_MAIN(TestExamples)
#include "tst_examples.moc"
