// Reading numbers and dates from the stored texts of a 1,000,000-line ledger, as the
// sort keys, filters and totals do, and formatting them as the grid draws them.
#include "benchsupport.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QApplication>
#include <QElapsedTimer>

using namespace tabulo;

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});
    constexpr int kLines = 1'000'000;
    GridModel grid;
    grid.loadDelimitedBytes(bench::makeLedger(kLines));
    const int first = 4;
    const int last = grid.Rows() - 1;

    double sum = 0;
    int count = 0;
    QElapsedTimer timer;
    // A first pass brings the cells into memory, as the load has just done in use.
    for (int r = first; r < last; ++r)
        count += !grid.textUtf8(r, 6).isEmpty();
    count = 0;
    timer.start();
    for (int r = first; r < last; ++r)
        if (const auto v = text::readNumber(grid.textUtf8(r, 6))) {
            sum += *v;
            ++count;
        }
    bench::report("readNumber_1M_cells_ms", bench::msSince(timer), "ms");

    timer.restart();
    double lead = 0;
    for (int r = first; r < last; ++r)
        lead += text::leadingNumber(grid.textUtf8(r, 5));
    bench::report("leadingNumber_1M_cells_ms", bench::msSince(timer), "ms");

    timer.restart();
    int dates = 0;
    for (int r = first; r < last; ++r)
        dates += text::readDate(grid.textUtf8(r, 2)).has_value();
    bench::report("readDate_1M_cells_ms", bench::msSince(timer), "ms");

    timer.restart();
    qsizetype chars = 0;
    for (int r = first; r < first + 100'000; ++r)
        chars +=
            text::displayText(grid.TextMatrix(r, 6), text::DataType::Numeric, u"#,##0.00").size();
    bench::report("displayText_100k_cells_ms", bench::msSince(timer), "ms");

    std::printf("checks: %d numbers, sum %.2f, %.0f, %d dates, %lld chars\n", count, sum, lead,
                dates, (long long)chars);
    return 0;
}
