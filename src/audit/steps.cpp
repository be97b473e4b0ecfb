#include "audit/steps.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"

#include <QStringList>

namespace tabulo::audit {

QString stepWords(const filtering::StepReport &report)
{
    QStringList words;
    if (!report.sortWords.isEmpty())
        words << report.sortWords;
    else if (report.entry.sortCode == QLatin1Char('N') && !report.heading.isEmpty())
        words << QStringLiteral("Not sorted on: ") + report.heading;
    if (!report.filterWords.isEmpty())
        words << report.filterWords;
    if (words.isEmpty())
        return QStringLiteral("No change");
    return words.join(QStringLiteral(", "));
}

void FilterSteps::ledgerLoaded(const GridModel &ledger, const filtering::FilterEntry &base)
{
    m_steps.clear();
    FilterStep step;
    step.index = 1;
    step.words = filtering::entrySortCaption(ledger, base).trimmed();
    if (step.words.isEmpty())
        step.words = QStringLiteral("No change");
    step.kept = std::max(0, ledger.Rows() - kFirstDataRow);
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
        m_steps.push_back(unknown);
    }
    m_steps.push_back(stepOf(report));
}

FilterStep stepOf(const filtering::StepReport &report)
{
    FilterStep step;
    step.index = report.index;
    step.words = stepWords(report);
    step.removed = report.removed;
    step.kept = report.shownBefore - report.removed;
    step.removedAmount = report.removedAmount;
    step.unreadAmount = report.unreadAmount;
    return step;
}

std::vector<FilterStep> keptSteps(const filtering::KeptSteps &kept, int shownSteps)
{
    std::vector<FilterStep> steps;
    for (const filtering::KeptSteps::Step &keptStep : kept.steps()) {
        FilterStep step = stepOf(keptStep.applied);
        step.index = shownSteps + int(steps.size()) + 1;
        steps.push_back(std::move(step));
    }
    return steps;
}

int backPressesTo(int index, int entryCount)
{
    if (index < 1 || index >= entryCount)
        return 0;
    return entryCount - index;
}

} // namespace tabulo::audit
