// Find in a ledger of 1,000,000 lines (or each count given, in turn): the one matching
// cell is in the last row, so every cell is visited once; then the same searches after a
// numeric sort, which scatters the rows' texts in memory.
#include "benchsupport.h"
#include "core/messages.h"
#include "find/findingrid.h"
#include "grid/gridmodel.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace tabulo;

namespace {

class QuietMessages final : public MessageSeam
{
public:
    MsgResult show(const MessageBoxRequest &request) override
    {
        ++shown;
        return request.defaultButton;
    }
    int shown = 0;
};

double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void findAt(int lines)
{
    GridModel grid;
    {
        const QByteArray bytes = bench::makeLedger(lines);
        bench::reportReadBaseline(bench::writeTempFile(QStringLiteral("ledger.csv"), bytes));
        grid.loadDelimitedBytes(bytes);
    }
    grid.setRows(grid.Rows() - 1);
    grid.setFixedRowCount(4);
    grid.setFixedColCount(2);
    const int last = grid.Rows() - 1;
    grid.setTextMatrix(last, 4, QStringLiteral("Fuel Duty REBATE-77X1 claim"));
    std::printf("-- grid: %d rows x %d columns\n", grid.Rows(), grid.Cols());

    auto timeSearch = [&](const QString &text, int expected) {
        std::vector<double> runs;
        for (int i = 0; i < 5; ++i) {
            find::FindState state;
            QElapsedTimer timer;
            timer.start();
            const int row = find::findInGrid(text, grid, true, state);
            runs.push_back(bench::msSince(timer));
            if (row != expected) {
                std::fprintf(stderr, "unexpected result %d for %s\n", row, qPrintable(text));
                std::exit(1);
            }
        }
        return medianOf(runs);
    };

    const double ascii = timeSearch(QStringLiteral("rebate-77x1"), last);
    bench::report("find_last_row_ascii_ms", ascii, "ms");
    const double none = timeSearch(QStringLiteral("no such text"), -1);
    bench::report("find_no_match_ms", none, "ms");
    // A non-ASCII search text only upper-cases cells that hold non-ASCII characters.
    grid.setTextMatrix(last, 5, QStringLiteral("Crème brûlée"));
    bench::report("find_last_row_non_ascii_ms", timeSearch(QStringLiteral("BRÛLÉE"), last), "ms");

    // The same after a sort on the amounts: the row with the match moves, and the rows'
    // texts no longer lie in row order in memory.
    grid.SelectRange(4, 6, last, 6);
    grid.SortSelection(SortSetting::NumericAscending);
    int moved = -1;
    for (int r = 4; r <= last && moved < 0; ++r) {
        if (grid.TextMatrix(r, 4).startsWith(QLatin1String("Fuel Duty")))
            moved = r;
    }
    std::printf("after the sort the match is in row %d\n", moved);
    const double sortedAscii = timeSearch(QStringLiteral("rebate-77x1"), moved);
    bench::report("find_after_sort_ascii_ms", sortedAscii, "ms");
    const double sortedNone = timeSearch(QStringLiteral("no such text"), -1);
    bench::report("find_after_sort_no_match_ms", sortedNone, "ms");
    bench::report("find after sort / in file order (last row)", sortedAscii / ascii, "x");
    bench::report("find after sort / in file order (no match)", sortedNone / none, "x");
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::printMachine();
    QuietMessages messages;
    setMessageSeam(&messages);

    std::vector<int> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts.push_back(1'000'000);
    for (const int lines : counts)
        findAt(lines);
    setMessageSeam(nullptr);
    return 0;
}
