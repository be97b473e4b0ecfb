/*
 * Runs loadLedger on ledgers written or copied into temporary folders and checks the grid, the
 * totals, the messages and the copy left beside the ledger. The grids, host and progress recorder
 * of the test object are shared, and init prepares them again before each test. Local recorders
 * for messages and for the program's end have to exist before the load they watch. loadAndShow
 * reduces a load in new grids to one line of text, so that loads can be compared even between
 * processes: given an option, main makes this same program a second loader.
 */
#include "grid/gridmodel.h"
#include "recordinghost.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/textutil.h"
#include "reports/totals.h"
#include "testsupport.h"
#include "text/checkpoint.h"
#include "text/values.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

using namespace tabulo;
using namespace tabulo::reports;

namespace {

QString fixture(const char *name)
{
    // The macro has to be a string literal, as it is joined with the text beside it when the
    // program is compiled.
    return QStringLiteral(TABULO_TEST_DATA "/data/") + QLatin1String(name);
}

// A file that cannot be opened gives the same empty result as an empty file. The callers compare
// with bytes that are not empty, so a missing file still fails them.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces what the file held. A failing QVERIFY returns from this helper only: the test is marked
// as failed, but its caller runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The four lines before the first ledger line: title, report type, column formats and headings. A
// ledger of n good lines therefore shows n + 4 rows. The formats give no width, so they leave word
// wrap as it was, and the T marks the amount for a total.
const QByteArray kHead = "Title,,,,\r\nTYPE\r\ncode,cols,\"$||||\",\"#|0.00|||T\"\r\n"
                         "Code,Columns,Text,Amount\r\n";

// A ledger of the given number of lines, each of a code made of the prefix and the
// line's number.
QByteArray ledgerOf(const QByteArray &prefix, int lines)
{
    QByteArray bytes = kHead;
    for (int i = 0; i < lines; ++i) {
        const QByteArray code = prefix + QByteArray::number(i);
        bytes += code + ",|10|,line " + code + "," + QByteArray::number(i % 977) + ".25\r\n";
    }
    return bytes;
}

// Every file and folder in a folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    // Hidden is needed because the copy's name starts with a dot, and System because a link whose
    // target is missing is listed only with it.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                               QDir::NoDotAndDotDot);
    // A dot sorts before the letters, so the copy's name comes first in the lists the tests
    // expect.
    names.sort();
    return names;
}

void setupGrids(GridModel &ledger, GridModel &totals)
{
    setupLedgerGrid(ledger);
    setupTotalsGrid(totals);
    // A load whose formats give no width leaves word wrap as it finds it. The grids are used again
    // from test to test, so it is switched off here to give every load the same start.
    ledger.setWrapText(false);
}

// Loads a ledger into new grids and tells what they show, as a short text: the load's
// outcome, its messages, the row count and a digest of every cell.
QByteArray loadAndShow(const QString &path, const LedgerLoadInput &input = {})
{
    // Grids, host and messages are new for each call, so nothing of an earlier load can enter the
    // text.
    GridModel ledger;
    GridModel totals;
    setupGrids(ledger, totals);
    test::RecordingHost host;
    test::RecordingMessages messages;
    const LedgerLoadResult result = loadLedger(path, ledger, totals, input, host);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (int r = 0; r < ledger.Rows(); ++r) {
        for (int c = 0; c < ledger.Cols(); ++c) {
            // The separator after each cell keeps the borders in the digest: without it the cells
            // "ab" and "c" would give the same as "a" and "bc".
            hash.addData(ledger.textUtf8(r, c));
            hash.addData("\x1f");
        }
    }
    // A ledger of 20 lines starts as "loaded, 24 rows, ". The messages are part of the text, so a
    // load that shows the right cells but also complains does not compare as equal.
    return (result.loaded ? "loaded, " : "not loaded, ") + QByteArray::number(ledger.Rows()) +
           " rows, " + hash.result().toHex() + ", messages [" +
           messages.texts().join(QLatin1String(" | ")).toUtf8() + "]";
}

// The option that makes this program a second one for the test of two loads at once.
constexpr char kLoadOnSignal[] = "--load-ledger-on-signal";

