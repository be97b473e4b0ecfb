#pragma once

#include "duplicates/duplicates.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tabulo {
class GridModel;
}

// The result of a duplicates check as its window, its print and its workbook sheet show
// it: one row a group, then the whole amount at risk.
namespace tabulo::duplicates {

struct ResultTable
{
    QStringList headings;          // "Rule", "Lines agree on", "Lines", "Amount at risk"
    std::vector<QStringList> rows; // one a group, in the result's order
    std::vector<bool> marked;      // one a row: the group is marked "not a duplicate"
    // "3 groups of possible duplicates, 7 lines: 1,234.50 at risk" (a line in several
    // groups counted once), or "No possible duplicates" when there is no group.
    QString summary;
};

// An amount at risk as a table shows it: the exact sum, with the lines whose amount
// cell holds no amount named after it; a sum too large to keep exactly says so.
QString atRiskText(const text::AmountSum &sum, int unreadAmounts);

// isMarked may be empty: no group is marked.
ResultTable resultTable(const GridModel &grid, const std::vector<Rule> &rules, const Result &result,
                        const std::function<bool(const Group &)> &isMarked = {});

// The table as a grid the print and the workbook take: the report title in row 0, the
// check's summary in row 1, the headings in row 3 (with "Marked" last) and one row a
// group from row 4, in columns 2 on (columns 0 and 1 hidden, as a ledger's code and
// report columns).
void fillResultGrid(const ResultTable &table, const QString &reportTitle, GridModel &grid);

} // namespace tabulo::duplicates
