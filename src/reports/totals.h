#pragma once

#include <QString>

namespace tabulo {
class GridModel;
}

namespace tabulo::reports {

// Outcome of one computation of the ledger totals.
enum class TotalsOutcome {
    Written,  // row 1 of the totals grid holds the new figures
    Overflow, // a visible marked cell holds "%": the figures shown before stay
};

// Counts the visible ledger lines and sums every column listed in totalColumns
// ("4|6|9", empty for none) over them, into row 1 of the totals grid. A non-empty
// text that does not read as a number is left out of its column's sum and the user is
// told once, naming the columns.
TotalsOutcome computeLedgerTotals(GridModel &ledger, GridModel &totals,
                                  const QString &totalColumns);

QString totalsOverflowMessage();
QString notNumbersMessage(const QStringList &columnTitles);

} // namespace tabulo::reports
