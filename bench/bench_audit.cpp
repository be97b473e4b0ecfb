// Where a view comes from, measured: the tie-out's cost on a drill that brings in
// 1,000,000 ledger lines (every marked column added up, every relation of them tried),
// against the drill's own load and totals, and the replay of a five-entry filter stack
// with the steps panel shown (every marked column tallied), against the same replay
// without the steps being counted.
#include "audit/source.h"
#include "benchsupport.h"
#include "filtering/commands.h"
#include "filtering/filterengine.h"
#include "grid/gridmodel.h"
#include "reports/gridsetup.h"
#include "reports/ledgerload.h"
#include "reports/reportshost.h"
#include "reports/totals.h"
#include "shell/sourceviews.h"
#include "text/values.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

using namespace tabulo;

namespace {

// Times the audit work beside the work it accompanies, in two measurements that main runs one
// after the other. The first generates a ledger with its exact sums, builds a report from those
// sums, then loads the ledger and ties it back to the report, timing the two parts separately. The
// second replays one filter stack repeatedly, switching the counting of steps on and off through a
// shared filter context. Data generation and load checks stay outside the timers, and a failed
// load ends the process with code 1.
constexpr std::array<int, 3> kCodes = {4000, 4010, 4020};

// Writes hundredths as a decimal amount. The sign is taken off first because integer division
// truncates towards zero: -5 / 100 is 0, which would lose the minus. Here -5 becomes 0 and 05,
// then -0.05.
QByteArray cents(std::int64_t amount)
{
    const std::int64_t magnitude = amount < 0 ? -amount : amount;
    return (amount < 0 ? "-" : "") + QByteArray::number(qint64(magnitude / 100)) + '.' +
           QByteArray::number(qint64(magnitude % 100)).rightJustified(2, '0');
}

// A ledger whose every line belongs to report column 10 of one of three codes, and the
// exact sum of each code's amounts.
QByteArray drillLedger(int lines, std::array<std::int64_t, 3> &sums)
{
    std::mt19937 rng(7);
    QByteArray out;
    // 64 bytes is the longest line while the reference has seven digits, as with a net of 15999.99
    // and VAT of 3199.99, so appending does not reallocate.
    out.reserve(qsizetype(lines) * 64 + 512);
    out += "Sales ledger,,,,,,,,\r\nNLDETAIL\r\n";
    out += "code,cols,\"D|dd/mm/yyyy|||\",\"$||||\",\"$||3000||\",\"#|#,##0|||\","
           "\"#|#,##0.00|||T\",\"#|#,##0.00|||T\"\r\n";
    out += "Code,Columns,Date,Reference,Description,Quantity,Net,VAT\r\n";
    sums = {};
    char line[160];
    for (int i = 0; i < lines; ++i) {
        const std::size_t k = rng() % kCodes.size();
        // Gives -4000.00 to 15999.99 in hundredths. The cast comes before the subtraction because
        // the generator's result is unsigned and would wrap instead of going negative.
        const std::int64_t amount = std::int64_t(rng() % 2000000) - 400000;
        sums[k] += amount;
        // The code and amount are drawn before this call, since C++ leaves the order of the two
        // draws among its arguments open. The sums therefore do not depend on that order.
        const int n =
            std::snprintf(line, sizeof line, "%d,|10|16|,%02d/01/2026,INV%07d,Line %d,%d,%s,%s\r\n",
                          kCodes[k], 1 + int(rng() % 28), i, i % 97, int(rng() % 50),
                          cents(amount).constData(), cents(amount / 5).constData());
        out.append(line, n);
    }
    return out;
}

// The report the drill starts from: the three codes in group 1, their column-10 figures
// the sums of their lines.
void fillReport(GridModel &report, const std::array<std::int64_t, 3> &sums)
{
    // Three heading rows come first. The figure is the eleventh field of each row, which is column
    // 10 counted from zero, the column the drill asks for.
    QByteArray csv = "Sales report,,,,,,,,,,\r\nledgers\\,,,,,,,,$|||,$|||,\"#|#,##0.00||\"\r\n"
                     ",,,,,,,,Account,Description,Jan 2026\r\n";
    std::int64_t total = 0;
    for (std::size_t k = 0; k < kCodes.size(); ++k) {
        csv += "1,2,Code,Y," + QByteArray::number(kCodes[k]) + ",ledger.csv,,," +
               QByteArray::number(kCodes[k]) + ",Code " + QByteArray::number(kCodes[k]) + "," +
               cents(sums[k]) + "\r\n";
        total += sums[k];
    }
    csv += "1,1,Group,Y,1,,,,,Sales," + cents(total) + "\r\n";
    report.loadDelimitedBytes(csv);
    // The text ends with a line break, which leaves an empty row after the group's total; it is
    // dropped here.
    report.setRows(report.Rows() - 1);
}

// Sorts its own copy, so the caller's list keeps its run order. Five times give the third
// smallest; the list must not be empty.
double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Each of the five runs loads into the same two grids and then ties out with a new source, so both
// medians cover the same data.
void tieOutOnADrill(int lines)
{
    std::array<std::int64_t, 3> sums{};
    const QByteArray bytes = drillLedger(lines, sums);
    const QString path = bench::writeTempFile(QStringLiteral("ledger.csv"), bytes);
    GridModel report;
    fillReport(report, sums);
    std::printf("-- a drill on three codes bringing in %d lines (file %.1f MB)\n", lines,
                double(bytes.size()) / 1e6);

    reports::NullReportsHost host;
    GridModel grid, totals;
    reports::setupLedgerGrid(grid);
    reports::setupTotalsGrid(totals);
    reports::LedgerLoadInput input;
    // The codes are enclosed in bars, like the column list |10|16| on each ledger line. All three
    // are named, so the whole file is expected to come in.
    input.drillCodes = QStringLiteral("|4000|4010|4020|");
    input.ledgerPeriodFilter = QStringLiteral("10");

    std::vector<double> drillMs, tieMs;
    QString words;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const reports::LedgerLoadResult loaded =
            reports::loadLedger(path, grid, totals, input, host);
        // A drill computes the totals once more after its load.
        reports::computeLedgerTotals(grid, totals, loaded.totalColumns);
        drillMs.push_back(bench::msSince(timer));
        // The 4 is the ledger's heading rows. A load that brought in fewer lines would make the
        // timings meaningless, so the run stops.
        if (!loaded.loaded || grid.Rows() != lines + 4) {
            std::fprintf(stderr, "the drill's load failed\n");
            std::exit(1);
        }

        timer.restart();
        audit::LedgerSource source;
        source.drillStarting(audit::drillOrigin(report, QStringLiteral("1"), input.drillCodes,
                                                input.ledgerPeriodFilter));
        source.ledgerLoaded(grid, loaded.totalColumns, path, input.drillCodes, loaded.reportType);
        tieMs.push_back(bench::msSince(timer));
        // Fetched after the time is taken, so it adds nothing to the figure; the last run's words
        // are the ones printed.
        words = source.tieOutLine();
    }
    const double drill = median(drillMs);
    const double tie = median(tieMs);
    bench::report("drill load with its totals (median of 5)", drill, "ms");
    bench::report("tie-out: trail, exact sums of the marked columns, relations, base step "
                  "(median of 5)",
                  tie, "ms");
    bench::report("tie-out added to the drill", 100.0 * tie / drill, "%");
    QElapsedTimer sumTimer;
    sumTimer.start();
    // Net and VAT, counted from zero. This is a single pass, not a median, and the totals' pass
    // below takes the same two columns for comparison.
    const std::vector<int> marked{6, 7};
    const std::vector<filtering::AmountTally> columnSums = filtering::tallyAllRows(grid, marked);
    std::printf("   of which the exact sums of Net and VAT: %.1f ms (%zu columns)\n",
                bench::msSince(sumTimer), columnSums.size());
    sumTimer.restart();
    reports::computeLedgerTotals(grid, totals, QStringLiteral("6|7"));
    std::printf("   (the totals' own pass over Net and VAT: %.1f ms)\n", bench::msSince(sumTimer));
    std::printf("   %s\n", qPrintable(words));
}

