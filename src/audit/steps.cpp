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
    m_lines = std::max(0, ledger.Rows() - kFirstDataRow);
    FilterStep step;
    step.index = 1;
    step.words = kAsLoadedWords;
    step.kept = m_lines;
    step.keptAmounts = allLines;
    step.removedAmounts.assign(allLines.size(), LinesAmount{values::Amount{}, 0, {}});
    step.applied = false;
    m_steps.push_back(step);
}

void FilterSteps::stepApplied(const filtering::StepReport &report)
{
    if (report.index < 1)
        return;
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
    FilterStep step;
    step.index = report.index;
    step.words = stepWords(report);
    step.removed = report.removed;
    step.kept = report.shownBefore - report.removed;
    // The first entry starts from every line; each later one from what the step
    // before it kept.
    const ColumnAmounts &before = at == 0 ? m_allLines : m_steps.back().keptAmounts;
    for (std::size_t k = 0; k < m_allLines.size(); ++k) {
        LinesAmount removed;
        if (k < report.removedAmounts.size())
            removed = LinesAmount::of(report.removedAmounts[k]);
        else if (report.removed == 0)
            removed.sum = values::Amount{};
        step.removedAmounts.push_back(removed);
        step.keptAmounts.push_back(k < before.size() ? before[k].less(removed) : LinesAmount{});
    }
    m_steps.push_back(step);
}

ColumnAmounts FilterSteps::removedAmounts() const
{
    ColumnAmounts removed(m_allLines.size(), LinesAmount{values::Amount{}, 0, {}});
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
    return entryCount - index;
}

} // namespace tabulo::audit
