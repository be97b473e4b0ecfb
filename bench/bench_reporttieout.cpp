// The whole report tied out, measured: a report of 40 groups and 1,200 codes with 6
// figure columns against 1,000,000 ledger lines in 40 ledger files (one a group), every
// figure the sum of its lines. Prints the time of the check (the median of five runs)
// and the memory it takes at its peak beside the size of the largest ledger file.
#include "audit/reporttieout.h"
#include "benchsupport.h"
#include "grid/gridmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <vector>

using namespace tabulo;

namespace {

// With these sizes the work divides evenly: 40 groups of 30 codes make 1,200 codes, and each
// ledger file gets 1,000,000 / 40 = 25,000 lines. A line count that is no multiple of the group
// count would be rounded down by the integer division in writeBooks, while the printed figure
// would still be kLines.
constexpr int kGroups = 40;
constexpr int kCodesPerGroup = 30;
constexpr int kColumns = 6;
constexpr int kLines = 1'000'000;
// The figures take fields 10 to 15, counted from 0, of a report row. The ledger's Columns field
// carries the same numbers, so the fields written before the figures must stay ten in number.
constexpr int kFirstColumn = 10;

// Formats whole cents without floating point. The sign is written apart from the digits because -5
// / 100 is 0 and would lose it: -5 gives "-0.05" and 1234 gives "12.34".
QByteArray cents(qint64 amount)
{
    const qint64 magnitude = amount < 0 ? -amount : amount;
    return (amount < 0 ? "-" : "") + QByteArray::number(magnitude / 100) + '.' +
           QByteArray::number(magnitude % 100).rightJustified(2, '0');
}

// Writes the books into the folder: the report's bytes are returned, with every figure
// the sum of its code's Net amounts in its column.
QByteArray writeBooks(const QString &folder, qint64 *largest)
{
    // The seed is fixed, so repeated runs of one build measure the same books.
    std::mt19937 rng(11);
    // Keyed by code and report column, in cents, so the totals are exact. Codes don't repeat
    // across groups, so the key needs no group.
    std::map<std::pair<int, int>, qint64> sums;
    *largest = 0;
    for (int g = 0; g < kGroups; ++g) {
        QByteArray out = "Nominal ledger,,,,,,,,\r\nNLDETAIL\r\n"
                         "code,cols,\"D|dd/mm/yyyy|||\",\"$||||\",\"$||3000||\",\"#|#,##0|||\","
                         "\"#|#,##0.00|||T\",\"#|#,##0.00|||T\"\r\n"
                         "Code,Columns,Date,Reference,Description,Quantity,Net,VAT\r\n";
        // snprintf returns the full length even when it cuts the text, and that length is appended
        // below, so a row must fit here. The longest is about 66 characters.
        char line[200];
        for (int i = 0; i < kLines / kGroups; ++i) {
            // Group 2, for instance, draws from 10060 to 10089.
            const int code = 10000 + g * kCodesPerGroup + int(rng() % kCodesPerGroup);
            const int column = kFirstColumn + int(rng() % kColumns);
            // From -4000.00 to 15999.99, so the sums mix credits and debits.
            const qint64 amount = qint64(rng() % 2000000) - 400000;
            const qint64 vat = amount / 5;
            sums[{code, column}] += amount;
            const int n = std::snprintf(
                line, sizeof line, "%d,|%d|,%02d/01/2026,INV%07d,  Line %d  ,%d,%s,%s\r\n", code,
                column, 1 + int(rng() % 28), i, i % 97, int(rng() % 50), cents(amount).constData(),
                cents(vat).constData());
            out.append(line, n);
        }
        const QString path = QDir(folder).filePath(QStringLiteral("g%1.csv").arg(g));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        *largest = std::max<qint64>(*largest, out.size());
    }
    QByteArray report = "Trading report 2026\r\n,,,,,,,,\"$|||\",\"$|||\"";
    for (int c = 0; c < kColumns; ++c)
        report += ",\"#|#,##0.00||\"";
    report += "\r\n,,,,,,,,Account,Description";
    for (int c = 0; c < kColumns; ++c)
        report += ",Month " + QByteArray::number(c + 1);
    report += "\r\n";
    for (int g = 0; g < kGroups; ++g) {
        for (int k = 0; k < kCodesPerGroup; ++k) {
            const int code = 10000 + g * kCodesPerGroup + k;
            // The file name is relative and must match the one written above, for the check is
            // given only the folder.
            report += QByteArray::number(g + 1) + ",2,Code,Y," + QByteArray::number(code) + ",g" +
                      QByteArray::number(g) + ".csv,,," + QByteArray::number(code) + ",Account " +
                      QByteArray::number(code);
            for (int c = kFirstColumn; c < kFirstColumn + kColumns; ++c)
                report += "," + cents(sums[{code, c}]);
            report += "\r\n";
        }
        // The group's row follows its codes and stops at the description, with no figures of its
        // own.
        report += QByteArray::number(g + 1) + ",1,Group,Y," + QByteArray::number(g + 1) +
                  ",,,,,Group " + QByteArray::number(g + 1) + "\r\n";
    }
    return report;
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the application object, which picks its platform when constructed.
    bench::useOffscreenUnlessNamed();
    QGuiApplication app(argc, argv);
    bench::printMachine();
    QTemporaryDir dir;
    qint64 largest = 0;
    const QByteArray bytes = writeBooks(dir.path(), &largest);
    GridModel report;
    report.loadDelimitedBytes(bytes);
    report.setRows(report.Rows() - 1);
    std::printf("books: %d groups, %d codes, %d figure columns, %d ledger lines in %d files; "
                "largest ledger %.1f MB\n",
                kGroups, kGroups * kCodesPerGroup, kColumns, kLines, kGroups,
                double(largest) / 1e6);

    const audit::TiedRelations remembered;
    std::vector<double> times;
    std::int64_t memory = 0;
    QString summary;
    for (int run = 0; run < 5; ++run) {
        // Taken afresh for each run, so the books and the loaded grid are not counted as the
        // check's memory.
        const std::int64_t before = bench::residentBytes();
        bench::resetPeak();
        QElapsedTimer timer;
        timer.start();
        // The result is still alive when the peak is read, and its release falls outside the timed
        // span.
        const audit::ReportTieOut result = audit::tieOutReport(report, dir.path(), remembered);
        times.push_back(bench::msSince(timer));
        const std::int64_t peak = bench::peakResidentBytes() - before;
        std::printf("run %d: %.1f ms, peak %.2f MB over the memory before\n", run + 1, times.back(),
                    double(peak) / 1e6);
        // Memory keeps the worst run, whereas the time reported is the middle one, index 2 of the
        // five sorted.
        memory = std::max(memory, peak);
        summary = result.summary();
    }
    std::sort(times.begin(), times.end());
    std::printf("result: %s\n", qPrintable(summary));
    bench::report("tie out the whole report (median of 5)", times[times.size() / 2], "ms");
    bench::report("memory at the peak of the check", double(memory) / 1e6, "MB");
    bench::report("largest ledger file", double(largest) / 1e6, "MB");
    bench::report("memory against the largest ledger file", double(memory) / double(largest),
                  "times");
    return 0;
}
