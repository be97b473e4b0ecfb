// The whole report tied out, headless, on books the test generates: every figure's
// expected amount is added up here from the lines the test writes, and the faults the
// test plants are exactly the ones it expects to find.
#include "audit/reporttieout.h"
#include "grid/gridmodel.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <random>

using namespace tabulo;
using namespace tabulo::audit;

namespace {

constexpr int kFirstColumn = 10; // the report's first figure column
constexpr int kColumns = 6;
const char *const kHeadings[kColumns] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};

QByteArray cents(qint64 amount)
{
    const qint64 magnitude = amount < 0 ? -amount : amount;
    return (amount < 0 ? "-" : "") + QByteArray::number(magnitude / 100) + '.' +
           QByteArray::number(magnitude % 100).rightJustified(2, '0');
}

// The sums a drill on each code and report column brings in, in cents, per marked column.
struct Sums
{
    std::map<std::pair<int, int>, std::pair<qint64, qint64>> of; // (code, column) -> (a, b)
    std::pair<qint64, qint64> at(int code, int column) const
    {
        const auto found = of.find({code, column});
        return found == of.end() ? std::pair<qint64, qint64>{0, 0} : found->second;
    }
};

// A ledger of the given codes whose marked columns are the last two, headed a and b;
// each line belongs to one report column, and one line in twenty to every column (an
// empty list). Code 1000 has no line in June.
QByteArray makeLedger(const QByteArray &type, const QByteArray &a, const QByteArray &b,
                      const std::vector<int> &codes, std::uint32_t seed, Sums &sums)
{
    std::mt19937 rng(seed);
    QByteArray out = "Ledger " + type + ",,,,,,\r\n" + type + "\r\n";
    out += "code,cols,\"$|||3000|\",\"D|dd/mm/yyyy|||\",\"#|#,##0.00|||T\",\"#|#,##0.00|||T\"\r\n";
    out += "Code,Columns,Description,Date," + a + "," + b + "\r\n";
    for (const int code : codes) {
        for (int i = 0; i < 24; ++i) {
            const bool everyColumn = rng() % 20 == 0;
            int column = kFirstColumn + int(rng() % kColumns);
            if (code == 1000 && (everyColumn || column == kFirstColumn + 5))
                column = kFirstColumn;
            const qint64 first = qint64(rng() % 400000) - 100000;
            const qint64 second = qint64(rng() % 90000);
            const QByteArray list =
                everyColumn && code != 1000 ? QByteArray() : "|" + QByteArray::number(column) + "|";
            // Spaces around the code and an amount, as the files have them.
            out += (i % 5 == 0 ? " " : "") + QByteArray::number(code) + "," + list + ",\"Line, " +
                   QByteArray::number(i) + "\",01/02/2026, " + cents(first) + " ," + cents(second) +
                   "\r\n";
            for (int c = 0; c < kColumns; ++c) {
                if (list.isEmpty() || c == column - kFirstColumn) {
                    auto &sum = sums.of[{code, kFirstColumn + c}];
                    sum.first += first;
                    sum.second += second;
                }
            }
        }
        out += "\r\n"; // a blank line holds no entry
    }
    return out;
}

struct Plant
{
    int code;
    int column;
};

// The books: groups 1 to 3 in NLDETAIL ledgers whose figures are Net, three of them
// off by 0.01; group 4 in an NLSUMMARY ledger whose figures are Credit - Debit, one of
// them Debit - Credit; group 5 with a ledger that is missing and one whose column type
// is not valid. A text column after the figures is no figure column.
class Books
{
public:
    static constexpr Plant kOff[3] = {{1010, 11}, {2050, 14}, {3110, 10}};
    static constexpr Plant kSwapped = {4010, 12};

