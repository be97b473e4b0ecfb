// Summaries of a generated ledger with a supplier column of 100,000 distinct names:
// by the supplier and by month, with the memory a summary adds, and a drill back from a
// group beside the quick filter that keeps the same lines. The line count is the first
// argument (1,000,000 when none is given).
#include "analysis/summary.h"
#include "analysis/summarydrill.h"
#include "benchsupport.h"
#include "filtering/commands.h"
#include "filtering/filterengine.h"
#include "grid/gridmodel.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace tabulo;

namespace {

constexpr int kDistinctSuppliers = 100000;
constexpr int kSupplier = 3;
constexpr int kDate = 2;
constexpr int kNet = 4;
constexpr int kVat = 5;

// Code, Columns, Date, Supplier, Net, VAT; a supplier written in one of three cases.
QByteArray makeLedger(int lines)
{
    std::mt19937 rng(7);
    QByteArray out;
    out.reserve(qsizetype(lines) * 56 + 256);
    out += "Purchase ledger,,,,,\r\nNLDETAIL,,,,,\r\n,,,,,\r\n";
    out += "Code,Columns,Date,Supplier,Net,VAT\r\n";
    static const char *cases[] = {"Supplier", "SUPPLIER", "supplier"};
    char line[160];
    for (int i = 0; i < lines; ++i) {
        const int supplier = int(rng() % kDistinctSuppliers);
        const int cents = int(rng() % 2000000) - 400000;
        const int n = std::snprintf(
            line, sizeof line, "4000,|10|,%02d/%02d/%04d,%s %06d,%s%d.%02d,%d.%02d\r\n",
            1 + int(rng() % 28), 1 + int(rng() % 12), 2020 + int(rng() % 6), cases[rng() % 3],
            supplier, cents < 0 ? "-" : "", std::abs(cents) / 100, std::abs(cents) % 100,
            std::abs(cents) / 500, std::abs(cents) % 100);
        out.append(line, n);
    }
    return out;
}

analysis::SummaryRequest requestBy(int column, analysis::Period period = analysis::Period::Month)
{
    analysis::SummaryRequest request;
    request.column = column;
    request.period = period;
    request.totalColumns = {kNet, kVat};
    return request;
}

// The best of three runs, in ms; the last summary is kept in out.
double timeSummary(const GridModel &grid, const analysis::SummaryRequest &request,
                   analysis::Summary &out)
{
    double best = 1e300;
    for (int run = 0; run < 3; ++run) {
        // The summary alone: the release of the one before is not timed.
        QElapsedTimer timer;
        timer.start();
        analysis::Summary summary = analysis::summarise(grid, request);
        best = std::min(best, bench::msSince(timer));
        out = std::move(summary);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::printMachine();

    GridModel grid;
    grid.loadDelimitedBytes(makeLedger(lines));
    grid.setRows(grid.Rows() - 1);
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    grid.setColDataType(kDate, text::DataType::Date);
    grid.setColDataType(kSupplier, text::DataType::Text);
    grid.setColDataType(kNet, text::DataType::Numeric);
    grid.setColDataType(kVat, text::DataType::Numeric);
    grid.setRowHidden(2, true);
    grid.readNumbers();
    std::printf("%d lines, %d distinct suppliers (each in up to three cases)\n", lines,
                kDistinctSuppliers);

    analysis::Summary bySupplier;
    const std::int64_t before = bench::residentBytes();
    bench::resetPeak();
    const double supplierMs = timeSummary(grid, requestBy(kSupplier), bySupplier);
    const std::int64_t peak = bench::peakResidentBytes() - before;
    const std::int64_t kept = bench::residentBytes() - before;
    bench::report("summary by supplier", supplierMs, "ms");
    std::printf("  %zu groups; cast: %s\n", bySupplier.groups.size(),
                qPrintable(analysis::castLine(bySupplier,
                                              analysis::shownTotals(grid, bySupplier.totalColumns))
                               .text));
    bench::report("  memory at its peak while summarising, per line", double(peak) / double(lines),
                  "bytes");
    bench::report("  memory the summary keeps, per group",
                  double(kept) / double(bySupplier.groups.size()), "bytes");

    analysis::Summary byMonth;
    bench::report("summary by month", timeSummary(grid, requestBy(kDate), byMonth), "ms");
    std::printf("  %zu groups\n", byMonth.groups.size());

    // A drill from the largest supplier group beside the quick filter on the same text.
    filtering::FilterStack stack;
    stack.resetFilterStack();
    QString filterCaption = kFilterCaptionLabel;
    QString sortCaption = kSortCaptionLabel;
    filtering::FilterContext context(grid, stack, filterCaption, sortCaption);
    filtering::applyFilterSort(context);
    const auto timeSteps = [&](const std::vector<filtering::FilterEntry> &entries) {
        QElapsedTimer timer;
        timer.start();
        for (const filtering::FilterEntry &entry : entries) {
            stack.currentFilter = entry;
            stack.pushFilter();
            filtering::applyFilterSort(context, stack.entryCount());
        }
        const double ms = bench::msSince(timer);
        stack.popFilter();
        filtering::applyFilterSort(context);
        return ms;
    };
    const std::vector<filtering::FilterEntry> drill = analysis::drillEntries(grid, bySupplier, {0});
    filtering::FilterEntry quick = drill.front();
    quick.comparison = filtering::Comparison::Equal;
    quick.value1 = bySupplier.groups[0].label;
    bench::report("quick filter Equal on the largest group's supplier", timeSteps({quick}), "ms");
    bench::report("drill from that group (one step)", timeSteps(drill), "ms");
    bench::report("drill from three groups (one Is One Of step)",
                  timeSteps(analysis::drillEntries(grid, bySupplier, {0, 1, 2})), "ms");
    return 0;
}
