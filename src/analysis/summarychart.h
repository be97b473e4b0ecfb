#pragma once

#include "analysis/summary.h"

#include <QString>

#include <cstddef>
#include <vector>

// A summary as bars: what its chart draws and what a click on a bar drills into.
namespace tabulo::analysis {

struct ChartBar
{
    QString label;
    int count = 0;
    // The sum of the first total column (the bar's length); the line count when the
    // summary has no total column.
    text::AmountSum amount;
    // The groups the bar stands for, as indices into the summary's groups.
    std::vector<std::size_t> groups;
};

// The most bars a chart of groups shows before the rest go into one bar.
constexpr std::size_t kMostBars = 20;

// A date summary's periods in time order, then its blank and unreadable groups; any
// other summary's twenty groups with the largest first total (by signed value), largest
// first, and the rest as one bar "N others".
std::vector<ChartBar> chartBars(const Summary &summary);

} // namespace tabulo::analysis
