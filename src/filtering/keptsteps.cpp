/*
 * Keeps a record of what each entry on the stack did, and a list of the steps taken off it. Step
 * reports feed the record, going back moves its tail to the front of the kept list, and applying a
 * kept step again sends a report that takes it off that list.
 */
#include "filtering/keptsteps.h"

#include <algorithm>

namespace tabulo::filtering {

namespace {

// With a column key the column number is not compared, as a layout may have changed it; without
// one, the number decides.
bool sameStep(const FilterEntry &a, const FilterEntry &b)
{
    return a.sortCode == b.sortCode && a.columnKey == b.columnKey &&
           (!a.columnKey.isEmpty() || a.filterColumn == b.filterColumn) && a.value1 == b.value1 &&
           a.value2 == b.value2 && a.comparison == b.comparison;
}

} // namespace

void KeptSteps::clear()
{
    m_applied.clear();
    m_kept.clear();
}

void KeptSteps::follow(FilterContext &context)
{
    context.keptSteps = this;
    // The callback holds this record's address, so the record must outlive its use by the context.
    // The record is brought up to date before the earlier callback runs.
    context.host.stepApplied =
        [this, next = std::move(context.host.stepApplied)](const StepReport &report) {
            stepApplied(report);
            if (next)
                next(report);
        };
}

void KeptSteps::stepApplied(const StepReport &report)
{
    if (report.index < 1)
        return;
    const std::size_t at = std::size_t(report.index) - 1;
    if (at >= m_applied.size()) {
        // A new step: the first kept one taken again, or another, after which the kept
        // steps no longer follow from what is shown.
        if (!m_kept.empty() && at == m_applied.size() &&
            sameStep(m_kept.front().entry, report.entry))
            m_kept.erase(m_kept.begin());
        else
            m_kept.clear();
        // May leave gaps below the new place; their reports keep index 0, by which keepAfter knows
        // them as unrecorded.
        m_applied.resize(at + 1);
    }
    m_applied[at] = report;
}

void KeptSteps::keepAfter(const FilterStack &stack, int index)
{
    index = std::max(index, 0);
    std::vector<Step> taken;
    for (int slot = index + 1; slot <= stack.entryCount(); ++slot) {
        Step step;
        step.entry = stack.entry(slot);
        const std::size_t at = std::size_t(slot) - 1;
        if (at < m_applied.size() && m_applied[at].index == slot) {
            step.applied = m_applied[at];
        } else {
            step.applied.index = slot;
            step.applied.entry = step.entry;
        }
        taken.push_back(std::move(step));
    }
    // Cutting the record makes the next report for these slots count as a new step. Going back to
    // entry 2 leaves two reports, so a report with index 3 is new again.
    if (m_applied.size() > std::size_t(index))
        m_applied.resize(std::size_t(index));
    m_kept.insert(m_kept.begin(), std::make_move_iterator(taken.begin()),
                  std::make_move_iterator(taken.end()));
}

void reapplyKeptSteps(FilterContext &context, KeptSteps &kept, int count)
{
    // The entries are taken first: each application takes its step off the record.
    std::vector<FilterEntry> entries;
    for (const KeptSteps::Step &step : kept.steps()) {
        if (int(entries.size()) >= count)
            break;
        entries.push_back(step.entry);
    }
    for (const FilterEntry &entry : entries) {
        context.stack.currentFilter = entry;
        context.stack.pushFilter();
        // Passing the top index applies this entry alone, on the rows the earlier steps left
        // shown.
        applyFilterSort(context, context.stack.entryCount());
    }
}

} // namespace tabulo::filtering
