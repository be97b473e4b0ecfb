#include "grid/gridmodel.h"
#include "recordinghost.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/totals.h"
#include "testsupport.h"
#include "text/values.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <random>

using namespace tabulo;
using namespace tabulo::reports;

// A ledger grid of four heading rows and the given data rows; columns 0 and 1 code and
// list, column 2 a text, columns 3 and 4 amounts.
static void fillLedger(GridModel &ledger, const QList<QStringList> &rows)
{
    ledger.setRows(0); // no hidden rows left from before
    ledger.setFixedRowCount(4);
    ledger.setRows(4 + int(rows.size()));
    ledger.setCols(5);
    ledger.setTextMatrix(3, 3, QStringLiteral("Amount"));
    ledger.setTextMatrix(3, 4, QStringLiteral("VAT"));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size(); ++c)
            ledger.setTextMatrix(4 + r, c, rows[r][c]);
    }
}

// units / 10^decimals as a plain decimal text ("-1234.50").
static QString decimalText(qint64 units, int decimals)
{
    qint64 unit = 1;
    for (int i = 0; i < decimals; ++i)
        unit *= 10;
    const qint64 magnitude = units < 0 ? -units : units;
    QString text = QString::number(magnitude / unit);
    if (decimals > 0)
        text += QLatin1Char('.') +
                QStringLiteral("%1").arg(magnitude % unit, decimals, 10, QLatin1Char('0'));
    return units < 0 ? QLatin1Char('-') + text : text;
}

class TestTotals final : public QObject
{
    Q_OBJECT

    GridModel m_ledger;
    GridModel m_totals;

