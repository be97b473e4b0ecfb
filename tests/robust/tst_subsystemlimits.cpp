// Files at the limits through the real entry points: the ledger load, the report load
// with its level builds, and the layout store. Each file opens completely, or is
// refused with a message, and the program keeps running.
#include "grid/gridmodel.h"
#include "layouts/layoutmenu.h"
#include "layouts/layoutstore.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/levels.h"
#include "reports/reportload.h"
#include "reports/reportshost.h"
#include "testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tabulo;
using namespace tabulo::reports;
using namespace tabulo::layouts;

namespace {

// Four lines, matching the four heading rows counted below: title, report type, column formats,
// column titles. The title line has five fields, as many as ledgerLine() writes.
const QByteArray kLedgerHead = "Sales ledger,,,,\r\nNLDETAIL\r\n"
                               "$||||,$||||,D|dd/mm/yyyy|||,$||3000|Y|,\"#|#,##0.00|||T\"\r\n"
                               "Code,Report columns,Date,Description,Net\r\n";

// The description goes in unquoted as column 3, so it must hold no comma, quote or line break, or
// the fields after it would shift.
QByteArray ledgerLine(const QByteArray &description, const char *net = "12.50")
{
    return "4000,|10|16|,03/01/2026," + description + "," + net + "\r\n";
}

// A short write counts as a failure too. The file is closed on return, so its bytes are flushed
// before a loader opens it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class SubsystemLimits final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Both recorders live as long as the test object. The messages are cleared before each test,
    // but the end calls are not, so a check for zero also covers the tests run before it.
    test::RecordingMessages m_messages;
    test::EndRecorder m_ends;

