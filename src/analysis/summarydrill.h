#pragma once

#include "analysis/summary.h"
#include "filtering/filterstack.h"

#include <vector>

namespace tabulo {
class GridModel;
}

// The drill back from a summary to the ledger: the ordinary filter steps that keep
// exactly the lines of the chosen groups, no more.
namespace tabulo::analysis {

// One group: a text group as Equal on its spelling (as "Is One Of" when the spelling
// holds "#", "?" or "*", or a line's text has white space around it), "(blank)" as
// Equal to the empty text, a period as Between its first and last day, a band as "In
// Band" [low, high), "(not a date)" and "(not a number)" as "Is One Of" their texts.
// Several groups: one "Is One Of" step with every text of their lines. groups are
// indices into summary.groups; the ledger shows the lines the summary was made of.
std::vector<filtering::FilterEntry> drillEntries(const GridModel &ledger, const Summary &summary,
                                                 const std::vector<std::size_t> &groups);

} // namespace tabulo::analysis