// Loads the ledger once the line "go" arrives on the standard input, after printing
// "ready", and prints what the grid shows.
int loadLedgerOnSignal(const QString &path)
{
    // This path does not run initTestCase, so the separators have to be set here as well.
    text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
    std::fputs("ready\n", stdout);
    // Output to a pipe is held back in a buffer; without the flush the waiting program would not
    // see "ready" and would run into its time limit.
    std::fflush(stdout);
    char line[16] = {};
    // fgets keeps the line break, so it is part of the comparison. A closed input or any other
    // line ends with code 2, which the caller sees as a failure.
    if (!std::fgets(line, sizeof line, stdin) || std::strcmp(line, "go\n") != 0)
        return 2;
    std::fputs(loadAndShow(path).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

class TestLedgerLoad final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    GridModel m_ledger;
    GridModel m_totals;
    test::RecordingHost m_host;
    // Records the progress window of the loads and of the bar made by hand in progressFollowsRows;
    // init clears it so that counts start anew.
    test::RecordingBars m_bars;

    // The source is the fixture ledger.csv whatever the name; the name only says what the copy in
    // the test folder is called.
    QString copyFixture(const QString &name)
    {
        QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite, so a file left by an earlier test has to go first.
        QFile::remove(path);
        QFile::copy(fixture("ledger.csv"), path);
        return path;
    }

    LedgerLoadResult load(const QString &path, const LedgerLoadInput &input = {})
    {
        return loadLedger(path, m_ledger, m_totals, input, m_host);
    }

private Q_SLOTS:
    void initTestCase()
    {
        text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
        QVERIFY(m_dir.isValid());
    }

    // Qt Test calls this before every test function and again before every row of its data, so
    // each row starts from grids set up anew.
    void init()
    {
        setupGrids(m_ledger, m_totals);
        // A new host also puts back removeItemsEnabled to true, which loadsAndFormatsLedger needs
        // to see it switched off.
        m_host = test::RecordingHost();
        m_bars.clear();
    }

    // The name of the copy is the ledger's extension, from the last dot of the file name on,
    // followed by "tmpcsv". Without a dot it is "xxx.csv". The folder keeps its closing separator.
    void tempFileName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        // The extension ".csv" plus "tmpcsv" gives ".csvtmpcsv"; the word "ledger" does not enter
        // the name.
        QTest::newRow("ordinary") << "C:\\data\\ledger.csv"
                                  << ".csvtmpcsv"
                                  << "C:\\data\\";
        QTest::newRow("no dot") << "C:\\data\\ledger"
                                << "xxx.csv"
                                << "C:\\data\\";
        // The dot in "my.data" stands before the last separator and does not count as an
        // extension.
        QTest::newRow("dot only in folder") << "C:\\my.data\\ledger"
                                            << "xxx.csv"
                                            << "C:\\my.data\\";
        QTest::newRow("slash folders") << "/home/u/my.data/ledger"
                                       << "xxx.csv"
                                       << "/home/u/my.data/";
        QTest::newRow("last dot of name") << "/x.y/ledger.2026.csv"
                                          << ".csvtmpcsv"
                                          << "/x.y/";
        // Either kind of slash ends the folder, whichever comes last.
        QTest::newRow("mixed separators") << "C:\\a.b/ledger.txt"
                                          << ".txttmpcsv"
                                          << "C:\\a.b/";
        QTest::newRow("no folder") << "ledger.csv"
                                   << ".csvtmpcsv"
                                   << "";
        // The extension is the dot alone, so the name is "." plus "tmpcsv".
        QTest::newRow("trailing dot") << "C:\\d\\ledger."
                                      << ".tmpcsv"
                                      << "C:\\d\\";
    }
    void tempFileName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(tempFileNameFor(path), name);
        QCOMPARE(folderOf(path), folder);
    }

    // Codes and column describe the filter, code and list the first two fields of a ledger line.
    // Without codes every line is kept. Otherwise the code has to be one of the codes, and the
    // list has to hold the column, unless the list or the column is empty.
    void prefilterRule_data()
    {
        QTest::addColumn<QString>("codes");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no codes keep all") << ""
                                           << "10"
                                           << "9999"
                                           << "|99|" << true;
        QTest::newRow("no codes, empty fields") << ""
                                                << ""
                                                << ""
                                                << "" << true;
        QTest::newRow("code and column") << "4000"
                                         << "10"
                                         << "4000"
                                         << "|10|11|" << true;
        // Column 10 is not found in "|110|": it has to fill the whole part between two bars.
        QTest::newRow("column is not a prefix") << "4000"
                                                << "10"
                                                << "4000"
                                                << "|110|" << false;
        QTest::newRow("other code") << "4000"
                                    << "10"
                                    << "4001"
                                    << "|10|" << false;
        QTest::newRow("empty list belongs everywhere") << "4000"
                                                       << "10"
                                                       << "4000"
                                                       << "" << true;
        QTest::newRow("enclosed code list") << "|4000|4010|"
                                            << "10"
                                            << "4010"
                                            << "|10|" << true;
        QTest::newRow("enclosed, other code") << "|4000|4010|"
                                              << "10"
                                              << "4020"
                                              << "|10|" << false;
        QTest::newRow("plain list") << "4000|4010"
                                    << "11"
                                    << "4010"
                                    << "|11|" << true;
        // The code 400 begins both 4000 and 4010, but only a whole code counts.
        QTest::newRow("code not a part") << "4000|4010"
                                         << "11"
                                         << "400"
                                         << "|11|" << false;
        QTest::newRow("no column given, any list") << "4000"
                                                   << ""
                                                   << "4000"
                                                   << "|10|11|" << true;
        QTest::newRow("no column given, empty list") << "4000"
                                                     << ""
                                                     << "4000"
                                                     << "" << true;
        QTest::newRow("no column given, other code") << "4000"
                                                     << ""
                                                     << "4001"
                                                     << "" << false;
        // With bars around the codes, an empty code could be taken for a part of the list; it has
        // to be refused.
        QTest::newRow("empty code never drilled") << "|4000|"
                                                  << "10"
                                                  << ""
                                                  << "|10|" << false;
        QTest::newRow("code padded with spaces") << "4000"
                                                 << "10"
                                                 << " 4000 "
                                                 << "|10|" << true;
    }
    void prefilterRule()
    {
        QFETCH(QString, codes);
        QFETCH(QString, column);
        QFETCH(QString, code);
        QFETCH(QString, list);
        QFETCH(bool, kept);
        const LedgerLineFilter filter(codes, column);
        // The filter takes the fields as UTF-8 bytes, hence the conversion of the code and the
        // list.
        QCOMPARE(filter.keeps(code.toUtf8(), list.toUtf8()), kept);
    }

    // The copy keeps lines byte for byte, whatever their line ends and encoding.
    void prefilterCopiesBytes()
    {
        const QByteArray head = "T,,,\r\nTYPE\n\"$||||\",x\r\nA,B\r\n";
        // The byte e9 followed by a comma is not valid UTF-8, so a copy that decoded and encoded
        // its text again would change it. The quotes and the spaces inside them have to survive
        // too.
        const QByteArray wanted1 = "4000,|10|,caf\xe9,\" q \"\r\n";
        const QByteArray wanted2 = "4000,,last line without break";
        // Mixes line ends and adds each kind of line that is dropped: another code, an empty line,
        // spaces only, a single field and another column. The last line has no break, and none may
        // be added.
        const QByteArray input = head + wanted1 + "4001,|10|,no\r\n\r\n   \n" + "lonely field\r\n" +
                                 "4000,|12|,no\n" + wanted2;
        const QString in = m_dir.filePath("bytes.csv");
        const QString out = m_dir.filePath("bytes.out");
        writeFile(in, input);
        LedgerCopyFile copy(out);
        const PrefilterResult result = prefilterLedger(in, copy, LedgerLineFilter("4000", "10"));
        QVERIFY(result.ok);
        // Puts the finished copy under its final name, so the file can be read there only after
        // this call.
        QVERIFY(copy.putInPlace());
        QCOMPARE(readAll(out), head + wanted1 + wanted2);
        // Four head lines and the two wanted ones.
        QCOMPARE(result.linesKept, 6);
        // Only "lonely field" counts as left out, having fewer than two fields. Blank lines and
        // lines the filter refuses are dropped without being counted.
        QCOMPARE(result.linesLeftOut, 1);
        QCOMPARE(result.titleLine, QByteArray("T,,,"));
        QCOMPARE(result.reportTypeLine, QByteArray("TYPE"));
    }

    void wholeLedgerRead_asItsCopyIsWritten_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("cp1252Line"); // -1: every line is UTF-8
        QTest::newRow("a few lines") << 20 << -1;
        QTest::newRow("blocks read while the copy is written") << 200000 << -1;
        QTest::newRow("Windows-1252 at the start") << 20 << 7;
        QTest::newRow("Windows-1252 after the first blocks") << 200000 << 190000;
    }

    // Without codes the load reads the copy's bytes into the grid while it writes them; a
    // drill reads its copy back once it is written. The same lines give the same grid
    // either way, read as Windows-1252 when they are not UTF-8, and the copy holds the
    // ledger's lines byte for byte.
    void wholeLedgerRead_asItsCopyIsWritten()
    {
        QFETCH(int, lines);
        QFETCH(int, cp1252Line);
        QByteArray bytes = kHead;
        for (int i = 0; i < lines; ++i) {
            // The leading spaces are trimmed in the grid but have to stay in the copy, so the two
            // checks at the end see different things.
            bytes += "4000,|10|," + QByteArray(i == cp1252Line ? "caf\xe9 " : "  line ") +
                     QByteArray::number(i) + "," + QByteArray::number(i % 977) + ".25\r\n";
        }
        const QString path = m_dir.filePath("whole.csv");
        writeFile(path, bytes);
        LedgerLoadInput drill;
        // Every line carries this code, so the drill keeps them all and differs from the plain
        // load only in the way it reads.
        drill.drillCodes = QStringLiteral("4000");
        const QByteArray drilled = loadAndShow(path, drill);
        // Checked first, so that two loads failing in the same way are not taken for equal: 20
        // lines have to give "loaded, 24 rows".
        QVERIFY2(drilled.startsWith("loaded, " + QByteArray::number(lines + 4) + " rows"),
                 drilled.constData());
        QCOMPARE(loadAndShow(path), drilled);
        // The copy seen here is that of the second load, the one without codes, which has replaced
        // the drill's copy.
        QCOMPARE(readAll(m_dir.filePath(tempFileNameFor(path))), bytes);
    }

    void loadsAndFormatsLedger()
    {
        const QString path = copyFixture("ledger.csv");
        // Every checkpoint a turn: the load says how far it has come as it goes.
        std::vector<double> done;
        LedgerLoadResult r;
        {
            // An interval of zero makes every checkpoint call the first function, which notes the
            // share of the work done. The block ends the arrangement right after the load, while
            // the list it writes to still exists.
            const text::CheckpointTurns turns([&] { done.push_back(text::workDone()); },
                                              std::chrono::nanoseconds(0),
                                              [&] { m_bars.record(); });
            r = load(path);
        }
        QVERIFY(r.loaded);
        QCOMPARE(r.tempFileName, QStringLiteral(".csvtmpcsv"));
        QCOMPARE(r.tempFilePath, m_dir.filePath(".csvtmpcsv"));
        QVERIFY(QFile::exists(r.tempFilePath));
        QCOMPARE(r.reportType, QStringLiteral("NLDETAIL"));
        QCOMPARE(r.filterCaption, QStringLiteral("Filtered on: "));
        QCOMPARE(r.sortCaption, QStringLiteral("Sorted on: "));
        QVERIFY(r.layoutViewMode);
        QVERIFY(!m_host.removeItemsEnabled);

        // Seven commas in the title line: seven columns, the extra field is cut.
        QCOMPARE(m_ledger.Cols(), 7);
        QCOMPARE(m_ledger.Rows(), 7);
        // Every column from 2 on carries the title, which merging turns into one heading. Its key
        // is the position it was loaded at, so it can be found again after a move. The format row
        // is emptied and hidden.
        for (int c = 2; c < 7; ++c) {
            QCOMPARE(m_ledger.ColumnKey(c), QString::number(c));
            QCOMPARE(m_ledger.TextMatrix(0, c), QStringLiteral("Test Ledger"));
            QVERIFY(m_ledger.TextMatrix(2, c).isEmpty());
            QVERIFY(m_ledger.bold(0, c) && m_ledger.bold(2, c) && !m_ledger.bold(3, c));
            QCOMPARE(m_ledger.alignment(1, c), Alignment::CenterCenter);
        }
        QVERIFY(m_ledger.MergeHeaderCells() && m_ledger.MergeRowCells(0));
        QVERIFY(m_ledger.ColHidden(0) && m_ledger.ColHidden(1) && m_ledger.RowHidden(2));
        QVERIFY(!m_ledger.RowHidden(1));
        QCOMPARE(m_ledger.TextMatrix(1, 0), QStringLiteral("NLDETAIL"));

        QCOMPARE(m_ledger.ColDataType(2), text::DataType::Date);
        QCOMPARE(m_ledger.ColumnFormat(2), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(m_ledger.ColDataType(3), text::DataType::Text);
        QCOMPARE(m_ledger.ColDataType(5), text::DataType::Numeric);
        QCOMPARE(m_ledger.ColumnFormat(5), QStringLiteral("#,##0.00"));
        QCOMPARE(m_ledger.ColWidth(4), 3000);
        QCOMPARE(m_ledger.ColWidth(5), 1500);
        // The last column giving a width has an empty wrap field.
        QVERIFY(!m_ledger.WrapText());

        // Trimmed texts; negatives in red, heading rows included.
        QCOMPARE(m_ledger.TextMatrix(4, 2), QStringLiteral("01/02/2026"));
        QCOMPARE(m_ledger.TextMatrix(4, 4), QStringLiteral("Feed"));
        QCOMPARE(m_ledger.TextMatrix(4, 5), QStringLiteral("-12.50"));
        QCOMPARE(m_ledger.foreColour(4, 5), Colour::Red);
        // Row 3 holds the headings, and this one is "-VAT": the leading minus makes it red like a
        // negative amount.
        QCOMPARE(m_ledger.foreColour(3, 6), Colour::Red);
        QCOMPARE(m_ledger.foreColour(5, 5), Colour::None);
        QCOMPARE(m_ledger.TextMatrix(6, 5), QStringLiteral("1,000.00"));

        // Totals: columns 5 and 6 marked.
        QCOMPARE(r.totalColumnCount, 2);
        // The positions are joined by a bar, in the order in which the columns were loaded.
        QCOMPARE(r.totalColumns, QStringLiteral("5|6"));
        // One column for the count of lines and one for each of the two totals.
        QCOMPARE(m_totals.Cols(), 3);
        QCOMPARE(m_totals.TextMatrix(0, 1), QStringLiteral("Amount"));
        QCOMPARE(m_totals.TextMatrix(0, 2), QStringLiteral("-VAT"));
        QCOMPARE(m_totals.ColDataType(1), text::DataType::Numeric);
        QCOMPARE(m_totals.ColumnFormat(2), QStringLiteral("#,##0.00"));
        // Seven rows less the four head rows leave three ledger lines.
        QCOMPARE(m_totals.TextMatrix(1, 0), QStringLiteral("3"));
        // The sum of -12.50, 100.00 and 1,000.00. A cell that is no number would read as -1 and
        // fail the comparison.
        QCOMPARE(text::readNumber(m_totals.TextMatrix(1, 1)).value_or(-1), 1087.5);
        QCOMPARE(text::readNumber(m_totals.TextMatrix(1, 2)).value_or(-1), 4.0);

        // The progress window over the kept lines, closed at the end; on the way the load
        // said at its checkpoints how far it had come, never going back. Drawing back on.
        QCOMPARE(m_bars.maximum, 7);
        QVERIFY(!m_bars.isOpen);
        QVERIFY(done.size() >= 3);
        QVERIFY(std::is_sorted(done.begin(), done.end()));
        // The shares lie between 0 and 1, and the last one is past the half, so the reports go on
        // well into the load.
        QVERIFY(done.front() >= 0.0 && done.back() > 0.5 && done.back() <= 1.0);
        QVERIFY(m_ledger.DrawingEnabled());
    }

    // The marked columns, listed as loaded, are found where a layout has moved them,
    // so that the totals after the move add up the same columns.
    void markedColumns_areFoundWhereTheyStandNow()
    {
        const LedgerLoadResult r = load(copyFixture("ledger.csv"));
        QVERIFY(r.loaded);
        QCOMPARE(columnsNow(m_ledger, r.totalColumns), QStringLiteral("5|6"));
        const QString before = m_totals.TextMatrix(1, 1) + u' ' + m_totals.TextMatrix(1, 2);
        m_ledger.MoveColumn(6, 2);
        m_ledger.MoveColumn(6, 3); // the column loaded at 5 follows it: 6 5 2 3 4
        // Column 5 now stands at 3 and column 6 at 2. The result keeps the order of the list
        // given, not that of the grid, so it is "3|2" and not "2|3".
        QCOMPARE(columnsNow(m_ledger, r.totalColumns), QStringLiteral("3|2"));
        // Columns without a key (0 and 1) and parts that are no column stay as given.
        QCOMPARE(columnsNow(m_ledger, QStringLiteral("0|6||x")), QStringLiteral("0|2|x"));
        // Emptied first, so that the comparison below cannot pass on a figure left from the load.
        m_totals.setTextMatrix(1, 1, QString());
        QCOMPARE(computeLedgerTotals(m_ledger, m_totals, columnsNow(m_ledger, r.totalColumns)),
                 TotalsOutcome::Written);
        // The totals stay in the order of the list, so each sum lands under its old heading
        // although the ledger columns have changed places.
        QCOMPARE(m_totals.TextMatrix(1, 1) + u' ' + m_totals.TextMatrix(1, 2), before);
    }

    // Without word wrap the load skips the row height pass: a pass would change nothing.
    void heightsWithoutWrap()
    {
        const QString path = m_dir.filePath("nowrap.csv");
        // The formats in the head give no width, so word wrap stays off as setupGrids left it.
        writeFile(path, kHead + "4000,,  padded  ,-1\r\n4010,,b,2\r\n");
        QVERIFY(load(path).loaded);
        QVERIFY(!m_ledger.WrapText());
        QList<int> heights;
        for (int r = 0; r < m_ledger.Rows(); ++r)
            heights << m_ledger.rowheight(r);
        m_ledger.setFitMode(FitMode::Heights);
        // Does by hand the pass that the load left out; the heights noted before have to come out
        // unchanged.
        m_ledger.FitToContents(0, m_ledger.Cols() - 1);
        for (int r = 0; r < m_ledger.Rows(); ++r)
            QCOMPARE(m_ledger.rowheight(r), heights[r]);
    }

    void drillKeepsWantedLines()
    {
        const QString path = copyFixture("drill.csv");
        LedgerLoadInput input;
        input.drillCodes = QStringLiteral("|4000|");
        // Together with the code this leaves one of the three ledger lines, hence five rows with
        // the four head rows.
        input.ledgerPeriodFilter = QStringLiteral("10");
        input.developerMode = true;
        const LedgerLoadResult r = load(path, input);
        QVERIFY(r.loaded);
        QCOMPARE(r.tempFileName, QStringLiteral(".csvtmpcsv"));
        QCOMPARE(m_ledger.Rows(), 5);
        QCOMPARE(m_ledger.TextMatrix(4, 3), QStringLiteral("INV1"));
        // In developer mode row 1 shows the number of each column, and the two leading columns and
        // the format row stay visible.
        QCOMPARE(m_ledger.TextMatrix(1, 4), QStringLiteral("4"));
        QVERIFY(!m_ledger.ColHidden(0) && !m_ledger.RowHidden(2));
        QCOMPARE(m_totals.TextMatrix(1, 0), QStringLiteral("1"));
    }

    // The example report's figure for code 4000 in January (report column 10) is the
    // sum of the Net amounts of its ledger lines for that column.
    void exampleDrillMatchesReportFigure()
    {
        const QString path = m_dir.filePath("sales.csv");
        QFile::remove(path);
        // The example is copied first, because a load writes its temporary copy into the folder of
        // the ledger.
        QVERIFY(QFile::copy(QStringLiteral(TABULO_SOURCE_DIR "/examples/ledgers/sales.csv"), path));
        test::RecordingMessages messages;
        LedgerLoadInput input;
        input.drillCodes = QStringLiteral("|4000|");
        input.ledgerPeriodFilter = QStringLiteral("10");
        const LedgerLoadResult r = load(path, input);
        QVERIFY(r.loaded);
        QVERIFY(messages.boxes.isEmpty());
        QCOMPARE(r.reportType, QStringLiteral("NLDETAIL"));
        QVERIFY(m_ledger.WrapText());
        QCOMPARE(m_ledger.TextMatrix(5, 4), QStringLiteral("Spare parts"));
        // The total is taken over the lines that the drill has kept, not over the whole ledger.
        QCOMPARE(text::readNumber(m_totals.TextMatrix(1, 1)).value_or(-1), 1012.50);
    }

    // A format cell holds type, number format, width, wrap and total mark, separated by bars. Word
    // wrap follows the last column that gives a width; the wrap field of a column without one is
    // ignored.
    void columnFormatCells_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("secondWidth"); // -1: fitted
        QTest::addColumn<QString>("totals");
        // The first column asks for wrap, but the second also gives a width and has an empty wrap
        // field, so wrap ends up off.
        QTest::newRow("last width decides: off") << "$||3000|Y|"
                                                 << "$||1500||" << false << 1500 << "";
        QTest::newRow("last width decides: on") << "$||3000||"
                                                << "$||1500|Y|" << true << 1500 << "";
        // The second column gives no width and so has no say; the Y of the first one stands.
        QTest::newRow("no width leaves wrap") << "$||3000|Y|"
                                              << "$||||" << true << -1 << "";
        // 12.5 is not a whole number and counts as no width, so the Y beside it is ignored too.
        // The T still marks the column.
        QTest::newRow("width not whole") << "$||||"
                                         << "#|0.00|12.5|Y|T" << false << -1 << "3";
        // Parts missing at the end of a cell count as empty.
        QTest::newRow("short cells") << "$"
                                     << "#|0.00" << false << -1 << "";
        QTest::newRow("total is a capital T") << "#|0|||t"
                                              << "#|0|||T" << false << -1 << "3";
        QTest::newRow("two totals") << "#|0|||T"
                                    << "#|0|||T" << false << -1 << "2|3";
    }
    void columnFormatCells()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, wrap);
        QFETCH(int, secondWidth);
        QFETCH(QString, totals);
        const QString path = m_dir.filePath("formats.csv");
        // The two formats belong to columns 2 and 3, after code and column list, so a total in the
        // second one is reported as "3".
        writeFile(path, "T,,,,\r\nTY\r\nc,l,\"" + first.toUtf8() + "\",\"" + second.toUtf8() +
                            "\"\r\nCode,Cols,First,Second\r\n4000,,a,a fairly long text\r\n");
        const LedgerLoadResult r = load(path);
        QVERIFY(r.loaded);
        QCOMPARE(m_ledger.WrapText(), wrap);
        if (secondWidth >= 0)
            QCOMPARE(m_ledger.ColWidth(3), secondWidth);
        else
            QVERIFY(m_ledger.ColWidth(3) > 0);
        QCOMPARE(r.totalColumns, totals);
        // The totals grid has one column more than there are totals, also when there are none.
        QCOMPARE(m_totals.Cols(), r.totalColumnCount + 1);
    }

    void invalidTypeEndsProgram()
    {
        test::RecordingMessages messages;
        // Takes the place of ending the program, so the test can go on and count the calls.
        test::EndRecorder end;
        const QString path = m_dir.filePath("badtype.csv");
        writeFile(
            path,
            "T,,,,\r\nTY\r\nc,l,\"$||||\",\"X|||\"\r\nCode,Cols,Text,Amount\r\n4000,,a,1\r\n");
        const LedgerLoadResult r = load(path);
        QVERIFY(!r.loaded);
        QVERIFY(r.ended);
        // The message joins "column" and the heading of the column at fault, here "Amount",
        // without a space.
        QCOMPARE(messages.texts(),
                 QStringList{QStringLiteral("invalid column type on columnAmount")});
        QCOMPARE(messages.boxes.first().title, kDefaultTitle);
        QCOMPARE(end.calls, 1);
        // A load that breaks off has to switch drawing on again and close its progress window;
        // otherwise the grid would stay frozen.
        QVERIFY(m_ledger.DrawingEnabled());
        QVERIFY(!m_bars.isOpen);
    }

    void badInputLeavesGridAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<bool>("blockCopy");     // the folder allows no new file
        QTest::addColumn<QString>("messageStart");
        QTest::addColumn<QString>("reason"); // empty: any
        QTest::newRow("missing") << "missing.csv" << QByteArray() << false
                                 << "Cannot open the ledger file "
                                 << "";
        QTest::newRow("copy not writable")
            << "blocked.csv" << kHead << true << "Cannot write the temporary copy of the ledger "
            << "";
        // Two of the four head lines are there, so the file ends before the formats and the
        // headings.
        QTest::newRow("incomplete")
            << "short.csv" << QByteArray("Title,,\r\nTYPE\r\n") << false << "The ledger file "
            << "";
        // Short lines fill the grid loader's first block of 4 MB and a line of 100,000
        // fields stands alone in the next: the grid's cells (over 200 million) are then
        // refused when the blocks are joined, before they take any memory.
        QByteArray big = kHead + QByteArray("4000,,a,1\r\n").repeated(330000);
        big += "4000,," + QByteArray("12345678,").repeated(100000) + "\r\n";
        QTest::newRow("too large to show")
            << "big.csv" << big << false << "Cannot open the ledger file "
            << "the file is too large to show";
    }
    void badInputLeavesGridAlone()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, blockCopy);
        QFETCH(QString, messageStart);
        QFETCH(QString, reason);
        // A folder of its own for each row of data, so that the list of its entries at the end
        // shows only what this load has left.
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        // A loader reading on one thread would take the memory of the too large grid
        // before refusing it.
        if (content.size() > (4 << 20) && std::thread::hardware_concurrency() < 2)
            QSKIP("the grid loader reads on one thread here");
        if (!content.isEmpty())
            writeFile(path, content);
        const auto writable = QFile::permissions(dir.path());
        // Gives the folder its rights back on every way out, failed checks and skips included. It
        // is declared after the folder and so runs before the folder is deleted, which needs those
        // rights.
        const auto restore = qScopeGuard([&] { QFile::setPermissions(dir.path(), writable); });
        if (blockCopy) {
            // The owner may list and enter the folder but not create a file in it.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            // Some users may write whatever the rights say; the failure cannot be brought about
            // for them.
            if (QFileInfo(dir.path()).isWritable())
                QSKIP("this user may write into any folder");
        }
        // Gives the grid content of its own, so that a load which cleared or resized it before
        // failing is found out.
        m_ledger.setRows(5);
        m_ledger.setCols(3);
        m_ledger.setTextMatrix(4, 2, QStringLiteral("previous"));
        test::RecordingMessages messages;
        test::EndRecorder end;
        const LedgerLoadResult r = load(path);
        QVERIFY(!r.loaded);
        QCOMPARE(messages.boxes.size(), 1);
        QVERIFY2(messages.texts().first().startsWith(messageStart),
                 qPrintable(messages.texts().first()));
        // The message has to name the file at fault: the copy when the folder is blocked, the
        // ledger otherwise.
        const QString named = blockCopy ? folderOf(path) + tempFileNameFor(path) : path;
        QVERIFY2(messages.texts().first().contains(
                     reason.isEmpty() ? named : named + QLatin1String(": ") + reason),
                 qPrintable(messages.texts().first()));
        // Unlike an invalid column type, a file that cannot be loaded does not end the program.
        QCOMPARE(end.calls, 0);
        QCOMPARE(m_ledger.TextMatrix(4, 2), QStringLiteral("previous"));
        QCOMPARE(m_ledger.Rows(), 5);
        QVERIFY(m_ledger.DrawingEnabled());
        // Nothing is left beside the ledger: no copy, whole or begun.
        QCOMPARE(entriesOf(dir.path()), content.isEmpty() ? QStringList() : QStringList{name});
    }

    // Whatever stands at the copy's name is replaced, or kept when it is a folder, but
    // never written through: a link's target keeps its bytes or stays missing, and the
    // ledger loads all the same.
    void somethingAtCopyName_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to another file") << "link";
        QTest::newRow("dangling link") << "dangling";
        QTest::newRow("folder") << "folder";
        // The copy's name is longer than a file name may be, the ledger's is not.
        QTest::newRow("name too long") << "long";
    }
    void somethingAtCopyName()
    {
        QFETCH(QString, kind);
#ifndef Q_OS_UNIX
        if (kind != QLatin1String("folder"))
            QSKIP("links and the longest names are tried on Unix only");
#endif
        QTemporaryDir dir;
        const bool longName = kind == QLatin1String("long");
        // The ledger's name has 252 characters. Its copy is called "." plus 250 letters plus
        // "tmpcsv", which makes 257, past the usual limit of 255.
        const QString name = longName ? "l." + QString(250, QLatin1Char('x')) : "ledger.csv";
        const QString path = dir.filePath(name);
        const QByteArray bytes = kHead + "4000,,a,1\r\n 4010 ,,b,-2\r\n";
        writeFile(path, bytes);
        const QString copyPath = folderOf(path) + tempFileNameFor(path);
        const QString target = dir.filePath("tabulo.dat");
        // The entries expected after the load, in sorted order. A dangling link's target is not
        // listed, since it has to stay missing.
        QStringList left{name};
        if (!longName)
            left.prepend(".csvtmpcsv");
        // Only this kind gives the link a target that exists; the dangling one is made by the same
        // call below without it.
        if (kind == QLatin1String("link")) {
            writeFile(target, "layouts\r\n");
            left << "tabulo.dat";
        }
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(".csvtmpcsv"));
        else if (!longName)
            QVERIFY(QFile::link(target, copyPath));

        test::RecordingMessages messages;
        const LedgerLoadResult r = load(path);
        QVERIFY(r.loaded);
        // Four head rows and two ledger lines. The second line's code is padded in the file, and
        // its trimmed form is checked next.
        QCOMPARE(m_ledger.Rows(), 6);
        QCOMPARE(m_ledger.TextMatrix(5, 0), QStringLiteral("4010"));
        QCOMPARE(m_ledger.TextMatrix(5, 3), QStringLiteral("-2"));
        QCOMPARE(entriesOf(dir.path()), left);
        // In these two cases the copy cannot be put in place, yet the ledger is loaded; one
        // message tells of the copy.
        if (kind == QLatin1String("folder") || longName) {
            QCOMPARE(messages.boxes.size(), 1);
            const QString start =
                QStringLiteral("Cannot write the temporary copy of the ledger %1: ").arg(copyPath);
            QVERIFY2(messages.texts().first().startsWith(start),
                     qPrintable(messages.texts().first()));
            QVERIFY(longName || QFileInfo(copyPath).isDir());
            return;
        }
        QCOMPARE(messages.texts(), QStringList());
        if (kind == QLatin1String("link"))
            QCOMPARE(readAll(target), QByteArray("layouts\r\n"));
        else
            QVERIFY(!QFileInfo::exists(target));
        // The link itself has been replaced by an ordinary file that holds the whole ledger.
        QVERIFY(!QFileInfo(copyPath).isSymLink());
        QCOMPARE(readAll(copyPath), bytes);
    }

    // Two programs that load ledgers of one folder at the same moment share the copy's
    // name; each shows exactly its own ledger, as when it loads alone.
    void twoProgramsLoadAtOnce()
    {
        QTemporaryDir dir;
        const std::array<QString, 2> paths{dir.filePath("north.csv"), dir.filePath("south.csv")};
        // The ledgers differ in length, codes and texts, so a load that took any part of the
        // other's copy would give another row count or digest.
        writeFile(paths[0], ledgerOf("N", 60000));
        writeFile(paths[1], ledgerOf("S", 45000));
        // The reference results are taken here one after the other, with no second program
        // running.
        const std::array<QByteArray, 2> alone{loadAndShow(paths[0]), loadAndShow(paths[1])};
        QVERIFY2(alone[0].startsWith("loaded, 60004 rows"), alone[0].constData());
        QVERIFY2(alone[1].startsWith("loaded, 45004 rows"), alone[1].constData());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The second programs create a QApplication as well; this platform lets them do so without
        // a display.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Whether the two loads really meet at the shared name depends on timing, so several
        // rounds are run.
        for (int round = 0; round < 5; ++round) {
            std::array<std::unique_ptr<QProcess>, 2> programs;
            for (int k = 0; k < 2; ++k) {
                programs[k] = std::make_unique<QProcess>();
                programs[k]->setProcessEnvironment(environment);
                // Keeps the error output apart, so that standard output holds only "ready" and the
                // result.
                programs[k]->setProcessChannelMode(QProcess::ForwardedErrorChannel);
                // Starts this same test program again; main sees the option and loads the ledger
                // instead of running the tests.
                programs[k]->start(QCoreApplication::applicationFilePath(),
                                   {QLatin1String(kLoadOnSignal), paths[k]});
            }
            for (auto &program : programs) {
                // Output may arrive in parts, so it waits until a whole line is there. A program
                // that stays silent for 30 seconds fails the test.
                while (!program->canReadLine())
                    QVERIFY(program->waitForReadyRead(30000));
                QCOMPARE(program->readLine(), QByteArray("ready\n"));
            }
            // Runs only after both programs have said "ready", so that neither gets a head start
            // from a faster launch.
            for (auto &program : programs) {
                program->write("go\n");
                QVERIFY(program->waitForBytesWritten(10000));
            }
            for (int k = 0; k < 2; ++k) {
                QVERIFY(programs[k]->waitForFinished(60000));
                QCOMPARE(programs[k]->exitCode(), 0);
                // "ready" has been read already, so what is left is the result; trimming removes
                // its closing line break.
                QCOMPARE(programs[k]->readAllStandardOutput().trimmed(), alone[k]);
            }
        }
        // One copy remains, shared by name, and no half-written file from any round.
        QCOMPARE(entriesOf(dir.path()), (QStringList{".csvtmpcsv", "north.csv", "south.csv"}));
    }

    void shortLinesLeftOutAndReported()
    {
        const QString path = m_dir.filePath("short lines.csv");
        // "junk" and "more junk" have one field each and are reported. The empty line between them
        // is dropped without being counted.
        writeFile(path, kHead + "4000,,a,1\r\njunk\r\n\r\n4010,,b,2\r\nmore junk\r\n");
        test::RecordingMessages messages;
        const LedgerLoadResult r = load(path);
        QVERIFY(r.loaded);
        QCOMPARE(r.linesLeftOut, 2);
        QCOMPARE(m_ledger.Rows(), 6);
        QCOMPARE(m_ledger.TextMatrix(5, 0), QStringLiteral("4010"));
        QCOMPARE(messages.texts(), QStringList{linesLeftOutMessage(path, 2)});
        QCOMPARE(linesLeftOutMessage(QStringLiteral("L"), 2),
                 QStringLiteral("2 lines of the ledger file L were left out: they have fewer "
                                "than two fields (an account code and a list of report "
                                "columns)."));
    }

    void fileChangedWhileRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("changed");
        // The control case: the same steps without a change must not raise the flag.
        QTest::newRow("unchanged") << "none" << false;
        QTest::newRow("cut short") << "cut" << true;
        QTest::newRow("rewritten, same size") << "rewrite" << true;
        QTest::newRow("replaced") << "replace" << true;
        QTest::newRow("removed") << "remove" << true;
    }

    // A ledger changed while it is read (at the third checkpoint of its load, once a
    // part of it is read): what was read is loaded, and the load says the file changed.
    void fileChangedWhileRead()
    {
        QFETCH(QString, change);
        QFETCH(bool, changed);
        const QString path = m_dir.filePath("changing.csv");
        // Long enough for the load to reach a third checkpoint, which is checked after it.
        const QByteArray bytes = ledgerOf("A", 90000);
        writeFile(path, bytes);
        {
            // Long before the read, so that a rewrite now gives another time.
            QFile file(path);
            // ReadWrite keeps the content; WriteOnly would empty the file before its time is set.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-2),
                                     QFileDevice::FileModificationTime));
        }
        int turns = 0;
        const auto changeFile = [&] {
            // Acts once, at exactly the third call; the earlier and later checkpoints only count.
            if (++turns != 3)
                return;
            if (change == QLatin1String("cut")) {
                QFile::resize(path, bytes.size() / 3);
            } else if (change == QLatin1String("rewrite")) {
                QFile file(path);
                // Opening for writing empties the file, and "LINE" is as long as "line", so the
                // size ends up the same and only the time and the content differ.
                if (file.open(QIODevice::WriteOnly))
                    file.write(QByteArray(bytes).replace("line", "LINE"));
            } else if (change == QLatin1String("replace")) {
                const QString other = m_dir.filePath("other.csv");
                // The new file holds the same bytes, so nothing but the file itself is different.
                writeFile(other, bytes);
                // This rename takes the place of an existing file, whereas QFile::rename refuses
                // to.
                std::filesystem::rename(QFile(other).filesystemFileName(),
                                        QFile(path).filesystemFileName());
            } else if (change == QLatin1String("remove")) {
                QFile::remove(path);
            }
        };
        test::RecordingMessages messages;
        LedgerLoadResult r;
        {
            const text::CheckpointTurns everyCheckpoint(changeFile, std::chrono::milliseconds(0));
            r = load(path);
        }
        // Makes sure that the change did happen; with fewer checkpoints the test would prove
        // nothing.
        QVERIFY(turns >= 3);
        QVERIFY(r.loaded);
        QCOMPARE(r.fileChanged, changed);
        QCOMPARE(messages.texts(), QStringList()); // the window tells, once it shows the lines
        if (change == QLatin1String("cut")) {
            // More than the head was read before the cut, and the rest is missing.
            QVERIFY(m_ledger.Rows() > 4);
            QVERIFY(m_ledger.Rows() < 90000 + 4);
        } else {
            // In the other cases the row count is that of the whole ledger, even when the file was
            // removed or replaced on the way.
            QCOMPARE(m_ledger.Rows(), 90000 + 4);
        }
        QCOMPARE(ledgerChangedMessage(QStringLiteral("/l/sales.csv")),
                 QStringLiteral("The ledger file changed while it was read: /l/sales.csv. The "
                                "lines shown may be incomplete."));
    }

    // The handler stores the trimmed text and colours the cell red when that text begins with a
    // minus sign, whether or not it is a number.
    void cellChangedHandler_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("red");
        QTest::newRow("padded negative") << " -12.50"
                                         << "-12.50" << true;
        QTest::newRow("padded text") << "  x  "
                                     << "x" << false;
        // No digit is needed: the sign alone makes the cell red.
        QTest::newRow("minus alone") << "-"
                                     << "-" << true;
        // A minus further on in the text does not count.
        QTest::newRow("minus inside") << "a -1"
                                      << "a -1" << false;
        QTest::newRow("spaces only") << "   "
                                     << "" << false;
        QTest::newRow("heading") << "-VAT "
                                 << "-VAT" << true;
    }
    void cellChangedHandler()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(bool, red);
        // Row 5 lies below the four head rows, so the cell stands where a ledger has its lines.
        m_ledger.setRows(6);
        m_ledger.setCols(4);
        m_ledger.setTextMatrix(5, 3, text); // the handler stays installed after a load
        QCOMPARE(m_ledger.TextMatrix(5, 3), stored);
        QCOMPARE(m_ledger.foreColour(5, 3) == Colour::Red, red);
    }

    void progressFollowsRows()
    {
        GridModel grid;
        text::ProgressBar bar(100);
        installLedgerCellHandler(grid, &bar);
        // Nine cells in three rows, but the bar moves only when a new row begins, which gives two
        // updates and not nine.
        grid.loadDelimitedBytes("a,b,c\r\nd,e,f\r\ng,h,i\r\n");
        QCOMPARE(m_bars.current, 2);
        QCOMPARE(m_bars.updates, 2); // rows 1 and 2; row 0 is where the bar starts
    }
};

// A main of its own instead of QTEST_MAIN, because the program also serves as the second loader in
// twoProgramsLoadAtOnce.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Fixes the resolution at 96 dots per inch, so that sizes do not vary with the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Has to come before qExec, which would take the option for one of its own arguments and
    // refuse it.
    if (argc == 3 && std::strcmp(argv[1], kLoadOnSignal) == 0)
        return loadLedgerOnSignal(QString::fromLocal8Bit(argv[2]));
    TestLedgerLoad test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ledgerload.moc"
