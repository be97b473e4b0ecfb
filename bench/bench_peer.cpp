// Tabulo beside DuckDB on the same generated ledgers, in one run: for each line count
// (1,000,000, 5,000,000 and 10,000,000 unless counts are given) the ledger is written
// once, loaded and worked on through the analysis window's own commands, then handed to
// bench/duckdb_peer.mjs, which runs the same operations in DuckDB's own in-memory table
// through its Node package; each figure is printed beside DuckDB's. Each line count runs
// in a process of its own, so that the memory figures start from the same place.
//
// DuckDB is looked for in the folder TABULO_PEER_DIR names, else in build/peer beside
// this program's build; bench/peer.sh installs it there and runs this program.
#include "benchsupport.h"
#include "core/messages.h"
#include "core/programend.h"
#include "find/findingrid.h"
#include "grid/gridmodel.h"
#include "shell/application.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace tabulo;

namespace {

class QuietMessages final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override
    {
        texts << request.text;
        return request.defaultButton;
    }
    QStringList texts;
};

double medianOf(int runs, const std::function<void()> &step)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        step();
        times.push_back(bench::msSince(timer));
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

QString peerDir()
{
    const QString named = qEnvironmentVariable("TABULO_PEER_DIR");
    return named.isEmpty() ? QStringLiteral(TABULO_BENCH_PEER_DIR) : named;
}

// DuckDB's figures for the ledger at path, or an empty object (with the reason printed).
QJsonObject duckdbFigures(const QString &path, const QString &findText, const QString &description)
{
    const QString dir = peerDir();
    if (!QFileInfo::exists(dir + QStringLiteral("/node_modules/@duckdb/node-api/package.json"))) {
        std::printf("DuckDB is not installed in %s: bench/peer.sh installs it\n", qPrintable(dir));
        return {};
    }
    QProcess node;
    node.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    node.start(QStringLiteral("node"), {QStringLiteral(TABULO_BENCH_SOURCE_DIR "/duckdb_peer.mjs"),
                                        dir, path, findText, description});
    if (!node.waitForFinished(-1) || node.exitCode() != 0) {
        std::printf("the DuckDB side failed: %s\n", qPrintable(node.errorString()));
        return {};
    }
    const QList<QByteArray> lines = node.readAllStandardOutput().trimmed().split('\n');
    return QJsonDocument::fromJson(lines.last()).object();
}

// One line of the table: the figure, Tabulo's, DuckDB's and their ratio.
void row(const char *name, double tabulo, const QJsonObject &duckdb, const char *key,
         const char *unit = "ms", double scale = 1)
{
    if (!duckdb.contains(QLatin1String(key))) {
        std::printf("%-44s %12.1f %s %12s\n", name, tabulo, unit, "-");
        return;
    }
    const double peer = duckdb.value(QLatin1String(key)).toDouble() / scale;
    std::printf("%-44s %12.1f %s %12.1f %s %8.2fx\n", name, tabulo, unit, peer, unit,
                peer > 0 ? tabulo / peer : 0.0);
}

