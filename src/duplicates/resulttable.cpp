#include "duplicates/resulttable.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/columntype.h"
#include "text/decimal.h"

#include <set>

namespace tabulo::duplicates {

QString atRiskText(const text::AmountSum &sum, int unreadAmounts)
{
    if (sum.overflowed())
        return QStringLiteral("too large to add up exactly");
    QString text = text::formatAmount(sum.value());
    if (unreadAmounts == 1)
        text += QStringLiteral(" (and 1 line without an amount)");
    else if (unreadAmounts > 1)
        text += QStringLiteral(" (and %1 lines without an amount)").arg(unreadAmounts);
    return text;
}

ResultTable resultTable(const GridModel &grid, const std::vector<Rule> &rules, const Result &result,
                        const std::function<bool(const Group &)> &isMarked)
{
    ResultTable table;
    table.headings = {QStringLiteral("Rule"), QStringLiteral("Lines agree on"),
                      QStringLiteral("Lines"), QStringLiteral("Amount at risk")};
    std::set<int> lines; // a line in several groups counts once
    for (const Group &group : result.groups) {
        const Rule &rule = rules[std::size_t(group.rule)];
        table.rows.push_back(
            {ruleWords(grid, rule), group.texts.join(QStringLiteral(", ")),
             QString::number(group.rows.size()),
             rule.amountColumn < 0 ? QString() : atRiskText(group.atRisk, group.unreadAmounts)});
        table.marked.push_back(isMarked && isMarked(group));
        lines.insert(group.rows.begin(), group.rows.end());
    }
    const qsizetype groups = qsizetype(result.groups.size());
    if (groups == 0) {
        table.summary = QStringLiteral("No possible duplicates");
        return table;
    }
    table.summary = QStringLiteral("%1 %2 of possible duplicates, %3 lines: %4 at risk")
                        .arg(groups)
                        .arg(groups == 1 ? QStringLiteral("group") : QStringLiteral("groups"))
                        .arg(lines.size())
                        .arg(atRiskText(result.wholeAtRisk, result.unreadAmounts));
    return table;
}

void fillResultGrid(const ResultTable &table, const QString &reportTitle, GridModel &grid)
{
    constexpr int first = 2;
    const QStringList headings = table.headings + QStringList{QStringLiteral("Marked")};
    grid.ClearCells();
    grid.setCols(first + int(headings.size()));
    grid.setRows(kFirstDataRow + int(table.rows.size()));
    grid.setFixedRowCount(kFirstDataRow);
    grid.setFixedColCount(first);
    for (int c = 0; c < first; ++c)
        grid.setColHidden(c, true);
    grid.setTextMatrix(0, first, reportTitle);
    grid.setTextMatrix(1, first, QStringLiteral("Possible Duplicates: ") + table.summary);
    for (int c = 0; c < headings.size(); ++c) {
        grid.setTextMatrix(kHeadingRow, first + c, headings[c]);
        grid.setColDataType(first + c, text::DataType::Text);
    }
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const int row = kFirstDataRow + int(r);
        for (int c = 0; c < table.rows[r].size(); ++c)
            grid.setTextMatrix(row, first + c, table.rows[r][c]);
        if (r < table.marked.size() && table.marked[r])
            grid.setTextMatrix(row, first + int(table.headings.size()),
                               QStringLiteral("not a duplicate"));
    }
}

} // namespace tabulo::duplicates
