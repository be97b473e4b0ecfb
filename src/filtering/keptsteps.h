#pragma once

#include "filtering/filterengine.h"

#include <QString>

#include <vector>

// The ledger's steps that going back took off the filter stack, kept with what each
// did the last time it was applied, so that a look back is never a loss: the kept steps
// can be applied again, in their order, through the stack's own push and application.
// They stay for as long as no new step is taken; a step taken that is the first kept
// one (as when it is applied again) leaves the others kept. A step is the same step
// when it sorts and filters alike on the same column: by its key where it has one,
// wherever a layout has moved the column since.
namespace tabulo::filtering {

class KeptSteps final
{
public:
    struct Step
    {
        FilterEntry entry;  // as its stack slot held it, its column key included
        StepReport applied; // what it did the last time it was applied
    };

    // A ledger was loaded: nothing is kept, nothing applied.
    void clear();
    // Makes the context's step reports reach this record and its going-back commands
    // keep what they take off the stack; the host's own stepApplied is still told.
    void follow(FilterContext &context);
    // What an entry did, as the engine reports it: an entry on top of the entries
    // already applied is a new step, any other a replay.
    void stepApplied(const StepReport &report);
    // The entries after slot index are about to go off the stack: they are kept in
    // front of those kept before, which follow them.
    void keepAfter(const FilterStack &stack, int index);

    const std::vector<Step> &steps() const { return m_kept; }
    bool empty() const { return m_kept.empty(); }

private:
    std::vector<StepReport> m_applied; // the last report of each entry on the stack
    std::vector<Step> m_kept;
};

// Applies the first count kept steps again, one after the other, each pushed on the
// stack and applied on top as a new step is; a count beyond the kept steps applies them
// all. The context must follow the record (KeptSteps::follow).
void reapplyKeptSteps(FilterContext &context, KeptSteps &kept, int count);

} // namespace tabulo::filtering
