#pragma once

#include "duplicates/duplicates.h"
#include "filtering/filterengine.h"

#include <QString>

#include <optional>

// The filter step "Possible Duplicates": it keeps the lines of the groups its duplicate
// rules find among the lines shown before it, or of one of those groups, and is found
// again by the same rules whenever the stack replays. The rules and their parameters
// stand in the entry's two values (duplicates::stepValues); the entry's column is the
// first rule's first column. Groups the host says are marked "not a duplicate"
// (FilterHost::duplicateMarked) are left out unless the step keeps them.
namespace tabulo::filtering {

struct RemovedTally;

// The entry of such a step for the ledger grid as it stands.
FilterEntry duplicatesEntry(const GridModel &grid, const duplicates::Step &step);

// Pushes that entry and applies it on top of what is shown.
void applyDuplicatesStep(FilterContext &context, const duplicates::Step &step);

// The caption piece of such a step: "Possible duplicates: Supplier, Amount within 7
// days" ("; " between rules), with ": " and the group's texts after it for a step of
// one group, and " (marked groups too)" for a step that keeps the marked groups.
QString duplicatesCaption(const GridModel &grid, const duplicates::Step &step);

// Applies currentFilter, a Possible Duplicates entry: hides the shown rows it does not
// keep, counting them into tally (which may be null), and adds its piece and two spaces
// to the filter caption. Returns the number of shown rows it judged; an entry whose
// values do not read as a rule on the grid's columns (a column gone) does not filter:
// -1, as for an entry without a comparison.
int duplicateRows(FilterContext &context, RemovedTally *tally);

} // namespace tabulo::filtering
