#include "grid/gridmodel.h"
#include "reports/gridsetup.h"
#include "reports/totals.h"
#include "testsupport.h"
#include "text/values.h"

#include <QTest>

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
        return values::readNumber(m_totals.TextMatrix(1, k)).value_or(-999999);
    }

private Q_SLOTS:
    void initTestCase() { values::setSeparators({QLatin1Char('.'), QLatin1Char(',')}); }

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
