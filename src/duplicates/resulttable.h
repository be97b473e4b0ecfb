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

} // namespace tabulo::duplicates
