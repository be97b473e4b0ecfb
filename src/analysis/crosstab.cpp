/*
 * Builds a table of sums by two columns and turns one of its cells back into filter steps.
 * crosstab() summarises the ledger once by each column, maps the group keys to row and column
 * numbers, then walks the shown lines and adds each amount to its cell, row, column and grand
 * total. The keys of a line come from the summaries' own classifiers, so the ledger must not
 * change between the summaries and the walk.
 */
#include "analysis/crosstab.h"

#include "analysis/summary_p.h"
#include "analysis/summarydrill.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"

#include <algorithm>
#include <unordered_map>

namespace tabulo::analysis {

Crosstab crosstab(const GridModel &ledger, const SummaryRequest &rows,
                  const SummaryRequest &columns)
{
    Crosstab table;
    SummaryRequest second = columns;
    second.totalColumns = rows.totalColumns;
    table.rows = summarise(ledger, rows);
    table.columns = summarise(ledger, second);
    // The cells and totals stay empty here, so a caller must look at both problems before it asks
    // for a cell.
    if (!table.rows.problem.isEmpty() || !table.columns.problem.isEmpty())
        return table;

    // The groups with the largest first totals, a date column's then in time order.
    const std::vector<Group> &groups = table.columns.groups;
    // Holds indexes into groups, which summarise() has already put in order of first total.
    std::vector<std::size_t> shown;
    for (std::size_t g = 0; g < groups.size() && g < kMostCrossColumns; ++g)
        shown.push_back(g);
    if (table.columns.kind == ColumnKind::Date) {
        // Dated groups come first by their first day; the stable sort leaves blank and unreadable
        // ones behind them in order of total.
        std::stable_sort(shown.begin(), shown.end(), [&](std::size_t a, std::size_t b) {
            const bool aDated = groups[a].kind == GroupKind::Value;
            const bool bDated = groups[b].kind == GroupKind::Value;
            if (aDated != bDated)
                return aDated;
            return aDated && groups[a].first < groups[b].first;
        });
    }
    std::unordered_map<std::string, std::size_t> columnOf;
    for (const std::size_t g : shown) {
        columnOf.emplace(groups[g].key, table.columnGroups.size());
        table.columnGroups.push_back({g});
        table.columnLabels << groups[g].label;
    }
    // With 53 groups, groups 50, 51 and 52 all map to column 50, the one after the fifty shown.
    if (groups.size() > kMostCrossColumns) {
        table.columnGroups.emplace_back();
        table.columnLabels << QStringLiteral("others");
        for (std::size_t g = kMostCrossColumns; g < groups.size(); ++g) {
            columnOf.emplace(groups[g].key, kMostCrossColumns);
            table.columnGroups.back().push_back(g);
        }
    }
    std::unordered_map<std::string, std::size_t> rowOf;
    for (std::size_t g = 0; g < table.rows.groups.size(); ++g)
        rowOf.emplace(table.rows.groups[g].key, g);

    // Cells lie row by row: with 4 columns, row 2, column 1 is cell 2 * 4 + 1 = 9.
    const std::size_t width = std::size_t(table.columnLabels.size());
    table.cells.resize(table.rows.groups.size() * width);
    table.cellLines.resize(table.cells.size());
    table.rowTotals.resize(table.rows.groups.size());
    table.columnTotals.resize(width);
    const std::vector<int> first(
        table.rows.totalColumns.begin(),
        table.rows.totalColumns.begin() +
            std::min<std::ptrdiff_t>(1, std::ptrdiff_t(table.rows.totalColumns.size())));
    const detail::TotalCells totals(ledger, first);
    for (int line = kFirstDataRow; line < ledger.Rows(); ++line) {
        if (ledger.RowHidden(line))
            continue;
        const auto r = rowOf.find(table.rows.classifier.keyOf(ledger.textUtf8(line, rows.column)));
        const auto c =
            columnOf.find(table.columns.classifier.keyOf(ledger.textUtf8(line, columns.column)));
        if (r == rowOf.end() || c == columnOf.end())
            continue; // every line is in a group of each: not reached
        // Counted before the amount is looked at: a cell whose lines yield no amount still has
        // lines, and so differs from one without any.
        ++table.cellLines[r->second * width + c->second];
        // Without a total column each line adds 1, which turns the sums into line counts.
        const std::optional<text::Amount> amount =
            first.empty() ? std::optional<text::Amount>(text::Amount{1, 0})
                          : totals.amount(line, 0);
        if (!amount)
            continue;
        table.cells[r->second * width + c->second].add(*amount);
        table.rowTotals[r->second].add(*amount);
        table.columnTotals[c->second].add(*amount);
        table.total.add(*amount);
    }
    return table;
}

std::vector<filtering::FilterEntry> crossDrill(const GridModel &ledger, const Crosstab &table,
                                               std::size_t row, std::size_t col)
{
    std::vector<filtering::FilterEntry> steps;
    // An index past the end adds no steps, so totals can drill by their row or column alone; with
    // both past the end the result is empty.
    if (row < table.rows.groups.size())
        steps = drillEntries(ledger, table.rows, {row});
    if (col < table.columnGroups.size()) {
        const std::vector<filtering::FilterEntry> more =
            drillEntries(ledger, table.columns, table.columnGroups[col]);
        steps.insert(steps.end(), more.begin(), more.end());
    }
    return steps;
}

} // namespace tabulo::analysis
