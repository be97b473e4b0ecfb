/*
 * Sets the report's figure for the drilled codes against the ledger's sum of its tie column, in
 * exact amounts throughout. tieColumn picks the column at load, currentColumn finds it again,
 * sumLedgerColumn adds it up in parts, and tieOut compares the result with the codes' figures. An
 * amount that cannot be read or added ends in CannotTieOut with a reason, so Differs means that
 * both sides were summed in full.
 */
#include "audit/tieout.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/parallel.h"

#include <vector>

namespace tabulo::audit {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Why a text gives no amount, as a phrase after its subject ("reads "12%", which is
// not a number").
QString unreadPhrase(values::AmountRead read, const QString &text)
{
    if (read == values::AmountRead::TooLong)
        return QStringLiteral("reads %1, which has more digits than can be added exactly")
            .arg(quoted(text));
    return QStringLiteral("reads %1, which is not a number").arg(quoted(text));
}

} // namespace

TieColumn tieColumn(const GridModel &ledger, const QString &totalColumns)
{
    TieColumn tie;
    // Only the first marked column counts: "6|7" gives column 6. An empty list or an index outside
    // the grid leaves the column at -1, which valid() reports as none.
    const QString first = totalColumns.section(QLatin1Char('|'), 0, 0);
    bool ok = false;
    const int column = first.toInt(&ok);
    if (!ok || column < 0 || column >= ledger.Cols())
        return tie;
    tie.column = column;
    tie.key = ledger.ColumnKey(column);
    tie.heading = ledger.TextMatrix(kHeadingRow, column);
    return tie;
}

int currentColumn(const GridModel &ledger, const TieColumn &column)
{
    if (!column.valid())
        return -1;
    // A column without a key cannot be recognised after a move, so its index from the load is used
    // while the grid still has that many columns.
    if (column.key.isEmpty())
        return column.column < ledger.Cols() ? column.column : -1;
    for (int c = 0; c < ledger.Cols(); ++c) {
        if (ledger.ColumnKey(c) == column.key)
            return c;
    }
    return -1;
}

// The line count takes in every data row, blank cells included. When problem is not Number, sum
// holds only the parts merged before the bad one, so callers must test problem first.
ColumnSum sumLedgerColumn(const GridModel &ledger, int column)
{
    ColumnSum result;
    const int first = kFirstDataRow;
    const int rows = ledger.Rows();
    if (column < 0 || column >= ledger.Cols() || rows <= first)
        return result;
    result.lines = rows - first;
    const std::size_t n = std::size_t(rows - first);
    struct Part
    {
        values::AmountSum sum;
        int problemRow = -1;
        values::AmountRead problem = values::AmountRead::Number;
    };
    const std::size_t parts = partsFor(n, std::size_t(1) << 16);
    std::vector<Part> results(parts);
    const values::AmountReader reader;
    // Each part adds its rows up on its own; integer sums are the same in any order.
    inParts(parts, n, [&](std::size_t part, std::size_t begin, std::size_t end) {
        // Each part writes only to its own slot of results, so parts running at the same time need
        // no lock.
        Part &mine = results[part];
        for (std::size_t i = begin; i < end; ++i) {
            const int row = first + int(i);
            values::Amount amount;
            const values::AmountRead read = reader.read(ledger.textUtf8(row, column), &amount);
            if (read == values::AmountRead::Number) {
                mine.sum.add(amount);
            } else if (read != values::AmountRead::Blank) {
                mine.problemRow = row;
                mine.problem = read;
                // Ends this part only; the others go on to their end or to their own first bad
                // cell.
                return;
            }
        }
    });
    // Merging in index order lets the lowest-numbered part with a bad cell decide which text is
    // reported, whichever part finished first.
    for (const Part &part : results) {
        if (part.problemRow >= 0) {
            result.problem = part.problem;
            result.problemText = ledger.TextMatrix(part.problemRow, column);
            return result;
        }
        result.sum.add(part.sum);
    }
    return result;
}

QString TieOut::words() const
{
    switch (outcome) {
    case Outcome::TiesOut:
        return QStringLiteral("ties out");
    case Outcome::Differs:
        // The sign is dropped: a ledger 0.01 above the figure and one 0.01 below it both read
        // "differs by 0.01".
        return QStringLiteral("differs by ") + values::formatAmount(values::absolute(difference));
    case Outcome::CannotTieOut:
        break;
    }
    return QStringLiteral("cannot tie out: ") + reason;
}

TieOut tieOut(const DrillOrigin &origin, const GridModel &ledger, const TieColumn &column)
{
    TieOut tie;
    tie.lines = std::max(0, ledger.Rows() - kFirstDataRow);
    const auto cannot = [&tie](const QString &reason) {
        tie.outcome = TieOut::Outcome::CannotTieOut;
        tie.reason = reason;
        return tie;
    };

    const values::AmountReader reader;
    values::AmountSum figure;
    for (const DrilledCode &code : origin.codes) {
        if (!code.found)
            return cannot(
                QStringLiteral("no line of the report's group carries code %1").arg(code.code));
        values::Amount amount;
        const values::AmountRead read = reader.read(QStringView(code.figure), &amount);
        if (read == values::AmountRead::Number)
            figure.add(amount);
        else if (read != values::AmountRead::Blank) // a blank figure is nothing drilled
            return cannot(QStringLiteral("the report's figure for %1 in %2 %3")
                              .arg(code.code, origin.columnHeading,
                                   unreadPhrase(read, code.figure.trimmed())));
    }
    // An empty list passes the loop without complaint and would leave a figure of nothing to
    // compare, so it is refused here.
    if (origin.codes.empty())
        return cannot(QStringLiteral("the drill named no code"));

    const int col = currentColumn(ledger, column);
    if (col < 0)
        return cannot(QStringLiteral("the ledger has no column marked for totals"));
    const ColumnSum ledgerSum = sumLedgerColumn(ledger, col);
    if (ledgerSum.problem != values::AmountRead::Number)
        return cannot(
            QStringLiteral("a ledger line's %1 %2")
                .arg(column.heading, unreadPhrase(ledgerSum.problem, ledgerSum.problemText)));
    if (figure.overflowed() || ledgerSum.sum.overflowed())
        return cannot(QStringLiteral("the amounts are too large to be added exactly"));
    tie.figure = figure.value();
    tie.ledgerTotal = ledgerSum.sum.value();
    // Two sums that each fit can still differ by more than fits, as when a large negative figure
    // is taken from a large total, so the subtraction has its own failure to check.
    const std::optional<values::Amount> difference =
        values::subtractAmounts(tie.ledgerTotal, tie.figure);
    if (!difference)
        return cannot(QStringLiteral("the amounts are too large to be added exactly"));
    tie.difference = *difference;
    tie.outcome =
        values::isZero(tie.difference) ? TieOut::Outcome::TiesOut : TieOut::Outcome::Differs;
    return tie;
}

} // namespace tabulo::audit
