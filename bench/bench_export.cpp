// Export of a large ledger to a workbook: 100,000 visible lines of eight columns, with
// a program that opens nothing, and the copy key on the same grid.
#include "benchsupport.h"

#include "export/automation.h"
#include "export/gridexport.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>

using namespace tabulo;

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    qputenv("TABULO_SPREADSHEET", "true");
    QGuiApplication app(argc, argv);
    values::setSeparators({QLatin1Char('.'), QLatin1Char(',')});

    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    GridModel grid;
    grid.loadDelimitedBytes(bench::makeLedger(lines));
    grid.setRows(grid.Rows() - 1); // the empty row after the final line break
    grid.setColHidden(0, true);
    grid.setColHidden(1, true);
    bench::report("ledger lines", lines, "");
    bench::report("grid cells", double(grid.Rows()) * grid.Cols(), "");

    bench::resetPeak();
    const std::int64_t before = bench::residentBytes();
    QElapsedTimer timer;
    timer.start();
    const exporting::ExportOutcome outcome = exporting::exportGrid(&grid);
    bench::report("export to workbook", bench::msSince(timer), "ms");
    bench::report("export peak memory above start",
                  double(bench::peakResidentBytes() - before) / (1024.0 * 1024.0), "MiB");
    if (outcome != exporting::ExportOutcome::Spreadsheet) {
        std::fprintf(stderr, "the export fell back to the clipboard\n");
        return 1;
    }

    timer.restart();
    exporting::copyGridToClipboard(grid);
    bench::report("copy key", bench::msSince(timer), "ms");
    // The workbooks of a run stay for the spreadsheet program; this run opened none.
    QDir(automation::sessionFolder()).removeRecursively();
    return 0;
}
