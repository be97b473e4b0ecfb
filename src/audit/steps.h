#pragma once

#include "filtering/filterengine.h"
#include "filtering/keptsteps.h"
#include "text/decimal.h"

#include <QString>

#include <vector>

namespace tabulo {
class GridModel;
}

// The ledger's filter steps as an audit trail: each entry of the filter stack, from the
// base entry on, in the words of the caption row, with the lines it kept and removed
// and the amount it removed, as the filter engine reported them the last time the
// entry was applied.
namespace tabulo::audit {

struct FilterStep
{
    int index = 0;
    QString words;
    int kept = 0;
    int removed = 0;
    values::AmountSum removedAmount;
    QString unreadAmount; // a removed line's amount that did not read, the first one
    // False for the base entry of a ledger just loaded: its sort has not been applied
    // and the lines stand in the file's order.
    bool applied = true;
};

// The words of a step: its sort caption and its filter piece, as the caption row
// shows them ("Sorted on: Date(ASC)", "Description=PIG FEED").
QString stepWords(const filtering::StepReport &report);

// The step an entry's report describes.
FilterStep stepOf(const filtering::StepReport &report);
// The steps kept from going back, as they read after the shownSteps steps shown,
// numbered on from them, each with what it did the last time it was applied.
std::vector<FilterStep> keptSteps(const filtering::KeptSteps &kept, int shownSteps);

// The presses of Back that take a ledger whose stack holds entryCount entries back to
// step index (from 1): each undoes the last step. 0 for the last step, and for an index
// that is no step.
int backPressesTo(int index, int entryCount);

class FilterSteps final
{
public:
    // A ledger was loaded: the base entry alone, over every line, not yet applied.
    void ledgerLoaded(const GridModel &ledger, const filtering::FilterEntry &base);
    void clear() { m_steps.clear(); }
    // An entry was applied: its step takes the report, and every later step goes (the
    // entries after it are applied next, or were removed from the stack).
    void stepApplied(const filtering::StepReport &report);

    const std::vector<FilterStep> &steps() const { return m_steps; }

private:
    std::vector<FilterStep> m_steps;
};

} // namespace tabulo::audit
