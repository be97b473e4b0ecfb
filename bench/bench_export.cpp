// Export of a large ledger to a workbook, with its column formats, red negatives, the
// AutoFilter and the totals row: a tenth of the lines and then all of them (1,000,000
// visible lines of six shown columns unless a count is given), so that the memory the
// export takes can be compared between the two; each runs as the analysis window runs
// it, as long work with the real progress window (offscreen). Beside it LibreOffice's
// own conversion of the same lines from CSV to a workbook, when soffice is installed,
// and the copy key on the same grid.
#include "benchsupport.h"
#include "export/gridexport.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "reports/textutil.h"
#include "shell/frmprogress.h"
#include "shell/longwork.h"
#include "text/values.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProgressBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>
#include <memory>

using namespace tabulo;

namespace {

// The ledger grid as the ledger load leaves it: heading rows, hidden code columns and
// caption row, the column formats of the format cells, red negatives; the columns
// marked for totals.
std::unique_ptr<GridModel> ledgerGrid(const QByteArray &file, QList<int> *totals)
{
    auto grid = std::make_unique<GridModel>();
    grid->loadDelimitedBytes(file);
    grid->setRows(grid->Rows() - 1); // the empty row after the final line break
    grid->setFixedRowCount(4);
    grid->setFixedColCount(2);
    grid->setColHidden(0, true);
    grid->setColHidden(1, true);
    grid->setRowHidden(kCaptionRow, true);
    totals->clear();
    for (int c = 2; c < grid->Cols(); ++c) {
        const reports::ColumnFormatCell cell =
            reports::parseColumnFormatCell(grid->TextMatrix(kCaptionRow, c));
        grid->setTextMatrix(kCaptionRow, c, QString());
        if (const std::optional<int> type = reports::dataTypeOf(cell.type))
            grid->setColDataType(c, *type);
        grid->setColumnFormat(c, cell.format);
        if (cell.total)
            totals->append(c);
    }
    for (int r = 0; r < grid->Rows(); ++r) {
        for (int c = 0; c < grid->Cols(); ++c) {
            if (grid->textUtf8(r, c).startsWith('-'))
                grid->setForeColour(r, c, r, c, Colour::Red);
        }
    }
    return grid;
}

void exportLedger(int lines, const char *label)
{
    QList<int> totals;
    const std::unique_ptr<GridModel> grid = ledgerGrid(bench::makeLedger(lines), &totals);
    exporting::ExportExtras extras;
    extras.kind = exporting::GridKind::Ledger;
    extras.totalColumns = totals;

    // As the analysis window runs it: long work with the real progress window.
    frmProgress progressWindow;
    WorkState workState(progressWindow);
    bench::ProgressWatch watch(progressWindow.bar());
    bench::resetPeak();
    const std::int64_t before = bench::residentBytes();
    QElapsedTimer timer;
    timer.start();
    exporting::ExportOutcome outcome;
    {
        const LongWork work(workState, QStringLiteral("exporting"));
        outcome = exporting::exportGrid(grid.get(), extras);
    }
    const double ms = bench::msSince(timer);
    const QByteArray name = QByteArray("export of ") + label + " to a workbook";
    bench::report(name.constData(), ms, "ms");
    std::printf("   %lld turns of the event loop, progress window %s\n", workState.turnsTaken(),
                watch.summary().constData());
    bench::report((name + ", peak memory above start").constData(),
                  double(bench::peakResidentBytes() - before) / (1024.0 * 1024.0), "MiB");
    if (outcome != exporting::ExportOutcome::Spreadsheet) {
        std::fprintf(stderr, "the export fell back to the clipboard\n");
        std::exit(1);
    }
    const QFileInfoList written =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
             QStringLiteral("/tabulo/workbooks"))
            .entryInfoList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Time);
    if (!written.isEmpty())
        bench::report((name + ", size of the workbook").constData(),
                      double(written.front().size()) / (1024.0 * 1024.0), "MiB");
    if (lines >= 100000) {
        timer.restart();
        exporting::copyGridToClipboard(*grid);
        bench::report("copy key", bench::msSince(timer), "ms");
    }
}

// LibreOffice converting the same lines from CSV to a workbook, after a conversion of a
// small file that makes its profile, so that the figure is the conversion's own.
void libreOfficeConversion(int lines, const QString &folder)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("LibreOffice CSV to workbook: skipped, soffice is not installed\n");
        return;
    }
    const QString profile =
        QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("lo-profile"))).toString();
    auto convert = [&](const QString &csv) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(soffice, {QStringLiteral("-env:UserInstallation=") + profile,
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                QStringLiteral("xlsx"), QStringLiteral("--outdir"), folder, csv});
        return process.waitForFinished(600000) && process.exitCode() == 0 &&
               QFileInfo::exists(QDir(folder).filePath(QFileInfo(csv).completeBaseName() +
                                                       QStringLiteral(".xlsx")));
    };
    if (!convert(bench::writeTempFile(QStringLiteral("warmup.csv"), bench::makeLedger(10)))) {
        std::printf("LibreOffice CSV to workbook: soffice failed\n");
        return;
    }
    const QString csv =
        bench::writeTempFile(QStringLiteral("ledger.csv"), bench::makeLedger(lines));
    QElapsedTimer timer;
    timer.start();
    if (!convert(csv)) {
        std::printf("LibreOffice CSV to workbook: soffice failed\n");
        return;
    }
    bench::report("LibreOffice CSV to workbook, same lines", bench::msSince(timer), "ms");
}

} // namespace

int main(int argc, char **argv)
{
    tabulo::bench::useOffscreenUnlessNamed();
    qputenv("TABULO_SPREADSHEET", "true");
    // The workbooks go to a cache folder of this run, removed at its end.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    QApplication app(argc, argv);
    text::setSeparators({QLatin1Char('.'), QLatin1Char(',')});

    const int lines = argc > 1 ? std::atoi(argv[1]) : 1000000;
    bench::report("ledger lines", lines, "");
    exportLedger(lines / 10, "a tenth of the lines");
    exportLedger(lines, "all lines");
    libreOfficeConversion(lines, cache.path());
    return 0;
}
