#pragma once

#include "audit/origin.h"
#include "filtering/tally.h"
#include "text/decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace tabulo {
class GridModel;
}

// The tie-out of a drilled ledger: the report's figure for the drilled codes in the
// drilled column against the ledger's lines as the drill brought them in, added up
// exactly, in each relation of the columns marked for totals: a column on its own, or
// one column less another (a figure that is Credit less Debit). Only equal to the
// smallest unit ties out; a figure that does not read as an amount gives no tie-out,
// and a column holding a text that is no amount leaves out the relations that use it,
// with the reason.
namespace tabulo::audit {

// A ledger column marked for totals. Its key finds it again after a layout has moved it.
struct TieColumn
{
    int column = -1;
    QString key;
    QString heading;
    bool valid() const { return column >= 0; }
};
// totalColumns: the marked columns where they stand now ("6|7"), in their order as loaded.
std::vector<TieColumn> tieColumns(const GridModel &ledger, const QString &totalColumns);
// The column's index now, found by its key; -1 when it is gone.
int currentColumn(const GridModel &ledger, const TieColumn &column);
std::vector<int> currentColumns(const GridModel &ledger, const std::vector<TieColumn> &columns);

// The amount of some lines in one marked column, or why it cannot be given.
struct LinesAmount
{
    std::optional<text::Amount> sum; // of the cells that read; none: too large to add
    int unread = 0;                  // cells that hold no amount
    QString firstUnread;             // the first of them, when it is known

    static LinesAmount of(const filtering::AmountTally &tally);
    bool exact() const { return sum && unread == 0; }
    // These lines less some of them.
    LinesAmount less(const LinesAmount &part) const;
    LinesAmount plus(const LinesAmount &other) const;
    // "1,234.50", "not a number: "n/a"", "not a number on 2 lines" or "too large to
    // add exactly".
    QString text() const;
};
using ColumnAmounts = std::vector<LinesAmount>; // one a marked column, in their order

// A relation of the marked columns: column a alone, or a less b (indexes into the
// marked columns).
struct Relation
{
    int a = -1;
    int b = -1;
    bool valid() const { return a >= 0; }
    bool pair() const { return b >= 0; }
    bool operator==(const Relation &) const = default;
};
// Every relation, in the order tried: each column alone, then a less b for each ordered
// pair of distinct columns, by a's position, then b's.
std::vector<Relation> relationsOf(int columns);
// "Credit" or "Credit - Debit".
QString relationName(const std::vector<TieColumn> &columns, const Relation &relation);
// The relation's amount over lines whose column amounts are given; none when a column
// it uses holds a text that is no amount, or the amounts are too large to add.
std::optional<text::Amount> relationAmount(const Relation &relation, const ColumnAmounts &amounts);

// The relation that tied last for each report type, for as long as the program runs.
class TiedRelations final
{
public:
    void remember(const QString &reportType, const std::vector<TieColumn> &columns,
                  const Relation &relation);
    // The relation remembered for the report type, when its columns are marked here.
    std::optional<Relation> recall(const QString &reportType,
                                   const std::vector<TieColumn> &columns) const;

private:
    QHash<QString, std::pair<QString, QString>> m_keys; // the keys of a and b
};

// One relation as the tie-out tried it.
struct RelationTotal
{
    Relation relation;
    QString name;
    bool usable = false;     // every column it uses read
    text::Amount total;      // over the lines brought in
    text::Amount difference; // the total less the figure
};

struct TieOut
{
    enum class Outcome { TiesOut, Differs, CannotTieOut };
    Outcome outcome = Outcome::CannotTieOut;
    text::Amount figure;                  // the sum of the drilled codes' report cells
    int lines = 0;                        // the lines the drill brought in
    std::vector<RelationTotal> relations; // every relation tried, in order
    int chosen = -1;                      // the relation that tied, or else the nearest; -1 none
    QStringList leftOut;                  // "Debit left out: a ledger line's Debit reads ..."
    QString reason;                       // why there is no tie-out

    const RelationTotal *chosenRelation() const;
    int usableRelations() const;
    // "ties out", "ties out as Credit - Debit", "differs by 0.01", "differs by 0.01 as
    // Net" (when several relations were tried), or "cannot tie out: " and the reason.
    QString words() const;
};

// Ties the ledger, as the drill loaded it and before any filter, out to the origin's
// figure. allLines: the marked columns' amounts over every line; remembered: the
// relation to name when several tie, if it is among them.
TieOut tieOut(const DrillOrigin &origin, const std::vector<TieColumn> &columns,
              const ColumnAmounts &allLines, int lines,
              const std::optional<Relation> &remembered = std::nullopt);

// The amounts of every line in each column, found by their keys.
ColumnAmounts sumLedgerColumns(const GridModel &ledger, const std::vector<TieColumn> &columns);

} // namespace tabulo::audit