    explicit Books(const QString &folder) : m_folder(folder)
    {
        QDir(folder).mkpath(QStringLiteral("ledgers"));
        QByteArray report = "Books 2026,,,,,,,,,,,,,,,,\r\n";
        report += "ledgers\\,,,,,,,,$|||,$|||";
        for (int c = 0; c < kColumns; ++c)
            report += ",\"#|#,##0.00||\"";
        report += ",$|||\r\n,,,,,,,,Account,Description";
        for (const char *heading : kHeadings)
            report += QByteArray(",") + heading;
        report += ",Note\r\n";
        for (int g = 1; g <= 4; ++g) {
            std::vector<int> codes;
            codes.reserve(12);
            for (int k = 0; k < 12; ++k)
                codes.push_back(1000 * g + 10 * k);
            const QByteArray file = "g" + QByteArray::number(g) + ".csv";
            const bool summary = g == 4;
            write("ledgers/" + file,
                  summary ? makeLedger("NLSUMMARY", "Credit", "Debit", codes, 40 + g, m_sums)
                          : makeLedger("NLDETAIL", "Net", "VAT", codes, 40 + g, m_sums));
            for (const int code : codes) {
                report += QByteArray::number(g) + ",2,Code,Y," + QByteArray::number(code) + "," +
                          file + ",,," + QByteArray::number(code) + ",Account " +
                          QByteArray::number(code);
                for (int c = kFirstColumn; c < kFirstColumn + kColumns; ++c)
                    report += "," + figureText(code, c, summary);
                report += ",note\r\n";
            }
            report += QByteArray::number(g) + ",1,Group,Y," + QByteArray::number(g) +
                      ",,,,,Group " + QByteArray::number(g) + ",,,,,,,\r\n";
        }
        // A bad column type: "X" in its third column.
        write("ledgers/badtype.csv",
              "Bad,,,,\r\nNLDETAIL\r\ncode,cols,\"X|||\",\"#|#,##0.00|||T\"\r\n"
              "Code,Columns,Quantity,Net\r\n5010,|10|,3,1.00\r\n");
        report += "5,2,Code,Y,5000,missing.csv,,,5000,Missing,1.00,,,,,,\r\n";
        report += "5,2,Code,Y,5010,badtype.csv,,,5010,Bad type,1.00,,,,,,\r\n";
        report += "5,1,Group,Y,5,,,,,Group 5,,,,,,,\r\n";
        m_report.loadDelimitedBytes(report);
        m_report.setRows(m_report.Rows() - 1);
    }

    const GridModel &report() const { return m_report; }
    const QString &folder() const { return m_folder; }
    const Sums &sums() const { return m_sums; }

