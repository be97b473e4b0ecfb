#include "reports/totals.h"

#include "core/messages.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "grid/rowbatches.h"
#include "text/parallel.h"
#include "text/values.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace tabulo::reports {

QString totalsOverflowMessage()
{
    return QStringLiteral("Overflow on column totals - error in import data");
}

QString notNumbersMessage(const QStringList &columnTitles)
{
    QStringList quoted;
    for (const QString &title : columnTitles)
        quoted << QLatin1Char('"') + title + QLatin1Char('"');
    if (quoted.size() == 1)
        return QStringLiteral("Some entries in column %1 are not numbers; they are left out of "
                              "its total.")
            .arg(quoted.first());
    return QStringLiteral("Some entries in columns %1 are not numbers; they are left out of "
                          "their totals.")
        .arg(quoted.join(QLatin1String(", ")));
}

TotalsOutcome computeLedgerTotals(GridModel &ledger, GridModel &totals, const QString &totalColumns)
{
    std::vector<int> columns;
    for (const QString &part : totalColumns.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int c = part.toInt(&ok);
        if (ok && c >= 0 && c < ledger.Cols())
            columns.push_back(c);
    }
    const std::size_t width = columns.size();
    std::vector<double> sums(width, 0.0);

    // Reading and parsing the cells is the cost: after a sort the texts of neighbouring
    // rows lie far apart in memory. Blocks of rows are therefore read side by side into
    // a small buffer of values (0 for an empty or unreadable cell), which is then
    // added up in row order, so the sums are exactly those of one pass down the rows.
    const int first = ledger.FixedRowCount();
    const int rows = ledger.Rows();
    const std::size_t blockRows = std::max<std::size_t>(
        std::size_t(1) << 14, (std::size_t(1) << 19) / std::max<std::size_t>(width, 1));
    // Written for the shown rows only; the adding skips the hidden ones.
    const auto blockSize = std::min<std::size_t>(blockRows, std::size_t(std::max(rows - first, 0)));
    const std::unique_ptr<double[]> block(new double[blockSize * width]);
    std::atomic<bool> overflow{false};
    std::atomic<int> visible{0};
    std::unique_ptr<std::atomic<bool>[]> unreadable(new std::atomic<bool>[width]);
    for (std::size_t k = 0; k < width; ++k)
        unreadable[k].store(false, std::memory_order_relaxed);

    for (int start = first; start < rows; start += int(blockRows)) {
        const std::size_t n = std::min<std::size_t>(blockRows, std::size_t(rows - start));
        inParallel(
            n,
            [&](std::size_t begin, std::size_t end) {
                int shown = 0;
                forShownRowBatches(
                    ledger, start + int(begin), start + int(end), columns,
                    [&](const int *batchRows, const QByteArrayView *cells, int count) {
                        shown += count;
                        for (int j = 0; j < count; ++j) {
                            double *line = &block[std::size_t(batchRows[j] - start) * width];
                            for (std::size_t k = 0; k < width; ++k) {
                                line[k] = 0.0;
                                const QByteArrayView text = cells[std::size_t(j) * width + k];
                                if (text.isEmpty())
                                    continue;
                                if (std::memchr(text.data(), '%', std::size_t(text.size()))) {
                                    overflow.store(true, std::memory_order_relaxed);
                                    return false;
                                }
                                if (const std::optional<double> value = values::readNumber(text))
                                    line[k] = *value;
                                else
                                    unreadable[k].store(true, std::memory_order_relaxed);
                            }
                        }
                        return true;
                    });
                visible.fetch_add(shown, std::memory_order_relaxed);
            },
            std::size_t(1) << 14);
        if (overflow.load()) {
            showMessage(totalsOverflowMessage());
            return TotalsOutcome::Overflow;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (ledger.RowHidden(start + int(i)))
                continue;
            for (std::size_t k = 0; k < width; ++k)
                sums[k] += block[i * width + k];
        }
    }
    if (totals.Rows() < 2)
        totals.setRows(2);
    if (totals.Cols() < int(columns.size()) + 1)
        totals.setCols(int(columns.size()) + 1);
    totals.setTextMatrix(1, 0, QString::number(visible.load()));
    for (std::size_t k = 0; k < columns.size(); ++k)
        totals.setTextMatrix(1, int(k) + 1, values::shortestNumber(sums[k]));
    totals.setFitMode(FitMode::Widths);
    totals.FitToContents(0, totals.Cols() - 1);
    totals.ZOrder();

    QStringList skipped;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (unreadable[k].load())
            skipped << ledger.TextMatrix(kHeadingRow, columns[k]);
    }
    if (!skipped.isEmpty())
        showMessage(notNumbersMessage(skipped));
    return TotalsOutcome::Written;
}

} // namespace tabulo::reports
