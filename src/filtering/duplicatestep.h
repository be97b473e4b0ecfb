#pragma once

#include "duplicates/duplicates.h"
#include "filtering/filterengine.h"

#include <QString>

#include <optional>

// The filter step "Possible Duplicates": it keeps the lines of the groups a duplicate
// rule finds among the lines shown before it, or of one of those groups, and is found
// again by the same rule whenever the stack replays. The rule and its parameters stand
// in the entry's two values (duplicates::stepValues); the entry's column is the rule's
// first column.
namespace tabulo::filtering {

struct RemovedTally;

// The entry of such a step for the ledger grid as it stands.
FilterEntry duplicatesEntry(const GridModel &grid, const duplicates::Rule &rule,
                            const std::optional<QString> &groupKey = std::nullopt);

// Pushes that entry and applies it on top of what is shown.
void applyDuplicatesStep(FilterContext &context, const duplicates::Rule &rule,
                         const std::optional<QString> &groupKey = std::nullopt);

// The caption piece of such a step: "Possible duplicates: Supplier, Amount within 7
// days", with ": " and the group's texts after it for a step of one group.
QString duplicatesCaption(const GridModel &grid, const duplicates::StepRule &step);

// Applies currentFilter, a Possible Duplicates entry: hides the shown rows it does not
// keep, counting them into tally (which may be null), and adds its piece and two spaces
// to the filter caption. Returns the number of shown rows it judged; an entry whose
// values do not read as a rule on the grid's columns (a column gone) does not filter:
// -1, as for an entry without a comparison.
int duplicateRows(FilterContext &context, RemovedTally *tally);

} // namespace tabulo::filtering
