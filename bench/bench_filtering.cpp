// Sorting and filtering a 1,000,000-line ledger: a quick filter with its totals and
// caption, a numeric sort, and the replay of a stack of five entries.
#include "benchsupport.h"
#include "filtering/commands.h"
#include "filtering/filterengine.h"
#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#if __has_include("reports/totals.h")
#include "reports/totals.h"
#define TABULO_BENCH_REPORTS_TOTALS 1
#endif

#include <cstdio>
#include <cstdlib>

using namespace tabulo;
using namespace tabulo::filtering;

namespace {

// The ledger's totals over the visible lines: the count and the sums of columns 6 and 7.
struct Totals
{
    int count = 0;
    double amount = 0;
    double vat = 0;
};

// Reads the cells a block of rows at a time, so that the reads of texts that earlier
// sorts scattered overlap.
[[maybe_unused]] Totals computeTotals(const GridModel &grid)
{
    constexpr int kBlock = 64;
    QByteArrayView amounts[kBlock];
    QByteArrayView vats[kBlock];
    Totals t;
    const int rows = grid.Rows();
    for (int r = 4; r < rows;) {
        int count = 0;
        for (; r < rows && count < kBlock; ++r) {
            if (grid.RowHidden(r))
                continue;
            amounts[count] = grid.textUtf8(r, 6);
            vats[count++] = grid.textUtf8(r, 7);
        }
        t.count += count;
        for (int i = 0; i < count; ++i) {
            if (const auto v = text::readNumber(amounts[i]))
                t.amount += *v;
            if (const auto v = text::readNumber(vats[i]))
                t.vat += *v;
        }
    }
    return t;
}

void setEntry(FilterStack &stack, char sortCode, int col, const QString &v1, const QString &v2,
              const QString &comparison)
{
    stack.currentFilter = {QLatin1Char(sortCode), std::int16_t(col), v1, v2, comparison, {}};
    stack.pushFilter();
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;

    GridModel grid;
    {
        const QByteArray bytes = bench::makeLedger(lines);
        QElapsedTimer timer;
        timer.start();
        grid.loadDelimitedBytes(bytes);
        bench::report("ledger load (grid only)", bench::msSince(timer), "ms");
    }
    grid.setCols(8);
    grid.setRows(grid.Rows() - 1);
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    grid.setColDataType(2, text::DataType::Date);
    grid.setColumnFormat(2, QStringLiteral("dd/mm/yyyy"));
    grid.setColDataType(3, text::DataType::Text);
    grid.setColDataType(4, text::DataType::Text);
    for (int c = 5; c <= 7; ++c)
        grid.setColDataType(c, text::DataType::Numeric);
    grid.setColHidden(0, true);
    grid.setColHidden(1, true);
    grid.setRowHidden(2, true);
    {
        // What the ledger load does last: the numeric columns' values read once.
        QElapsedTimer timer;
        timer.start();
        grid.readNumbers();
        bench::report("values of the three numeric columns read", bench::msSince(timer), "ms");
        double bytes = 0;
        for (int c = 5; c <= 7; ++c)
            bytes += grid.numbers(c)->narrow() ? 4 : 8;
        bench::report("  kept bytes per numeric cell", bytes / 3, "bytes");
    }

    FilterStack stack;
    stack.resetFilterStack();
    QString filterCaption = kFilterCaptionLabel;
    QString sortCaption = kSortCaptionLabel;
    FilterContext context(grid, stack, filterCaption, sortCaption);
    Totals totals;
    double totalsMs = 0;
#ifdef TABULO_BENCH_REPORTS_TOTALS
    // The ledger's own totals computation, into a totals grid as the load sets it up.
    GridModel totalsGrid;
    totalsGrid.setRows(2);
    totalsGrid.setCols(3);
    totalsGrid.setFixedRowCount(1);
    std::printf("totals by reports::computeLedgerTotals\n");
    context.host.computeLedgerTotals = [&] {
        QElapsedTimer t;
        t.start();
        reports::computeLedgerTotals(grid, totalsGrid, QStringLiteral("6|7"));
        totalsMs = bench::msSince(t);
        totals.count = totalsGrid.TextMatrix(1, 0).toInt();
        totals.amount = totalsGrid.TextMatrix(1, 1).toDouble();
    };
#else
    std::printf("totals computed by the benchmark\n");
    context.host.computeLedgerTotals = [&] {
        QElapsedTimer t;
        t.start();
        totals = computeTotals(grid);
        totalsMs = bench::msSince(t);
    };
#endif
    const auto rightClick = [&](int row, int col) {
        context.menuRow = context.ledgerMenuRow = row;
        context.menuCol = context.ledgerMenuCol = col;
    };

    QElapsedTimer timer;

    // Quick filter: "Filter on this field" on a description (Equal on a text column).
    rightClick(5, 4);
    timer.start();
    filterField_Click(context);
    bench::report("quick filter Equal on a text column, with totals and caption",
                  bench::msSince(timer), "ms");
    std::printf("  kept %d of %d lines, amount total %.2f; totals took %.1f ms\n", totals.count,
                lines, totals.amount, totalsMs);

    // Quick filter on a numeric cell, compared by value.
    rightClick(5, 6);
    timer.start();
    filterField_Click(context);
    bench::report("second quick filter Equal on a numeric column", bench::msSince(timer), "ms");
    std::printf("  kept %d lines\n", totals.count);

    // Remove All Filters: every row shown again and sorted on the date.
    timer.start();
    removeAllfilter_Click(context);
    bench::report("remove all filters (show all, sort on the date column)", bench::msSince(timer),
                  "ms");

    rightClick(4, 6);
    timer.start();
    sortdesc_Click(context);
    bench::report("sort descending on a numeric column", bench::msSince(timer), "ms");
    std::printf("  totals took %.1f ms\n", totalsMs);
    grid.SelectRange(4, 2, grid.Rows() - 1, 7);
    timer.start();
    grid.SortSelection(SortSetting::UseColumnSettings);
    std::printf("  the grid's sort of the rows alone: %.1f ms\n", bench::msSince(timer));

    // A stack of five entries: the base entry, a numeric sort, and three filters.
    stack.truncateToBase();
    setEntry(stack, 'D', 6, QString(), QString(), QString());
    setEntry(stack, ' ', 4, QStringLiteral("diesel*"), QString(), Comparison::NotEqual);
    setEntry(stack, ' ', 6, QStringLiteral("0"), QString(), Comparison::GreaterThan);
    setEntry(stack, ' ', 2, QStringLiteral("01/01/2022"), QStringLiteral("31/12/2023"),
             Comparison::Between);
    timer.start();
    applyFilterSort(context);
    bench::report("replay of a stack of five entries", bench::msSince(timer), "ms");
    std::printf("  kept %d lines, totals took %.1f ms; %s\n", totals.count, totalsMs,
                qPrintable(grid.TextMatrix(2, 2)));

    timer.start();
    filterBackClick(context); // what Back does on the ledger
    bench::report("back (replay of four entries)", bench::msSince(timer), "ms");
    return 0;
}
