/*
 * Keeps the filter steps as a chain in which the amounts a step keeps are those the step before it
 * kept, less what it removed, taken from the engine's reports and not from the grid.
 * ledgerLoaded() starts the chain with every line; stepApplied() replaces one entry and cuts those
 * after it, whose amounts rested on it. keptSteps() carries the chain on past the shown steps
 * without changing them.
 */
#include "audit/steps.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"

#include <QStringList>

namespace tabulo::audit {

QString stepWords(const filtering::StepReport &report)
{
    QStringList words;
    if (!report.sortWords.trimmed().isEmpty())
        words << report.sortWords.trimmed();
    if (!report.filterWords.trimmed().isEmpty())
        words << report.filterWords.trimmed();
    if (words.isEmpty())
        return QStringLiteral("No change");
    return words.join(QStringLiteral(", "));
}

void FilterSteps::ledgerLoaded(const GridModel &ledger, const ColumnAmounts &allLines)
{
    m_steps.clear();
    m_allLines = allLines;
    // Rows before kFirstDataRow are not ledger lines; a grid with fewer rows than that counts as 0
    // lines, not as a negative number.
    m_lines = std::max(0, ledger.Rows() - kFirstDataRow);
    FilterStep step;
    step.index = 1;
    step.words = kAsLoadedWords;
    step.kept = m_lines;
    step.keptAmounts = allLines;
    step.removedAmounts.assign(allLines.size(), LinesAmount{text::Amount{}, 0, {}});
    step.applied = false;
    m_steps.push_back(step);
}

void FilterSteps::stepApplied(const filtering::StepReport &report)
{
    if (report.index < 1)
        return;
    // With five steps listed, index 3 gives 2 here: the list is cut to two and the new step
    // becomes the third. Index 1 replaces the as-loaded entry.
    const std::size_t at = std::size_t(report.index) - 1;
    if (m_steps.size() > at)
        m_steps.resize(at);
    // Steps the model never heard of (there should be none) stay listed by number.
    while (m_steps.size() < at) {
        FilterStep unknown;
        unknown.index = int(m_steps.size()) + 1;
        unknown.words = QStringLiteral("(not applied)");
        unknown.keptAmounts.resize(m_allLines.size());
        unknown.removedAmounts.resize(m_allLines.size());
        m_steps.push_back(unknown);
    }
    // The first entry starts from every line; each later one from what the step
    // before it kept.
    m_steps.push_back(stepOf(report, at == 0 ? m_allLines : m_steps.back().keptAmounts));
}

FilterStep stepOf(const filtering::StepReport &report, const ColumnAmounts &before)
{
    FilterStep step;
    step.index = report.index;
    step.words = stepWords(report);
    step.removed = report.removed;
    // With 617 lines shown before and 562 removed, 55 are kept.
    step.kept = report.shownBefore - report.removed;
    for (std::size_t k = 0; k < before.size(); ++k) {
        LinesAmount removed;
        if (k < report.removedAmounts.size())
            removed = LinesAmount::of(report.removedAmounts[k]);
        else if (report.removed == 0)
            removed.sum = text::Amount{};
        step.removedAmounts.push_back(removed);
        step.keptAmounts.push_back(before[k].less(removed));
    }
    return step;
}

std::vector<FilterStep> keptSteps(const filtering::KeptSteps &kept, const FilterSteps &shown)
{
    std::vector<FilterStep> steps;
    const int shownSteps = int(shown.steps().size());
    ColumnAmounts before =
        shown.steps().empty() ? shown.allLines() : shown.steps().back().keptAmounts;
    for (const filtering::KeptSteps::Step &keptStep : kept.steps()) {
        FilterStep step = stepOf(keptStep.applied, before);
        // The number from the report is replaced: after three shown steps, the kept ones read 4, 5
        // and so on.
        step.index = shownSteps + int(steps.size()) + 1;
        before = step.keptAmounts;
        steps.push_back(std::move(step));
    }
    return steps;
}

ColumnAmounts FilterSteps::removedAmounts() const
{
    ColumnAmounts removed(m_allLines.size(), LinesAmount{text::Amount{}, 0, {}});
    for (const FilterStep &step : m_steps) {
        for (std::size_t k = 0; k < removed.size() && k < step.removedAmounts.size(); ++k)
            removed[k] = removed[k].plus(step.removedAmounts[k]);
    }
    return removed;
}

int backPressesTo(int index, int entryCount)
{
    if (index < 1 || index >= entryCount)
        return 0;
    // With five entries, going back to step 2 takes 3 presses.
    return entryCount - index;
}

} // namespace tabulo::audit
