#include "reports/totals.h"

#include "core/messages.h"
#include "grid/columnnumbers.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/decimal.h"
#include "text/parallel.h"
#include "text/values.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cstdint>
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

namespace {

// What one part of the shown lines adds up in one column.
struct ColumnPart
{
    std::int64_t keptUnits = 0; // the kept amounts of 32-bit columns, at the column's scale
    bool keptOverflow = false;  // the kept amounts of a 64-bit column went out of range
    text::AmountSum sum;        // every other amount
    bool unreadable = false;    // a text that is not a number was left out
    bool tooLong = false;       // a number with more digits than an exact sum keeps
};

// The totals' reading of a cell's text: its amount, or why it has none. Returns false
// for a "%".
bool addText(const text::AmountReader &reader, QByteArrayView text, ColumnPart &part)
{
    text::Amount amount;
    switch (reader.read(text, &amount)) {
    case text::AmountRead::Number:
        part.sum.add(amount);
        break;
    case text::AmountRead::Blank:
        break;
    case text::AmountRead::Percent:
        return false;
    case text::AmountRead::NotANumber:
        part.unreadable = true;
        break;
    case text::AmountRead::TooLong:
        part.tooLong = true;
        break;
    }
    return true;
}

// The sum of a column as doubles, one pass down the shown lines: for a column whose
// exact sum cannot be had, so that what is shown is what it always was.
double doubleSum(const GridModel &ledger, int col)
{
    double sum = 0.0;
    for (int row = ledger.FixedRowCount(); row < ledger.Rows(); ++row) {
        if (row % 65536 == 0)
            text::checkpoint();
        if (ledger.RowHidden(row))
            continue;
        if (const std::optional<double> value = text::readNumber(ledger.textUtf8(row, col)))
            sum += *value;
    }
    return sum;
}

} // namespace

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
    // The kept values of the numeric columns, asked for before the rows are read side by
    // side; the texts of a column without them are read as amounts.
    std::vector<const ColumnNumbers *> kept(width);
    for (std::size_t k = 0; k < width; ++k)
        kept[k] = ledger.numbers(columns[k]);

    // The shown lines in parts side by side, each part adding up on its own: the sums
    // are exact, so the same in any order.
    const int first = ledger.FixedRowCount();
    const int rows = ledger.Rows();
    const std::size_t n = std::size_t(std::max(rows - first, 0));
    const std::size_t parts = text::partsFor(n, std::size_t(1) << 16);
    std::vector<std::vector<ColumnPart>> sums(parts, std::vector<ColumnPart>(width));
    std::vector<int> shownIn(parts, 0);
    std::atomic<bool> percent{false};
    const text::AmountReader reader;
    text::inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        // Added up on the part's own, away from the other parts' cache lines.
        std::vector<ColumnPart> mine(width);
        int shown = 0;
        constexpr std::size_t kStride = 4096; // rows between two looks for a "%" elsewhere
        for (std::size_t block = begin; block < end; block += kStride) {
            if (percent.load(std::memory_order_relaxed))
                return;
            const int blockEnd = first + int(std::min(end, block + kStride));
            for (int row = first + int(block); row < blockEnd; ++row) {
                if (ledger.RowHidden(row))
                    continue;
                ++shown;
                for (std::size_t k = 0; k < width; ++k) {
                    ColumnPart &column = mine[k];
                    const ColumnNumbers *numbers = kept[k];
                    if (numbers && numbers->narrow()) {
                        const std::int32_t u = numbers->narrowUnits()[row];
                        if (u > ColumnNumbers::kOther32) {
                            column.keptUnits += u;
                            continue;
                        }
                        if (u == ColumnNumbers::kBlank32)
                            continue;
                    } else if (numbers) {
                        const std::int64_t u = numbers->wideUnits()[row];
                        if (u > ColumnNumbers::kOther64) {
                            column.keptOverflow |=
                                __builtin_add_overflow(column.keptUnits, u, &column.keptUnits);
                            continue;
                        }
                        if (u == ColumnNumbers::kBlank64)
                            continue;
                    }
                    if (!addText(reader, ledger.textUtf8(row, columns[k]), column)) {
                        percent.store(true, std::memory_order_relaxed);
                        return;
                    }
                }
            }
        }
        sums[part] = std::move(mine);
        shownIn[part] = shown;
    });
    if (percent.load()) {
        showMessage(totalsOverflowMessage());
        return TotalsOutcome::Overflow;
    }

    if (totals.Rows() < 2)
        totals.setRows(2);
    if (totals.Cols() < int(columns.size()) + 1)
        totals.setCols(int(columns.size()) + 1);
    int visible = 0;
    for (const int shown : shownIn)
        visible += shown;
    totals.setTextMatrix(1, 0, QString::number(visible));
    QStringList skipped;
    for (std::size_t k = 0; k < width; ++k) {
        // A kept column's sum starts at its scale, so that its total has the column's
        // decimals whichever lines are shown.
        text::AmountSum sum;
        sum.add(text::Amount{0, kept[k] ? kept[k]->scale() : 0});
        bool unreadable = false;
        bool tooLong = false;
        bool overflow = false;
        for (const std::vector<ColumnPart> &part : sums) {
            const ColumnPart &column = part[k];
            overflow = overflow || column.keptOverflow;
            sum.add(text::Amount{column.keptUnits, kept[k] ? kept[k]->scale() : 0});
            sum.add(column.sum);
            unreadable = unreadable || column.unreadable;
            tooLong = tooLong || column.tooLong;
        }
        // A figure that no exact sum holds is the sum of the lines' doubles, as it
        // always was.
        const QString text = tooLong || overflow || sum.overflowed()
                                 ? text::shortestNumber(doubleSum(ledger, columns[k]))
                                 : text::plainAmount(sum.value());
        totals.setTextMatrix(1, int(k) + 1, text);
        if (unreadable)
            skipped << ledger.TextMatrix(kHeadingRow, columns[k]);
    }
    totals.setFitMode(FitMode::Widths);
    totals.FitToContents(0, totals.Cols() - 1);
    totals.ZOrder();

    if (!skipped.isEmpty())
        showMessage(notNumbersMessage(skipped));
    return TotalsOutcome::Written;
}

} // namespace tabulo::reports
