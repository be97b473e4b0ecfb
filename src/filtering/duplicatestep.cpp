/*
 * Packs a duplicate search into the two values of a stack entry and, whenever filterRowsTallied
 * reaches that entry, unpacks it again to hide rows. The step travels between the two only as
 * those values, so both directions must agree on their format.
 */
#include "filtering/duplicatestep.h"

#include "filtering/hiderows.h"
#include "grid/gridmodel.h"

namespace tabulo::filtering {

FilterEntry duplicatesEntry(const GridModel &grid, const duplicates::Step &step)
{
    const duplicates::StepValues values = duplicates::stepValues(grid, step);
    FilterEntry entry;
    // Without a rule or a column in the first rule, the entry falls back to column 0.
    const bool column = !step.rules.empty() && !step.rules.front().columns.empty();
    entry.filterColumn = std::int16_t(column ? step.rules.front().columns.front() : 0);
    entry.columnKey = grid.ColumnKey(entry.filterColumn);
    entry.value1 = values.value1;
    entry.value2 = values.value2;
    entry.comparison = Comparison::PossibleDuplicates;
    return entry;
}

void applyDuplicatesStep(FilterContext &context, const duplicates::Step &step)
{
    context.stack.currentFilter = duplicatesEntry(context.ledger, step);
    context.stack.pushFilter();
    // The count after the push is the new entry's index, so only that entry is applied.
    applyFilterSort(context, context.stack.entryCount());
}

QString duplicatesCaption(const GridModel &grid, const duplicates::Step &step)
{
    QStringList rules;
    for (const duplicates::Rule &rule : step.rules)
        rules << duplicates::ruleWords(grid, rule);
    QString piece = QStringLiteral("Possible duplicates: ") + rules.join(QStringLiteral("; "));
    // A key of two texts joined by 0x1f, A and B, adds ": A, B".
    if (step.groupKey)
        piece +=
            QStringLiteral(": ") + step.groupKey->split(QChar(0x1f)).join(QStringLiteral(", "));
    if (step.showMarked)
        piece += QStringLiteral(" (marked groups too)");
    return piece;
}

int duplicateRows(FilterContext &context, RemovedTally *tally)
{
    GridModel &grid = context.ledger;
    const FilterEntry &entry = context.stack.currentFilter;
    // The values as stored: the column keys and the group's texts keep their case.
    const std::optional<duplicates::Step> step =
        duplicates::readStepValues(grid, entry.value1, entry.value2);
    if (!step)
        return -1;
    // Judged for the whole grid before any row is hidden, then looked up by row number.
    const std::vector<std::uint8_t> kept =
        duplicates::stepRows(grid, *step, context.host.duplicateMarked);
    const int visited = hideFailingNumbers(
        grid, [&] { return [&](int row) { return kept[std::size_t(row)] != 0; }; }, tally);
    // applyEntryReported chops exactly these two spaces off.
    context.filterCaption += duplicatesCaption(grid, *step) + QStringLiteral("  ");
    return visited;
}

} // namespace tabulo::filtering