// The whole comparison at one line count, in this process.
int compareAt(int lines)
{
    QTemporaryDir profile;
    qputenv("USERPROFILE", QDir::toNativeSeparators(profile.path()).toLocal8Bit());
    bench::printMachine();
    // The program starts on a small ledger; the one measured is then loaded by the window.
    const QString start =
        bench::writeTempFile(QStringLiteral("start.csv"), bench::makeLedger(10, 7));
    const QByteArray bytes = bench::makeLedger(lines);
    const QString path = bench::writeTempFile(QStringLiteral("ledger.csv"), bytes);
    const double fileMb = double(bytes.size()) / 1e6;
    std::printf("-- ledger of %d lines, %.1f MB (%.1f bytes a line)\n", lines, fileMb,
                double(bytes.size()) / lines);
    bench::reportReadBaseline(path);

    QuietMessages messages;
    setMessageSeam(&messages);
    int ends = 0;
    setEndProgramHandler([&](int) { ++ends; });
    std::unique_ptr<MDImain> main = startTabulo({start, QStringLiteral("3")});
    bool started = false;
    QObject::connect(main.get(), &MDImain::commandLineDone, [&] { started = true; });
    while (!started)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    frmAnalyze &analysis = *main->analysisWindow();
    GridModel &ledger = analysis.VSFlexGridL3();
    const auto rightClick = [&](int r, int c) {
        analysis.state().menuRow = r;
        analysis.state().menuCol = c;
        main->state().ledgerMenuRow = r;
        main->state().ledgerMenuCol = c;
    };

    // Load to a usable view: loadfile to its return, with the totals.
    QCoreApplication::processEvents();
    const std::int64_t before = bench::residentBytes();
    bench::resetPeak();
    QElapsedTimer timer;
    timer.start();
    analysis.loadfile(path, QStringLiteral("3"), false);
    const double loadMs = bench::msSince(timer);
    const double peakMb = double(bench::peakResidentBytes() - before) / 1e6;
    const double keptMb = double(bench::residentBytes() - before) / 1e6;
    if (ledger.Rows() != lines + 4) {
        std::fprintf(stderr, "the ledger did not load: %d rows\n", ledger.Rows());
        return 1;
    }
    const QString totals = analysis.vsFlexGridL3Total().TextMatrix(1, 1) + QStringLiteral(" / ") +
                           analysis.vsFlexGridL3Total().TextMatrix(1, 2);

    // Quick filter with totals on the description of the second line shown, then Remove
    // All Filters, three times (the filter on the same description each time, wherever
    // Remove All Filters' sort has put a line with it).
    const QString description = ledger.TextMatrix(5, 4);
    std::vector<double> filters, removals;
    int filtered = 0;
    for (int run = 0; run < 3; ++run) {
        int at = 4;
        while (at < ledger.Rows() && ledger.TextMatrix(at, 4) != description)
            ++at;
        rightClick(at, 4);
        timer.restart();
        analysis.filterField_Click();
        filters.push_back(bench::msSince(timer));
        filtered = 0;
        for (int r = 4; r < ledger.Rows(); ++r)
            filtered += ledger.RowHidden(r) ? 0 : 1;
        timer.restart();
        analysis.removeAllfilter_Click();
        removals.push_back(bench::msSince(timer));
    }
    std::sort(filters.begin(), filters.end());
    std::sort(removals.begin(), removals.end());

    // Find of the reference of the last line shown (the load shows the lines by their
    // date), then of the same after a numeric sort.
    const QString findText = ledger.TextMatrix(ledger.Rows() - 1, 3);
    int foundAt = -1;
    const auto find = [&] {
        find::FindState state;
        foundAt = find::findInGrid(findText, ledger, true, state) - ledger.FixedRowCount();
    };
    const double findMs = medianOf(5, find);
    const int foundInFileOrder = foundAt;
    rightClick(4, 6);
    timer.restart();
    analysis.sortdesc_Click();
    const double sortMs = bench::msSince(timer);
    const double findSortedMs = medianOf(5, find);

    main.reset();
    setMessageSeam(nullptr);

    std::printf("DuckDB (through node, @duckdb/node-api) on the same file...\n");
    std::fflush(stdout);
    const QJsonObject duck = duckdbFigures(path, findText, description);

    std::printf("\n%-44s %15s %15s %9s\n", qPrintable(QStringLiteral("%L1 lines").arg(lines)),
                "Tabulo", "DuckDB", "ratio");
    row("load to a usable view (with totals)", loadMs, duck, "load_ms");
    row("quick filter with totals (Equal, Description)", filters[1], duck, "filter_ms");
    row("Remove All Filters (all, by the date)", removals[1], duck, "remove_all_ms");
    row("numeric sort, descending (Amount)", sortMs, duck, "sort_ms");
    row("find, last row shown", findMs, duck, "find_ms");
    row("find after the sort", findSortedMs, duck, "find_after_sort_ms");
    row("memory added by the load, kept (MB)", keptMb, duck, "resident_added", "MB", 1e6);
    row("memory added by the load, peak (MB)", peakMb, duck, "peak_added", "MB", 1e6);
    std::printf("%-44s %12.2f x  %12.2f x\n", "memory kept / file size", keptMb / fileMb,
                duck.value(QLatin1String("resident_added")).toDouble() / 1e6 / fileMb);
    std::printf("   Tabulo: totals %s, filter on \"%s\" kept %d lines, %s found in row %d "
                "then %d\n",
                qPrintable(totals), qPrintable(description), filtered, qPrintable(findText),
                foundInFileOrder, foundAt);
    if (!duck.isEmpty()) {
        std::printf("   DuckDB: totals %s, filter kept %d lines, found in line %d then %d; "
                    "its own memory %.1f MB, %d threads\n",
                    qPrintable(duck.value(QLatin1String("totals")).toString()),
                    duck.value(QLatin1String("filter_lines")).toInt(),
                    duck.value(QLatin1String("find_line")).toInt(),
                    duck.value(QLatin1String("find_after_sort_place")).toInt(),
                    duck.value(QLatin1String("duckdb_memory")).toDouble() / 1e6,
                    duck.value(QLatin1String("threads")).toInt());
    }
    if (!messages.texts.isEmpty())
        std::printf("boxes: %s\n", qPrintable(messages.texts.join(QStringLiteral(" | "))));
    std::fflush(stdout);
    return ends == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    bench::useOffscreenUnlessNamed();
    qunsetenv("TABULO_DEVELOPER");
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0)
        return compareAt(std::atoi(argv[2]));
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1000000, 5000000, 10000000};
    int failed = 0;
    for (const int lines : counts) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--one"), QString::number(lines)});
        if (!one.waitForFinished(-1) || one.exitCode() != 0)
            ++failed;
    }
    return failed == 0 ? 0 : 1;
}