    double total(int k) const
    {
        return text::readNumber(m_totals.TextMatrix(1, k)).value_or(-999999);
    }

private Q_SLOTS:
    void initTestCase() { text::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

    void init()
    {
        setupTotalsGrid(m_totals);
        m_totals.setCols(3);
    }

    void noMarkedColumn()
    {
        test::RecordingMessages messages;
        fillLedger(m_ledger, {{"4000", "", "a", "1", "2"}, {"4000", "", "b", "3", "4"}});
        setupTotalsGrid(m_totals);
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, QString()), TotalsOutcome::Written);
        QCOMPARE(m_totals.Cols(), 1);
        QCOMPARE(m_totals.TextMatrix(1, 0), QStringLiteral("2"));
        QVERIFY(messages.boxes.isEmpty());
    }

    // Negatives count negatively; empty cells add nothing but their line counts; hidden
    // lines are never read, a "%" in one of them included.
    void sumsVisibleLines()
    {
        test::RecordingMessages messages;
        fillLedger(m_ledger, {{"4000", "", "a", "10", "1.25"},
                              {"4000", "", "b", "-2.5", ""},
                              {"4000", "", "c", "", ""},
                              {"4000", "", "d", "50%", "1,000.00"},
                              {"4000", "", "e", "-0.25", "-1"}});
        m_ledger.setRowHidden(7, true);
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4")),
                 TotalsOutcome::Written);
        QCOMPARE(m_totals.TextMatrix(1, 0), QStringLiteral("4"));
        QCOMPARE(total(1), 7.25);
        QCOMPARE(total(2), 0.25);
        QVERIFY(messages.boxes.isEmpty());
    }

    void everyLineHidden()
    {
        fillLedger(m_ledger, {{"4000", "", "a", "10", "1"}, {"4000", "", "b", "5", "2"}});
        m_ledger.setRowsHidden(4, 5, true);
        computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4"));
        QCOMPARE(m_totals.TextMatrix(1, 0), QStringLiteral("0"));
        QCOMPARE(total(1), 0.0);
        QCOMPARE(total(2), 0.0);
    }

    void percentStopsAndKeepsFigures()
    {
        fillLedger(m_ledger, {{"4000", "", "a", "10", "1"}});
        computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4"));
        fillLedger(m_ledger, {{"4000", "", "a", "20", "1"}, {"4000", "", "b", "5", "12%"}});
        test::RecordingMessages messages;
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4")),
                 TotalsOutcome::Overflow);
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Overflow on column totals - error in import data")});
        QCOMPARE(messages.boxes.first().title, kDefaultTitle);
        QCOMPARE(m_totals.TextMatrix(1, 0), QStringLiteral("1"));
        QCOMPARE(total(1), 10.0);
    }

    // A ledger large enough to be read in parts side by side: the sums are exactly those
    // of the shown lines' texts, and a "%" or a text in the very last line still counts.
    void largeLedger_sumsInLineOrder()
    {
        constexpr int kLines = 600'001;
        m_ledger.setRows(0);
        m_ledger.setFixedRowCount(4);
        m_ledger.setRows(4 + kLines);
        m_ledger.setCols(5);
        m_ledger.setTextMatrix(3, 3, QStringLiteral("Amount"));
        m_ledger.setTextMatrix(3, 4, QStringLiteral("VAT"));
        // The exact sums, in cents and tenths, from the texts' digits.
        qint64 cents = 0;
        qint64 tenths = 0;
        int shown = 0;
        for (int i = 0; i < kLines; ++i) {
            const int r = 4 + i;
            const QString a = QString::number((i % 977) * 0.37 - 150.01, 'f', 2);
            const QString v =
                i % 13 == 0 ? QString() : QString::number(i % 5) + QStringLiteral(".1");
            m_ledger.setTextMatrix(r, 3, a);
            m_ledger.setTextMatrix(r, 4, v);
            if (i % 9 == 4) {
                m_ledger.setRowHidden(r, true);
                continue;
            }
            ++shown;
            cents += QString(a).remove(QLatin1Char('.')).toLongLong();
            tenths += QString(v).remove(QLatin1Char('.')).toLongLong();
        }
        test::RecordingMessages messages;
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4")),
                 TotalsOutcome::Written);
        QCOMPARE(m_totals.TextMatrix(1, 0), QString::number(shown));
        QCOMPARE(m_totals.TextMatrix(1, 1), decimalText(cents, 2));
        QCOMPARE(m_totals.TextMatrix(1, 2), decimalText(tenths, 1));
        QVERIFY(messages.boxes.isEmpty());

        const int last = 4 + kLines - 1;
        m_ledger.setTextMatrix(last, 4, QStringLiteral("n/a"));
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4")),
                 TotalsOutcome::Written);
        QCOMPARE(messages.boxes.size(), 1);
        m_ledger.setTextMatrix(last, 3, QStringLiteral("7%"));
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4")),
                 TotalsOutcome::Overflow);
        QCOMPARE(messages.texts().last(), totalsOverflowMessage());
    }

    // A total is the exact sum of its column's texts, written with the column's decimals,
    // whether the column keeps its values (numeric) or not; where no exact sum can be
    // had (a number with more digits than it keeps, a sum out of range) the figure is the
    // sum of the lines' doubles, as it always was. "%" and texts that are no numbers are
    // told apart the same way in both.
    void exactTotals_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("messages");
        const QStringList none;
        const QStringList notNumbers{
            QStringLiteral("Some entries in column \"Amount\" are not numbers; they are left "
                           "out of its total.")};
        for (const int type : {int(text::DataType::Empty), int(text::DataType::Numeric)}) {
            const QByteArray kind = type == text::DataType::Numeric ? "kept, " : "texts, ";
            const auto row = [&](const char *name) {
                return &QTest::newRow((kind + name).constData());
            };
            *row("two decimals") << type << QStringList{"10", "1.25", "-2.5", "", "-0.25"} << "8.50"
                                 << 0 << none;
            *row("no drift") << type << QStringList{"0.1", "0.2"} << "0.3" << 0 << none;
            *row("thousands") << type << QStringList{"1,234.50", "-1,000.25"} << "234.25" << 0
                              << none;
            *row("whole numbers") << type << QStringList{"123", "-3", ""} << "120" << 0 << none;
            *row("too many digits")
                << type << QStringList{"12345678901234567890.5", "1"}
                << text::shortestNumber(12345678901234567890.5 + 1.0) << 0 << none;
            *row("out of range") << type
                                 << QStringList{"9000000000000000000", "9000000000000000000", "-1"}
                                 << text::shortestNumber(18e18 - 1) << 0 << none;
            *row("not a number left out")
                << type << QStringList{"12x", "5.5", "n/a"} << "5.5" << 0 << notNumbers;
            *row("percent stops") << type << QStringList{"10", "5%"} << "" << 1
                                  << QStringList{totalsOverflowMessage()};
        }
    }
    void exactTotals()
    {
        QFETCH(int, type);
        QFETCH(QStringList, cells);
        QFETCH(QString, total);
        QFETCH(int, outcome);
        QFETCH(QStringList, messages);
        QList<QStringList> rows;
        for (const QString &cell : cells)
            rows << QStringList{"4000", "", "a", cell};
        fillLedger(m_ledger, rows);
        m_ledger.setColDataType(3, type);
        m_totals.setTextMatrix(1, 1, QString());
        test::RecordingMessages recorded;
        QCOMPARE(int(computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3"))), outcome);
        QCOMPARE(m_totals.TextMatrix(1, 1), total);
        QCOMPARE(recorded.texts(), messages);
    }

    // A whole ledger of a million lines, loaded as the program loads it: its totals are
    // the exact sums of the texts, in cents and whole quantities added up here from the
    // generated digits, over every line, over the lines a filter leaves and after a sort.
    void loadedLedger_totalsAreTheExactSums()
    {
        constexpr int kLines = 1'000'000;
        std::mt19937 rng(11);
        std::vector<qint64> cents(kLines);
        std::vector<int> quantities(kLines);
        QByteArray bytes = "Ledger,,,,,\r\nTYPE\r\ncode,cols,\"$||||\",\"#|#,##0|||T\","
                           "\"#|#,##0.00|||T\",\"#|#,##0.00|||\"\r\n"
                           "Code,Columns,Text,Quantity,Amount,Rate\r\n";
        bytes.reserve(qsizetype(kLines) * 48);
        char line[128];
        for (int i = 0; i < kLines; ++i) {
            // Now and then an empty amount, or one under a million written with a thousands
            // separator.
            const qint64 c = qint64(rng() % 400'000'001) - 200'000'000;
            const int q = int(rng() % 2001) - 1000;
            const bool blank = i % 101 == 7;
            cents[std::size_t(i)] = blank ? 0 : c;
            quantities[std::size_t(i)] = q;
            const qint64 m = c < 0 ? -c : c;
            int n = 0;
            if (blank)
                n = std::snprintf(line, sizeof line, "4000,|10|,x,%d,,1.5\r\n", q);
            else if (i % 17 == 3 && m >= 100'000 && m < 100'000'000)
                n = std::snprintf(line, sizeof line,
                                  "4000,|10|,x,%d,\"%s%lld,%03lld.%02lld\",1.5\r\n", q,
                                  c < 0 ? "-" : "", m / 100'000, (m / 100) % 1000, m % 100);
            else
                n = std::snprintf(line, sizeof line, "4000,|10|,x,%d,%s%lld.%02lld,1.5\r\n", q,
                                  c < 0 ? "-" : "", m / 100, m % 100);
            bytes.append(line, n);
        }
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ledger.csv"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        bytes = QByteArray();

        GridModel ledger;
        GridModel totals;
        setupLedgerGrid(ledger);
        setupTotalsGrid(totals);
        test::RecordingHost host;
        test::RecordingMessages messages;
        const LedgerLoadResult result = loadLedger(path, ledger, totals, {}, host);
        QVERIFY(result.loaded);
        QCOMPARE(ledger.Rows(), 4 + kLines);
        QCOMPARE(ledger.ColDataType(4), text::DataType::Numeric);

        const auto expect = [&](const std::function<bool(int)> &shown) {
            qint64 quantity = 0;
            qint64 amount = 0;
            int count = 0;
            for (int i = 0; i < kLines; ++i) {
                if (!shown(i))
                    continue;
                ++count;
                quantity += quantities[std::size_t(i)];
                amount += cents[std::size_t(i)];
            }
            return QStringList{QString::number(count), decimalText(quantity, 0),
                               decimalText(amount, 2)};
        };
        const auto shownTotals = [&] {
            return QStringList{totals.TextMatrix(1, 0), totals.TextMatrix(1, 1),
                               totals.TextMatrix(1, 2)};
        };
        QCOMPARE(shownTotals(), expect([](int) { return true; }));

        // A filter's hidden lines, then the lines sorted on the amount: the line that
        // was i is followed by its quantity, which the sort carries along.
        for (int i = 0; i < kLines; i += 3)
            ledger.setRowHidden(4 + i, true);
        QCOMPARE(computeLedgerTotals(ledger, totals, result.totalColumns), TotalsOutcome::Written);
        const QStringList filtered = expect([](int i) { return i % 3 != 0; });
        QCOMPARE(shownTotals(), filtered);
        ledger.SelectRange(4, 2, ledger.Rows() - 1, ledger.Cols() - 1);
        ledger.setColSortOrder(4, SortSetting::NumericDescending);
        ledger.SortSelection(SortSetting::UseColumnSettings);
        for (int r = 5; r < 1000; ++r)
            QVERIFY(text::readNumber(ledger.TextMatrix(r, 4)).value_or(0) <=
                    text::readNumber(ledger.TextMatrix(r - 1, 4)).value_or(0));
        QCOMPARE(computeLedgerTotals(ledger, totals, result.totalColumns), TotalsOutcome::Written);
        QCOMPARE(shownTotals(), filtered);
        QVERIFY(messages.boxes.isEmpty());
    }

    // A text that is not a number is left out of its sum, and the user is told once.
    void notNumbersNamed()
    {
        fillLedger(m_ledger, {{"4000", "", "a", "12x", "n/a"},
                              {"4000", "", "b", "5", "1"},
                              {"4000", "", "c", "abc", "2"}});
        test::RecordingMessages messages;
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, QStringLiteral("3|4")),
                 TotalsOutcome::Written);
        QCOMPARE(m_totals.TextMatrix(1, 0), QStringLiteral("3"));
        QCOMPARE(total(1), 5.0);
        QCOMPARE(total(2), 3.0);
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("Some entries in columns \"Amount\", \"VAT\" are not "
                                            "numbers; they are left out of their totals.")});
        QCOMPARE(notNumbersMessage({QStringLiteral("Amount")}),
                 QStringLiteral("Some entries in column \"Amount\" are not numbers; they are "
                                "left out of its total."));
    }
};

QTEST_MAIN(TestTotals)
#include "tst_totals.moc"