    // The relation a figure is written in: Net, or Credit - Debit.
    qint64 written(int code, int column, bool summary) const
    {
        const auto [a, b] = m_sums.at(code, column);
        if (!summary)
            return a;
        const bool swapped = code == kSwapped.code && column == kSwapped.column;
        return swapped ? b - a : a - b;
    }

private:
    QByteArray figureText(int code, int column, bool summary) const
    {
        if (m_sums.of.find({code, column}) == m_sums.of.end())
            return QByteArray(); // no line: a blank figure
        qint64 figure = written(code, column, summary);
        for (const Plant &off : kOff) {
            if (off.code == code && off.column == column)
                figure += 1;
        }
        return "\"" + cents(figure) + "\"";
    }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile file(QDir(m_folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString m_folder;
    Sums m_sums;
    GridModel m_report;
};

QString amountText(qint64 cents)
{
    return text::formatAmount(text::Amount{cents, 2});
}

const FigureCheck *listed(const ReportTieOut &result, const QString &code, int column)
{
    for (const FigureCheck &check : result.notTied) {
        if (check.code == code && check.reportColumn == column)
            return &check;
    }
    return nullptr;
}

} // namespace

class TestReportTieOut : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Exactly the planted faults are listed: the three figures off by 0.01 with their
    // ledger totals and differences, the swapped relation, and each figure of the missing
    // ledger and of the one with a bad column type, with the reason; nothing is shown,
    // the program goes on, and the ledger folder gains no file.
    void listsExactlyThePlantedFaults()
    {
        QTemporaryDir dir;
        const Books books(dir.path());
        const QStringList before = QDir(dir.filePath(QStringLiteral("ledgers"))).entryList();
        test::RecordingMessages messages;
        test::EndRecorder end;
        test::RecordingBars bars;
        const ReportTieOut result = tieOutReport(books.report(), dir.path(), TiedRelations{});

        QCOMPARE(messages.boxes.size(), 0);
        QCOMPARE(end.calls, 0);
        QCOMPARE(QDir(dir.filePath(QStringLiteral("ledgers"))).entryList(), before);
        QCOMPARE(bars.maximum, 50 * kColumns);
        QCOMPARE(bars.current, 50 * kColumns);

        QCOMPARE(result.codes, 50);
        QCOMPARE(result.figures, 50 * kColumns);
        QCOMPARE(int(result.notTied.size()), 3 + 1 + 2 * kColumns);
        QCOMPARE(result.tied, result.figures - int(result.notTied.size()));
        QCOMPARE(result.summary(), QStringLiteral("16 of 300 figures of 50 codes do not tie out"));
        QCOMPARE(result.relations.value(QStringLiteral("NLDETAIL")), QStringLiteral("Net"));
        QCOMPARE(result.relations.value(QStringLiteral("NLSUMMARY")),
                 QStringLiteral("Credit - Debit"));

        for (const Plant &off : Books::kOff) {
            const FigureCheck *check = listed(result, QString::number(off.code), off.column);
            QVERIFY2(check, qPrintable(QString::number(off.code)));
            const qint64 total = books.sums().at(off.code, off.column).first;
            QCOMPARE(check->verdict, FigureCheck::Verdict::Differs);
            QCOMPARE(text::formatAmount(check->total), amountText(total));
            QCOMPARE(text::formatAmount(check->figure), amountText(total + 1));
            QCOMPARE(text::formatAmount(check->difference), QStringLiteral("-0.01"));
            QCOMPARE(check->words(), QStringLiteral("differs by 0.01 as Net"));
            QCOMPARE(check->groupTitle, QStringLiteral("Group %1").arg(off.code / 1000));
            QCOMPARE(check->columnHeading,
                     QString::fromLatin1(kHeadings[off.column - kFirstColumn]));
        }
        const FigureCheck *swapped =
            listed(result, QString::number(Books::kSwapped.code), Books::kSwapped.column);
        QVERIFY(swapped);
        QCOMPARE(swapped->verdict, FigureCheck::Verdict::TiesOnlyAs);
        QCOMPARE(swapped->words(), QStringLiteral("ties only as Debit - Credit"));

        for (int c = kFirstColumn; c < kFirstColumn + kColumns; ++c) {
            const FigureCheck *missing = listed(result, QStringLiteral("5000"), c);
            QVERIFY(missing);
            QCOMPARE(missing->verdict, FigureCheck::Verdict::CannotTieOut);
            QCOMPARE(
                missing->reason,
                QStringLiteral("The ledger file for code 5000 was not found:\n") +
                    QDir::toNativeSeparators(dir.filePath(QStringLiteral("ledgers/missing.csv"))));
            const FigureCheck *bad = listed(result, QStringLiteral("5010"), c);
            QVERIFY(bad);
            QCOMPARE(bad->words(),
                     QStringLiteral("cannot tie out: invalid column type on columnQuantity"));
        }
        // Code 1000 has no line in June and a blank figure there: it ties as zero.
        QVERIFY(!listed(result, QStringLiteral("1000"), kFirstColumn + 5));
        QCOMPARE(books.report().TextMatrix(3, kFirstColumn + 5), QString());
    }

    // The relation remembered for a report type stands for it, though another ties more:
    // the figures written as Credit - Debit then tie only in that relation, and the one
    // written as Debit - Credit ties.
    void theRememberedRelationStandsForItsType()
    {
        QTemporaryDir dir;
        const Books books(dir.path());
        TiedRelations remembered;
        const std::vector<TieColumn> columns{{4, QStringLiteral("4"), QStringLiteral("Credit")},
                                             {5, QStringLiteral("5"), QStringLiteral("Debit")}};
        remembered.remember(QStringLiteral("NLSUMMARY"), columns, Relation{1, 0});
        const ReportTieOut result = tieOutReport(books.report(), dir.path(), remembered);

        QCOMPARE(result.relations.value(QStringLiteral("NLSUMMARY")),
                 QStringLiteral("Debit - Credit"));
        QVERIFY(!listed(result, QString::number(Books::kSwapped.code), Books::kSwapped.column));
        int onlyAsCreditDebit = 0;
        for (const FigureCheck &check : result.notTied) {
            if (check.code.startsWith(QLatin1Char('4')))
                onlyAsCreditDebit += check.words() == QLatin1String("ties only as Credit - Debit");
        }
        // Every figure of group 4 but the swapped one, except those of no lines at all
        // (zero in every relation).
        int zero = 0;
        for (int k = 0; k < 12; ++k) {
            for (int c = kFirstColumn; c < kFirstColumn + kColumns; ++c) {
                const auto [a, b] = books.sums().at(4000 + 10 * k, c);
                zero += a == b;
            }
        }
        QCOMPARE(onlyAsCreditDebit, 12 * kColumns - 1 - zero);
    }