void setEntry(filtering::FilterStack &stack, char sortCode, int col, const QString &v1,
              const QString &v2, const QString &comparison)
{
    // Braces refuse a narrowing conversion, hence the explicit cast of the column to 16 bits.
    stack.currentFilter = {QLatin1Char(sortCode), std::int16_t(col), v1, v2, comparison, {}};
    stack.pushFilter();
}

void replayWithThePanel(int lines)
{
    std::printf("-- a replay of five entries over %d lines\n", lines);
    GridModel grid, totals;
    reports::setupLedgerGrid(grid);
    reports::setupTotalsGrid(totals);
    reports::NullReportsHost host;
    const QString path =
        bench::writeTempFile(QStringLiteral("replay.csv"), bench::makeLedger(lines));
    const reports::LedgerLoadResult loaded = reports::loadLedger(path, grid, totals, {}, host);
    if (!loaded.loaded) {
        std::fprintf(stderr, "the ledger load failed\n");
        std::exit(1);
    }

    // The reset supplies the base entry, so the four setEntry calls below bring the stack to five.
    filtering::FilterStack stack;
    stack.resetFilterStack();
    audit::LedgerSource source;
    source.ledgerLoaded(grid, loaded.totalColumns, path, QString(), loaded.reportType);
    FilterStepsPanel panel;
    panel.resize(260, 600);
    panel.show();
    panel.showSteps(source);
    // Lets the panel's first painting finish here, so that it is not charged to the first timed
    // replay.
    QApplication::processEvents();

    QString filterCaption = kFilterCaptionLabel;
    QString sortCaption = kSortCaptionLabel;
    filtering::FilterContext context(grid, stack, filterCaption, sortCaption);
    // Set for both kinds of replay, so recomputing the totals does not account for the difference
    // between them.
    context.host.computeLedgerTotals = [&] {
        reports::computeLedgerTotals(grid, totals, loaded.totalColumns);
    };
    // Sets both the columns and the hook on each call, so nothing from a counted replay carries
    // over into a plain one.
    const auto counting = [&](bool on) {
        context.tallyColumns = on ? source.tallyColumns(grid) : std::vector<int>();
        context.host.stepApplied = nullptr;
        if (on)
            context.host.stepApplied = [&](const filtering::StepReport &report) {
                // The source must take in the step before the panel is refreshed from it, or the
                // panel would lag one step behind.
                source.stepApplied(report);
                panel.showSteps(source);
            };
    };
    // The base entry, a numeric sort, and three filters.
    setEntry(stack, 'D', 6, QString(), QString(), QString());
    setEntry(stack, ' ', 4, QStringLiteral("diesel*"), QString(), filtering::Comparison::NotEqual);
    setEntry(stack, ' ', 6, QStringLiteral("0"), QString(), filtering::Comparison::GreaterThan);
    setEntry(stack, ' ', 2, QStringLiteral("01/01/2022"), QStringLiteral("31/12/2023"),
             filtering::Comparison::Between);

    std::vector<double> plain, shown;
    for (int run = 0; run < 5; ++run) {
        // Plain and counted replays alternate within a run, so a gradual change in the machine's
        // speed touches both medians alike.
        for (const bool on : {false, true}) {
            counting(on);
            QElapsedTimer timer;
            timer.start();
            filtering::applyFilterSort(context);
            QApplication::processEvents(); // the panel painted
            (on ? shown : plain).push_back(bench::msSince(timer));
        }
    }
    bench::report("replay of five entries, steps not counted (median of 5)", median(plain), "ms");
    bench::report("replay of five entries, steps counted and the panel shown (median of 5)",
                  median(shown), "ms");
    // The last replay timed was a counted one, so the source still describes the full stack.
    for (const audit::FilterStep &step : source.steps().steps()) {
        std::printf("   %d. %s: %s\n", step.index, qPrintable(step.words),
                    qPrintable(audit::LedgerSource::countsText(step)));
        for (std::size_t k = 0; k < source.columns().size(); ++k)
            std::printf("      %s\n", qPrintable(source.amountsText(step, k)));
    }
    std::printf("   %s\n", qPrintable(source.reconciliationLine()));

    // A click on the base step: Back until only the base entry is left.
    counting(true);
    QElapsedTimer timer;
    timer.start();
    // Five entries down to one take 4 presses. Each press replays what is left, so the time covers
    // stacks of 4, 3, 2 and 1 entries.
    const int presses = audit::backPressesTo(1, stack.entryCount());
    for (int i = 0; i < presses; ++i)
        filtering::filterBackClick(context); // Back on the ledger page
    // The panel is refreshed during the Backs, but pending paint events are handled once, here,
    // inside the measured time.
    QApplication::processEvents();
    bench::report("back to the base step from the panel (four Backs)", bench::msSince(timer), "ms");
}

} // namespace

int main(int argc, char **argv)
{
    // Must precede the application object, because Qt chooses its platform plugin when that is
    // constructed.
    bench::useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    tieOutOnADrill(lines);
    replayWithThePanel(lines);
    return 0;
}
