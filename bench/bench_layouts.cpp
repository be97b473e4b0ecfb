// Layout and drill-down figures: replaying a layout on ledgers of 100,000 and 1,000,000
// lines (live and for editing), restoring the loaded order, building the definition, and
// drilling from the heading of a Level 2 group of 20,000 codes.
#include "benchsupport.h"
#include "drilldown/drilldown.h"
#include "grid/gridmodel.h"
#include "layouts/layouteditor.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

using namespace tabulo;

namespace {

// Times four editor calls in a row on one ledger. Each works on the state the previous one left,
// so their order is part of what is measured.
void runLayouts(int lines)
{
    const QString path =
        bench::writeTempFile(QStringLiteral("layout-%1.csv").arg(lines), bench::makeLedger(lines));
    std::printf("-- layouts, %d lines\n", lines);
    GridModel ledger;
    ledger.setFixedRowCount(4);
    ledger.setFixedColCount(2);
    ledger.setDrawingEnabled(false);
    if (!ledger.LoadDelimitedFile(path)) {
        std::fprintf(stderr, "load failed\n");
        std::exit(1);
    }
    // A key is the column's index as loaded, so it still identifies the column after a replay has
    // moved it. Keys run from 2 to cols - 1, the same range as the numbers in the definition
    // below.
    for (int c = 2; c < ledger.Cols(); ++c)
        ledger.setColumnKey(c, QString::number(c));

    layouts::LayoutMenu menu;
    layouts::LayoutStore store(menu);
    layouts::LayoutState state;
    layouts::LayoutEditor editor(ledger, state, store);

    // The columns in reverse order, every second one selected.
    QString definition;
    const int cols = ledger.Cols();
    for (int p = 2; p < cols; ++p) {
        if (p > 2)
            definition += QLatin1Char('|');
        // With 8 columns, p = 2 gives 0¬7>2 and p = 3 gives 1¬6>3, up to 1¬2>7 for p = 7, joined
        // by bars.
        definition += QStringLiteral("%1\u00AC%2>%3").arg(p % 2).arg(cols + 1 - p).arg(p);
    }
    state.activeLayout = definition;

    QElapsedTimer timer;
    timer.start();
    editor.replayL3Layout(true);
    bench::report(qPrintable(QStringLiteral("replay live %1").arg(lines)), bench::msSince(timer),
                  "ms");
    timer.restart();
    editor.replayL3Layout(false);
    bench::report(qPrintable(QStringLiteral("replay for editing %1").arg(lines)),
                  bench::msSince(timer), "ms");
    timer.restart();
    editor.buildLayoutDefinition();
    bench::report(qPrintable(QStringLiteral("build definition %1").arg(lines)),
                  bench::msSince(timer), "ms");
    timer.restart();
    // Runs last, when the replays have already reordered the columns and there is a loaded order
    // to go back to.
    editor.defaultL3Layout();
    bench::report(qPrintable(QStringLiteral("default layout %1").arg(lines)), bench::msSince(timer),
                  "ms");
}

void runDrill(int rows)
{
    std::printf("-- drill-down, report of %d rows\n", rows);
    GridModel report;
    report.LoadDelimitedFile(
        bench::writeTempFile(QStringLiteral("report.csv"), bench::makeReport(rows, 1)));
    // Drops the last loaded row, which would otherwise be copied below as the final row of Level
    // 2, the one that gets the group key.
    report.setRows(report.Rows() - 1);
    const QString ledgerPath = bench::writeTempFile(QStringLiteral("ledger.csv"), "x\r\n");
    report.setTextMatrix(1, 0, QFileInfo(ledgerPath).absolutePath() + QLatin1Char('/'));

    // Level 2 of the one group: every report row, the group row last.
    GridModel level2;
    level2.setName(QStringLiteral("VSFlexGridL2"));
    level2.setCols(report.Cols() - 5);
    // Three rows above the report's data become four fixed rows here, so report row r lands in row
    // r + 1. A report of 10 rows gives 11, with rows 3 to 9 copied to 4 to 10.
    level2.setRows(4 + report.Rows() - 3);
    level2.setFixedRowCount(4);
    level2.setFixedColCount(5);
    for (int r = 3; r < report.Rows(); ++r) {
        const int row = r + 1;
        level2.setTextMatrix(row, 0, report.TextMatrix(r, 2));
        level2.setTextMatrix(row, 1, report.TextMatrix(r, 3));
        level2.setTextMatrix(row, 2, report.TextMatrix(r, 4));
        level2.setTextMatrix(row, 3, report.TextMatrix(r, 8));
        // Column 4 stays unset. The offset of 5 matches the column count set above: with 14 report
        // columns, Level 2 has 9, and columns 5 to 8 take 10 to 13.
        for (int c = 5; c < level2.Cols(); ++c)
            level2.setTextMatrix(row, c, report.TextMatrix(r, c + 5));
    }
    // The group key of Level 2 is matched against the group field of the code rows.
    level2.setTextMatrix(level2.Rows() - 1, 2, report.TextMatrix(3, 0));
    drilldown::DrillState state;
    // Row 3 is the last fixed row, so the double-click falls on the heading and not on a code.
    level2.setMouseCell(3, 6);
    QElapsedTimer timer;
    timer.start();
    const drilldown::DrillAction action =
        drilldown::level2DoubleClick(level2, {report, QString()}, state);
    bench::report(qPrintable(QStringLiteral("heading drill of %1 codes").arg(rows)),
                  bench::msSince(timer), "ms");
    // A drill that ends in another action still has its time reported; only this message tells the
    // figure apart.
    if (action.kind != drilldown::DrillAction::Kind::LoadLedger)
        std::fprintf(stderr, "drill did not reach the ledger: %s\n",
                     qPrintable(action.message.text));
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which chooses its platform plugin while it is
    // constructed.
    tabulo::bench::useOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    QTemporaryDir home;
    // Set before the first run. The folder lasts until main returns, when QTemporaryDir removes
    // it.
    qputenv("USERPROFILE", QFile::encodeName(home.path()));
    runLayouts(100000);
    runLayouts(1000000);
    runDrill(20000);
    return 0;
}
