// Report loading figures: the whole load of a ledger as the analysis window runs it,
// with the real progress window (pre-filter, grid load with the cell-changed handler,
// formatting, totals), with the memory it adds and the same work step by step, for each
// line count on the command line (1,000,000, 5,000,000 and 10,000,000 lines without
// one); for the first count also the same load with the real progress window shown
// against the load with no long work around it (no turns, no window) and a drill-down
// load of a few codes from the same ledger; then a 10,000-row report in 30 groups loaded into Level
// 1 and Level 1/2 followed by one Level 2. With "distinct" before the counts, each ledger
// has a distinct Description on every line (the generated one with the line's number
// added).
#include "benchsupport.h"
#include "grid/gridmodel.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/levels.h"
#include "reports/reportload.h"
#include "reports/reportshost.h"
#include "reports/totals.h"
#include "shell/frmprogress.h"
#include "shell/longwork.h"
#include "text/tableload.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace tabulo;
using namespace tabulo::reports;

namespace {

class BenchHost final : public ReportsHost
{
public:
    void selectPage(int) override {}
    void processPendingEvents() override {}
    void setWaitCaption(const QString &) override {}
    void setRemoveFilterItemsEnabled(bool) override {}
    void levelGridColoured(GridModel &grid) override { sections = hasSectionRows(grid); }
    void levelGridBuilt(GridModel &) override {}
    bool sections = false;
};

// The analysis window's host as far as the load sees it, and the real progress window,
// which the long work shows.
class WindowHost final : public ReportsHost
{
public:
    void selectPage(int) override {}
    void processPendingEvents() override {}
    void setWaitCaption(const QString &) override {}
    void setRemoveFilterItemsEnabled(bool) override {}
    void levelGridColoured(GridModel &) override {}
    void levelGridBuilt(GridModel &) override {}
    frmProgress window;
};

double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// The whole load with no long work around it (no turns, no progress window), and with
// the real progress window shown (with the turns of the event loop that the window's
// commands take), in turn, nine times each.
void progressCost(const QString &path, int lines)
{
    std::vector<double> bare, shown;
    // As in the program, one progress window and one record of long work serve every
    // load, the window shown when the work has run long enough and hidden after it.
    WindowHost windowHost;
    WorkState state(windowHost.window);
    for (int run = 0; run < 9; ++run) {
        {
            BenchHost host;
            GridModel grid, totals;
            setupLedgerGrid(grid);
            setupTotalsGrid(totals);
            QElapsedTimer timer;
            timer.start();
            loadLedger(path, grid, totals, {}, host);
            bare.push_back(bench::msSince(timer));
        }
        {
            GridModel grid, totals;
            setupLedgerGrid(grid);
            setupTotalsGrid(totals);
            bench::ProgressWatch watch(windowHost.window.bar());
            QElapsedTimer timer;
            timer.start();
            {
                const LongWork work(state, QStringLiteral("loading the ledger"));
                const LedgerLoadResult r = loadLedger(path, grid, totals, {}, windowHost);
                if (!r.loaded || grid.Rows() != lines + 4) {
                    std::fprintf(stderr, "ledger load failed\n");
                    std::exit(1);
                }
            }
            shown.push_back(bench::msSince(timer));
            if (run == 0)
                std::printf("   progress window %s\n", watch.summary().constData());
        }
    }
    const double a = median(bare), b = median(shown);
    bench::report("ledger load, no progress window (median of 9)", a, "ms");
    bench::report("ledger load, progress window shown (median of 9)", b, "ms");
    std::printf("ledger load, progress window shown / none: %.3f x\n", b / a);
}

// The whole load of a ledger of the given number of lines, its memory and its steps;
// in full also a drill load and the cost of the progress window.
// The generated ledger with the line's number after each Description, so that no two
// lines have the same one.
QByteArray withDistinctDescriptions(const QByteArray &ledger)
{
    QByteArray out;
    out.reserve(ledger.size() + ledger.size() / 4);
    qsizetype start = 0;
    for (int line = 0; start < ledger.size(); ++line) {
        qsizetype end = ledger.indexOf('\n', start);
        end = end < 0 ? ledger.size() : end + 1;
        QByteArray text = ledger.mid(start, end - start);
        if (line >= 4) {
            qsizetype comma = -1;
            for (int field = 0; field < 5; ++field)
                comma = text.indexOf(',', comma + 1);
            text.insert(comma, " #" + QByteArray::number(line));
        }
        out += text;
        start = end;
    }
    return out;
}

void ledger(int lines, bool full, bool distinctDescriptions)
{
    const QByteArray bytes = distinctDescriptions
                                 ? withDistinctDescriptions(bench::makeLedger(lines))
                                 : bench::makeLedger(lines);
    const QString path = bench::writeTempFile(QStringLiteral("ledger.csv"), bytes);
    const double fileMb = double(bytes.size()) / 1e6;
    std::printf("-- ledger of %d lines%s, file %.1f MB\n", lines,
                distinctDescriptions ? " (a distinct Description on every line)" : "", fileMb);
    bench::reportReadBaseline(path);

    WindowHost host;
    GridModel grid, totals;
    setupLedgerGrid(grid);
    setupTotalsGrid(totals);
    const std::int64_t before = bench::residentBytes();
    bench::resetPeak();
    QElapsedTimer timer;
    timer.start();
    LedgerLoadResult r;
    {
        WorkState state(host.window);
        const LongWork work(state, QStringLiteral("loading the ledger"));
        r = loadLedger(path, grid, totals, {}, host);
    }
    const double ms = bench::msSince(timer);
    const double addedMb = double(bench::peakResidentBytes() - before) / 1e6;
    const double keptMb = double(bench::residentBytes() - before) / 1e6;
    if (!r.loaded || grid.Rows() != lines + 4) {
        std::fprintf(stderr, "ledger load failed\n");
        std::exit(1);
    }
    bench::report("ledger load, whole file to totals", ms, "ms");
    bench::report("ledger load, memory added (peak)", addedMb, "MB");
    bench::report("ledger load, memory added / file size", addedMb / fileMb, "x");
    bench::report("ledger load, memory kept after it", keptMb, "MB");
    const GridModel::StorageBytes use = grid.storageBytes();
    std::printf("   the grid holds: texts %.1f MB (garbage %.1f MB), row offsets %.1f MB, "
                "row flags and heights %.1f MB, looks %.1f MB, values of numeric columns %.1f MB, "
                "columns kept as dictionaries %.1f MB\n",
                double(use.texts) / 1e6, double(use.garbage) / 1e6, double(use.rowOffsets) / 1e6,
                double(use.rowInfo) / 1e6, double(use.looks) / 1e6, double(use.numbers) / 1e6,
                double(use.dictionaries) / 1e6);
    std::printf("   lines %d, totals %s / %s\n", grid.Rows() - 4,
                qPrintable(totals.TextMatrix(1, 1)), qPrintable(totals.TextMatrix(1, 2)));

    // The same work step by step, to show where the time and the memory go: after each
    // step, the resident size and the peak so far, both less the size before the steps.
    {
        const std::int64_t base = bench::residentBytes();
        bench::resetPeak();
        auto memory = [base] {
            std::printf("    resident +%.1f MB, peak +%.1f MB\n",
                        double(bench::residentBytes() - base) / 1e6,
                        double(bench::peakResidentBytes() - base) / 1e6);
        };
        GridModel g, t;
        setupLedgerGrid(g);
        setupTotalsGrid(t);
        g.setCellChangedHandler(nullptr);
        QElapsedTimer step;
        step.start();
        LedgerCopyFile copyFile(r.tempFilePath);
        // The whole ledger is read into its table while its copy is written.
        std::optional<text::TableStream> stream(std::in_place, QFileInfo(path).size());
        const PrefilterResult copy =
            prefilterLedger(path, copyFile, LedgerLineFilter(QString(), QString()), &*stream);
        bench::report("  step: pre-filter to the temporary copy, the table read meanwhile",
                      bench::msSince(step), "ms");
        memory();
        step.restart();
        {
            text::LoadedTable table;
            stream->finish(table);
            stream.reset();
            g.installTable(table);
        }
        bench::report("  step: the table's last block, into the grid", bench::msSince(step), "ms");
        memory();
        step.restart();
        copyFile.putInPlace();
        bench::report("  step: the copy moved to its name", bench::msSince(step), "ms");
        step.restart();
        applyLedgerCellRules(g);
        bench::report("  step: trimming and red negatives", bench::msSince(step), "ms");
        memory();
        step.restart();
        g.setCols(int(copy.titleLine.count(',')));
        g.setFitMode(FitMode::Widths);
        g.FitToContents(0, g.Cols() - 1);
        bench::report("  step: fitting the column widths", bench::msSince(step), "ms");
        memory();
        step.restart();
        LedgerLoadResult formats;
        applyLedgerColumnFormats(g, t, formats);
        g.setRows(g.Rows() - 1);
        QElapsedTimer part;
        part.start();
        g.readNumbers();
        const double numbersMs = bench::msSince(part);
        part.restart();
        computeLedgerTotals(g, t, formats.totalColumns);
        const double totalsMs = bench::msSince(part);
        bench::report("  step: column formats and totals", bench::msSince(step), "ms");
        bench::report("    of which the numeric columns' values read", numbersMs, "ms");
        bench::report("    of which the totals", totalsMs, "ms");
        memory();
    }
    if (!full)
        return;

    LedgerLoadInput drill;
    drill.drillCodes = QStringLiteral("|4000|4010|4020|");
    drill.ledgerPeriodFilter = QStringLiteral("10");
    timer.restart();
    LedgerLoadResult d;
    {
        WorkState state(host.window);
        const LongWork work(state, QStringLiteral("loading the ledger"));
        d = loadLedger(path, grid, totals, drill, host);
    }
    bench::report("ledger drill load (3 codes, one column)", bench::msSince(timer), "ms");
    std::printf("   lines kept %d\n", d.linesKept - 4);

    progressCost(path, lines);
}

void report(int rows, int groups)
{
    const QByteArray bytes = bench::makeReport(rows, groups);
    const QString path = bench::writeTempFile(QStringLiteral("report.csv"), bytes);
    std::printf("-- report of %d rows in %d groups, file %.2f MB\n", rows, groups,
                double(bytes.size()) / 1e6);
    BenchHost host;
    GridModel reportGrid, l1, l12, l2;
    setupReportGrid(reportGrid);
    setupLevelGrid(l1, 1);
    setupLevelGrid(l12, 0);
    setupLevelGrid(l2, 2);
    LevelState state;
    QElapsedTimer timer;
    timer.start();
    const bool ok = loadReport(path, ReportGrids{reportGrid, l1, l12, l2}, state, host);
    const double loadMs = bench::msSince(timer);
    state.groupNumber = 1;
    state.groupTitle = QStringLiteral("Group 1");
    QElapsedTimer level2;
    level2.start();
    buildLevel2(reportGrid, l2, state, host);
    const double level2Ms = bench::msSince(level2);
    if (!ok || state.reportFormatError || l12.Rows() != reportGrid.Rows() - 3 + 4) {
        std::fprintf(stderr, "report load failed\n");
        std::exit(1);
    }
    bench::report("report load + Level 1 + Level 1/2", loadMs, "ms");
    bench::report("Level 2 build (one group)", level2Ms, "ms");
    bench::report("report load + Level 1 + Level 1/2 + Level 2", loadMs + level2Ms, "ms");
    std::printf("   Level 1 rows %d, Level 1/2 rows %d, Level 2 rows %d\n", l1.Rows() - 4,
                l12.Rows() - 4, l2.Rows() - 4);
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::printMachine();
    // The ledgers' line counts; the first is measured in full, the others only in the
    // whole load and its steps.
    // "distinct" before the counts: every line's Description differs.
    std::vector<int> counts;
    bool distinct = false;
    for (int i = 1; i < argc; ++i) {
        if (QByteArrayView(argv[i]) == "distinct")
            distinct = true;
        else
            counts.push_back(std::atoi(argv[i]));
    }
    if (counts.empty())
        counts = {1000000, 5000000, 10000000};
    for (std::size_t i = 0; i < counts.size(); ++i)
        ledger(counts[i], i == 0 && !distinct, distinct);
    report(10000, 30);
    return 0;
}