    // A text that is no amount in a marked column leaves out the relations that use it:
    // the figure that the report type's relation cannot add up is listed with the reason,
    // the other column of the same ledger still ties.
    void aTextInAMarkedColumnIsListedWithItsReason()
    {
        QTemporaryDir dir;
        QFile ledger(dir.filePath(QStringLiteral("cd.csv")));
        QVERIFY(ledger.open(QIODevice::WriteOnly));
        ledger.write("CD,,,,\r\nNLSUMMARY\r\ncode,cols,\"#|#,##0.00|||T\",\"#|#,##0.00|||T\"\r\n"
                     "Code,Columns,Credit,Debit\r\n"
                     "7100,|10|,5.00,n/a\r\n7100,|10|,1.00,2.00\r\n"
                     "7100,|11|,9.00,1.50\r\n7100,|11|,0.00,0.25\r\n");
        ledger.close();
        GridModel report;
        report.loadDelimitedBytes(
            "R,,,,,,,,,,,\r\n,,,,,,,,$|||,$|||,\"#|#,##0.00||\",\"#|#,##0.00||\"\r\n"
            ",,,,,,,,A,D,Jan,Feb\r\n"
            "1,2,Code,Y,7100,cd.csv,,,7100,Exchange,4.00,7.25\r\n"
            "1,1,Group,Y,1,,,,,Other,,\r\n");
        report.setRows(report.Rows() - 1);
        const ReportTieOut result = tieOutReport(report, dir.path(), TiedRelations{});
        QCOMPARE(result.summary(), QStringLiteral("1 of 2 figures of 1 code do not tie out"));
        QCOMPARE(result.notTied.front().columnHeading, QStringLiteral("Jan"));
        QCOMPARE(result.notTied.front().words(),
                 QStringLiteral("cannot tie out: Debit left out: a ledger line's Debit reads "
                                "\"n/a\", which is not a number"));
    }

    // A report whose every figure ties says so in one line, with counts grouped in
    // thousands; a report without a drilling code says that.
    void summaries_data()
    {
        QTest::addColumn<int>("figures");
        QTest::addColumn<int>("codes");
        QTest::addColumn<QString>("summary");
        QTest::newRow("all") << 7248 << 1208
                             << QStringLiteral("All 7,248 figures of 1,208 codes tie out");
        QTest::newRow("one code") << 6 << 1 << QStringLiteral("All 6 figures of 1 code tie out");
        QTest::newRow("none") << 0 << 0
                              << QStringLiteral("The report has no code figure that drills");
    }
    void summaries()
    {
        QFETCH(int, figures);
        QFETCH(int, codes);
        QFETCH(QString, summary);
        ReportTieOut result;
        result.figures = figures;
        result.codes = codes;
        result.tied = figures;
        QCOMPARE(result.summary(), summary);
    }

    // The bundled example ties out whole, Credit - Debit for its NLSUMMARY ledger.
    void theExampleTiesOut()
    {
        GridModel report;
        QVERIFY(report.LoadDelimitedFile(QStringLiteral(TABULO_SOURCE_DIR "/examples/report.csv")));
        report.setRows(report.Rows() - 1);
        const ReportTieOut result =
            tieOutReport(report, QStringLiteral(TABULO_SOURCE_DIR "/examples"), TiedRelations{});
        QCOMPARE(result.summary(), QStringLiteral("All 70 figures of 10 codes tie out"));
        QCOMPARE(result.relations.value(QStringLiteral("NLSUMMARY")),
                 QStringLiteral("Credit - Debit"));
    }
};

QTEST_MAIN(TestReportTieOut)
#include "tst_reporttieout.moc"
