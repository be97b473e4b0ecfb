/*
 * Turns the verdicts of a filter pass into hidden rows, in as few grid calls as the passing rows
 * allow, and then merges the parts' tallies.
 */
#include "filtering/hiderows.h"

#include "text/checkpoint.h"

namespace tabulo::filtering {

void hideFailed(GridModel &grid, const std::vector<std::uint8_t> &verdicts,
                const std::vector<PartTally> &partTallies, RemovedTally *tally)
{
    const int rows = grid.Rows();
    int runStart = -1;
    int failed = 0;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        // Hiding millions of rows one run at a time takes a while: turns between.
        if (i % 65536 == 0)
            text::checkpoint();
        const int row = kFirstDataRow + int(i);
        // Only a passing row ends a run. Failed, Hidden, Failed, Passed gives one call over the
        // first three rows, yet counts two removed, since already hidden rows are not counted.
        if (verdicts[i] == Passed) {
            if (runStart >= 0) {
                grid.setRowsHidden(runStart, row - 1, true);
                runStart = -1;
            }
        } else if (verdicts[i] == Failed) {
            ++failed;
            if (runStart < 0)
                runStart = row;
        }
    }
    // A run still open after the last verdict reaches the grid's end.
    if (runStart >= 0)
        grid.setRowsHidden(runStart, rows - 1, true);
    if (tally) {
        tally->removed = failed;
        tally->amounts.clear();
        tally->amounts.resize(tally->columns.size());
        for (const PartTally &part : partTallies)
            part.addTo(tally->amounts);
    }
}

} // namespace tabulo::filtering
