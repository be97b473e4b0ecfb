#pragma once

#include "analysis/summary.h"
#include "filtering/filterstack.h"

#include <QStringList>

#include <cstddef>
#include <vector>

namespace tabulo {
class GridModel;
}

// A summary by two columns: the first column's groups as rows, the second's as columns
// (the fifty with the largest first total, a date column's in time order, the rest as
// one column "others"), the first
// total column's sums in the cells (the lines' count without a total column), with row
// and column totals.
namespace tabulo::analysis {

constexpr std::size_t kMostCrossColumns = 50;

struct Crosstab
{
    Summary rows;    // the first column's groups, in the rows' order
    Summary columns; // the second column's groups
    // Of each crosstab column, the second column's groups it stands for.
    std::vector<std::vector<std::size_t>> columnGroups;
    QStringList columnLabels;
    std::vector<text::AmountSum> cells; // row by row
    std::vector<int> cellLines;         // the lines of each cell, row by row
    std::vector<text::AmountSum> rowTotals;
    std::vector<text::AmountSum> columnTotals;
    text::AmountSum total;

    const text::AmountSum &cell(std::size_t row, std::size_t col) const
    {
        return cells[row * std::size_t(columnLabels.size()) + col];
    }
    // Whether a cell has lines: one without shows no sum.
    bool hasLines(std::size_t row, std::size_t col) const
    {
        return cellLines[row * std::size_t(columnLabels.size()) + col] > 0;
    }
};

// Both summaries take the total columns of the first request.
Crosstab crosstab(const GridModel &ledger, const SummaryRequest &rows,
                  const SummaryRequest &columns);

// The steps a cell drills as: the row group's, then the column's (one "Is One Of" step
// for the others). A row past the last drills the column alone, a column past the last
// the row alone.
std::vector<filtering::FilterEntry> crossDrill(const GridModel &ledger, const Crosstab &table,
                                               std::size_t row, std::size_t col);

} // namespace tabulo::analysis
