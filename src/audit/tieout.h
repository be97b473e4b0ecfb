#pragma once

#include "audit/origin.h"
#include "text/decimal.h"

#include <QString>

namespace tabulo {
class GridModel;
}

// The tie-out of a drilled ledger: the report's figure for the drilled codes in the
// drilled column against the ledger's total of the lines the drill brought in, added
// up exactly. Only equal to the smallest unit ties out; a figure or a line that does
// not read as an amount gives no tie-out at all, with the reason.
namespace tabulo::audit {

// The ledger column a tie-out adds up and a filter step's removed amount is counted in:
// the first column marked for totals. Its key finds it again after a layout has moved
// it.
struct TieColumn
{
    int column = -1;
    QString key;
    QString heading;
    bool valid() const { return column >= 0; }
};
// totalColumns: the marked columns as the ledger load lists them ("6|7").
TieColumn tieColumn(const GridModel &ledger, const QString &totalColumns);
// The column's index now, found by its key; -1 when it is gone.
int currentColumn(const GridModel &ledger, const TieColumn &column);

// The exact sum of one ledger column over every data row; empty cells add nothing, as
// in the totals. A cell that holds no amount stops the sum: read and text say which.
struct ColumnSum
{
    values::AmountSum sum;
    int lines = 0;
    values::AmountRead problem = values::AmountRead::Number; // Number: none
    QString problemText;
};
ColumnSum sumLedgerColumn(const GridModel &ledger, int column);

struct TieOut
{
    enum class Outcome { TiesOut, Differs, CannotTieOut };
    Outcome outcome = Outcome::CannotTieOut;
    values::Amount figure;      // the sum of the drilled codes' report cells
    values::Amount ledgerTotal; // the sum of the tie column over the lines brought in
    values::Amount difference;  // the ledger total less the figure
    int lines = 0;              // the lines the drill brought in
    QString reason;             // why there is no tie-out

    // "ties out", "differs by 12.34" or "cannot tie out: " and the reason.
    QString words() const;
};

// Ties the ledger, as the drill loaded it and before any filter, out to the origin's
// figure.
TieOut tieOut(const DrillOrigin &origin, const GridModel &ledger, const TieColumn &column);

} // namespace tabulo::audit