    // Stops the run with qFatal because QVERIFY returns without a value and cannot be used in a
    // function that returns a path. A name used again overwrites the earlier file, as every data
    // row does with ledger.csv.
    QString write(const char *name, const QByteArray &bytes)
    {
        QString path = m_dir.filePath(QString::fromLatin1(name));
        if (!writeFile(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    // Qt Test calls this before each data row, not just each test function, so a refused row can
    // expect exactly one box.
    void init() { m_messages.clear(); }

    void ledgerAtTheLimit_data();
    void ledgerAtTheLimit();
    void reportOfGroupRowsOnly();
    void layoutFileOfTenThousandRecords();
};

void SubsystemLimits::ledgerAtTheLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<int>("dataRows"); // when it loads
    QTest::addColumn<int>("longest");  // the longest text of column 3

    const QByteArray big(1 << 20, 'x');
    QTest::newRow("line of 1 MB") << kLedgerHead + ledgerLine(big) + ledgerLine("short") << true
                                  << 2 << int(big.size());
    // The last line ends without a line break and must still count as the second entry. The
    // longest text is "first", 5 bytes against 4 for "last".
    QTest::newRow("no line end") << kLedgerHead + ledgerLine("first") +
                                        "4000,|10|,04/01/2026,last,1"
                                 << true << 2 << 5;
    // The length 3 is given explicitly because a plain literal would be cut at the NUL; the
    // expected 3 counts that byte too.
    QTest::newRow("NUL bytes") << kLedgerHead + ledgerLine(QByteArray("a\0b", 3)) << true << 1 << 3;
    QTest::newRow("only a title line") << QByteArray("Sales ledger,,,,\r\n") << false << 0 << 0;
    QTest::newRow("headings without entries") << kLedgerHead << true << 0 << 0;
    QTest::newRow("empty file") << QByteArray() << false << 0 << 0;
    // The title line's fields decide how many columns the ledger shows.
    QByteArray wideHead = "Wide ledger" + QByteArray(9999, ',') + "\r\nNLDETAIL\r\n";
    QByteArray wideTitles;
    QByteArray wideLine;
    // The first pass also writes the code and the report columns, so v0 lands in column 2 and v1
    // in column 3, which gives the longest text of 2. The entry thus has 10,002 fields under a
    // title line of 10,000.
    for (int c = 0; c < 10000; ++c) {
        wideHead += c ? ",$||||" : "$||||";
        wideTitles += (c ? ",C" : "C") + QByteArray::number(c);
        wideLine += (c ? ",v" : "4000,|10|,v") + QByteArray::number(c);
    }
    QTest::newRow("10,000 columns") << wideHead + "\r\n" + wideTitles + "\r\n" + wideLine + "\r\n"
                                    << true << 1 << 2;
}

void SubsystemLimits::ledgerAtTheLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QFETCH(int, dataRows);
    QFETCH(int, longest);

    const QString path = write("ledger.csv", bytes);
    GridModel ledger, totals;
    setupLedgerGrid(ledger);
    setupTotalsGrid(totals);
    NullReportsHost host;
    const LedgerLoadResult result = loadLedger(path, ledger, totals, LedgerLoadInput{}, host);
    QCOMPARE(m_ends.calls, 0);
    QCOMPARE(result.loaded, loads);
    // A refusal must give exactly one message with a text; the grids are not looked at then.
    if (!loads) {
        QCOMPARE(m_messages.boxes.size(), 1);
        QVERIFY(!m_messages.boxes.first().text.isEmpty());
        return;
    }
    // Four heading rows and the entries.
    QCOMPARE(ledger.Rows(), 4 + dataRows);
    // Sizes are in UTF-8 bytes, equal to characters here as the inputs are ASCII. With no entries
    // the loop does not run and 0 is expected.
    int widest = 0;
    for (int r = 4; r < ledger.Rows(); ++r)
        widest = std::max(widest, int(ledger.textUtf8(r, 3).size()));
    QCOMPARE(widest, longest);
}

void SubsystemLimits::reportOfGroupRowsOnly()
{
    QByteArray report = "Every row a group,,,,,,,,,,\r\n"
                        "ledgers\\,,,,,,,,$|||,$|||,\"#|#,##0.00||\"\r\n"
                        ",,,,,,,,Account,Description,Jan\r\n";
    const int groups = 5000;
    // Each row has its number in columns 0 and 4, an empty account in column 8, the title in
    // column 9 and the figure in column 10, so group 7 reads "Group 7" and 7.00.
    for (int g = 1; g <= groups; ++g)
        report += QByteArray::number(g) + ",1,Group,Y," + QByteArray::number(g) + ",,,,,Group " +
                  QByteArray::number(g) + "," + QByteArray::number(g) + ".00\r\n";
    const QString path = write("report.csv", report);

    GridModel grid, l1, l12, l2;
    setupReportGrid(grid);
    setupLevelGrid(l1, 1);
    setupLevelGrid(l12, 0);
    setupLevelGrid(l2, 2);
    NullReportsHost host;
    LevelState state;
    QVERIFY(loadReport(path, ReportGrids{grid, l1, l12, l2}, state, host));
    QCOMPARE(m_ends.calls, 0);
    QVERIFY2(!state.reportFormatError, qPrintable(m_messages.texts().join(u'\n')));
    // Every group shows on Level 1, its figure with it.
    int shown = 0;
    // Only titles starting with "Group " are counted, so any other row on the level does not
    // disturb the comparison.
    for (int r = 4; r < l1.Rows(); ++r)
        shown += l1.TextMatrix(r, 4).startsWith(u"Group ") ? 1 : 0;
    QCOMPARE(shown, groups);
    // A group without code rows has an empty Level 2, and the last group is found.
    state.groupNumber = groups;
    // Number and title must name the same group before the build: here 5000 and "Group 5000", as
    // written in the report's last line.
    state.groupTitle = QStringLiteral("Group %1").arg(groups);
    QVERIFY(buildLevel2(grid, l2, state, host));
    QCOMPARE(m_ends.calls, 0);
}

void SubsystemLimits::layoutFileOfTenThousandRecords()
{
    QTemporaryDir home;
    // Must come before layoutFilePath() is asked, so that the layout file is looked for under the
    // temporary home. The setting stays in force after this function returns.
    qputenv("USERPROFILE", QFile::encodeName(home.path()));
    const int types = 500;
    QByteArray file =
        (kHeaderLine1 + QStringLiteral("\r\n") + kHeaderLine2 + QStringLiteral("\r\n")).toLatin1();
    for (int t = 0; t < types; ++t) {
        // The literal is broken after \xac because a hex escape takes in every hex digit that
        // follows, so the 2 or 3 of the definition would become part of it.
        for (int i = 0; i < kLayoutSlotCount; ++i)
            file += "[TYPE" + QByteArray::number(t) + "][" + QByteArray::number(i) + "][Layout " +
                    QByteArray::number(i) +
                    "]\r\n0\xac"
                    "2>2|0\xac"
                    "3>3\r\n";
    }
    QVERIFY(writeFile(LayoutStore::layoutFilePath(), file));

    // Declared before the store, which fills it on each readLayouts(), so that it is destroyed
    // after it.
    LayoutMenu menu;
    LayoutStore store(menu);
    store.readLayouts(QStringLiteral("TYPE499"));
    QCOMPARE(menu.visibleCount(), kLayoutSlotCount);
    QCOMPARE(menu.cd1[19].caption, QStringLiteral("Layout 19"));

    // Deleting one layout keeps the other 9,999; its type's later layouts move down.
    QVERIFY(store.deleteLayout(QStringLiteral("TYPE250"), 5).ok());
    QFile written(LayoutStore::layoutFilePath());
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    int records = 0;
    // Only a record's first line starts with a bracket; its definition line starts with 0. The
    // count is therefore one per layout: 500 types of 20 slots, less the deleted one, make 9,999.
    for (const QByteArray &line : lines)
        records += line.startsWith('[') ? 1 : 0;
    QCOMPARE(records, types * kLayoutSlotCount - 1);
    store.readLayouts(QStringLiteral("TYPE250"));
    QCOMPARE(menu.visibleCount(), kLayoutSlotCount - 1);
    // Slot 5 now holds what was in slot 6, caption included: the captions move with their layouts
    // and are not numbered anew.
    QCOMPARE(menu.cd1[5].caption, QStringLiteral("Layout 6"));
    store.readLayouts(QStringLiteral("TYPE0"));
    QCOMPARE(menu.visibleCount(), kLayoutSlotCount);
    QVERIFY(m_messages.boxes.isEmpty());
}

QTEST_MAIN(SubsystemLimits)
#include "tst_subsystemlimits.moc"
