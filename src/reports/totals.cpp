#include "reports/totals.h"

#include "grid/gridmodel.h"
#include "grid/seams.h"
#include "grid/values.h"

#include <QStringList>

#include <cstring>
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
    std::vector<double> sums(columns.size(), 0.0);
    std::vector<char> notNumber(columns.size(), 0);
    int count = 0;
    const int rows = ledger.Rows();
    for (int r = ledger.FixedRowCount(); r < rows; ++r) {
        if (ledger.RowHidden(r))
            continue;
        ++count;
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const QByteArrayView text = ledger.textUtf8(r, columns[k]);
            if (text.isEmpty())
                continue;
            if (std::memchr(text.data(), '%', std::size_t(text.size()))) {
                showMessage(totalsOverflowMessage());
                return TotalsOutcome::Overflow;
            }
            if (const std::optional<double> value = values::readNumber(text))
                sums[k] += *value;
            else
                notNumber[k] = 1;
        }
    }

    if (totals.Rows() < 2)
        totals.setRows(2);
    if (totals.Cols() < int(columns.size()) + 1)
        totals.setCols(int(columns.size()) + 1);
    totals.setTextMatrix(1, 0, QString::number(count));
    for (std::size_t k = 0; k < columns.size(); ++k)
        totals.setTextMatrix(1, int(k) + 1, values::shortestNumber(sums[k]));
    totals.setFitMode(FitMode::Widths);
    totals.FitToContents(0, totals.Cols() - 1);
    totals.ZOrder();

    QStringList skipped;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        if (notNumber[k])
            skipped << ledger.TextMatrix(3, columns[k]);
    }
    if (!skipped.isEmpty())
        showMessage(notNumbersMessage(skipped));
    return TotalsOutcome::Written;
}

} // namespace tabulo::reports
