#include "filtering/duplicatestep.h"

#include "filtering/hiderows.h"
#include "grid/gridmodel.h"

namespace tabulo::filtering {

FilterEntry duplicatesEntry(const GridModel &grid, const duplicates::Rule &rule,
                            const std::optional<QString> &groupKey)
{
    const duplicates::StepValues values = duplicates::stepValues(grid, rule, groupKey);
    FilterEntry entry;
    entry.filterColumn = std::int16_t(rule.columns.empty() ? 0 : rule.columns.front());
    entry.columnKey = grid.ColumnKey(entry.filterColumn);
    entry.value1 = values.value1;
    entry.value2 = values.value2;
    entry.comparison = Comparison::PossibleDuplicates;
    return entry;
}

void applyDuplicatesStep(FilterContext &context, const duplicates::Rule &rule,
                         const std::optional<QString> &groupKey)
{
    context.stack.currentFilter = duplicatesEntry(context.ledger, rule, groupKey);
    context.stack.pushFilter();
    applyFilterSort(context, context.stack.entryCount());
}

QString duplicatesCaption(const GridModel &grid, const duplicates::StepRule &step)
{
    QString piece =
        QStringLiteral("Possible duplicates: ") + duplicates::ruleWords(grid, step.rule);
    if (step.groupKey)
        piece +=
            QStringLiteral(": ") + step.groupKey->split(QChar(0x1f)).join(QStringLiteral(", "));
    return piece;
}

int duplicateRows(FilterContext &context, RemovedTally *tally)
{
    GridModel &grid = context.ledger;
    const FilterEntry &entry = context.stack.currentFilter;
    // The values as stored: the column keys and the group's texts keep their case.
    const std::optional<duplicates::StepRule> step =
        duplicates::readStepValues(grid, entry.value1, entry.value2);
    if (!step)
        return -1;
    const std::vector<std::uint8_t> kept = duplicates::stepRows(grid, *step);
    const int visited = hideFailingNumbers(
        grid, [&] { return [&](int row) { return kept[std::size_t(row)] != 0; }; }, tally);
    context.filterCaption += duplicatesCaption(grid, *step) + QStringLiteral("  ");
    return visited;
}

} // namespace tabulo::filtering
