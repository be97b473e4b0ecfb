/*
 * Words a finished search for display, one row a group and a summary for the whole, without
 * searching again. The rules must be the list the search was given, as each group points into it
 * by index. Group and overall amounts go through the same wording, which also tells of lines left
 * out of the sum.
 */
#include "duplicates/resulttable.h"

#include "text/decimal.h"

#include <set>

namespace tabulo::duplicates {

QString atRiskText(const text::AmountSum &sum, int unreadAmounts)
{
    // Tested before the value is used, and the count of unread lines is then dropped.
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
        // A rule without an amount column shows an empty cell, not a zero.
        table.rows.push_back(
            {ruleWords(grid, rule), group.texts.join(QStringLiteral(", ")),
             QString::number(group.rows.size()),
             rule.amountColumn < 0 ? QString() : atRiskText(group.atRisk, group.unreadAmounts)});
        // Pushed once a row, so both lists share their indexes.
        table.marked.push_back(isMarked && isMarked(group));
        lines.insert(group.rows.begin(), group.rows.end());
    }
    const qsizetype groups = qsizetype(result.groups.size());
    if (groups == 0) {
        table.summary = QStringLiteral("No possible duplicates");
        return table;
    }
    // The set counts first lines too: groups of rows 3, 8, 9 and 3, 8 give "2 groups" and "3
    // lines".
    table.summary = QStringLiteral("%1 %2 of possible duplicates, %3 lines: %4 at risk")
                        .arg(groups)
                        .arg(groups == 1 ? QStringLiteral("group") : QStringLiteral("groups"))
                        .arg(lines.size())
                        .arg(atRiskText(result.wholeAtRisk, result.unreadAmounts));
    return table;
}

} // namespace tabulo::duplicates
