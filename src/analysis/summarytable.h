#pragma once

#include "analysis/crosstab.h"
#include "analysis/summary.h"

#include <QList>
#include <QString>
#include <QStringList>

// A summary as the rows of a table: what its window shows, prints and sorts.
namespace tabulo::analysis {

// The table's columns: the group, its lines, one a total column, the share of the first
// total, and the first total's smallest and largest amount.
struct SummaryTable
{
    QStringList headings;
    QList<QStringList> rows; // one a group, in the summary's order
    // Whether a column holds amounts or counts (right-aligned, sorted largest first).
    QList<bool> numeric;
};

SummaryTable tableOf(const Summary &summary);
// A crosstab's table: the row groups, a column a crosstab column and "Total", and a last
// row "Total" with the columns' totals.
SummaryTable tableOf(const Crosstab &cross);

// Orders the groups by a column of the table: the group column by its label (a date's
// periods and a numeric column's bands in their own order), the others largest first.
void sortGroups(Summary &summary, int tableColumn);

} // namespace tabulo::analysis
