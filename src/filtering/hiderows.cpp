/*
 * Collects the amounts of rows a filter removes, then turns the row verdicts into hidden rows and
 * one combined tally. Each part of the rows fills its own PartTally, so merging happens only in
 * hideFailed, once the verdicts are complete.
 */
#include "filtering/hiderows.h"

namespace tabulo::filtering {

void PartTally::add(const values::AmountReader &reader, QByteArrayView text)
{
    values::Amount value;
    const values::AmountRead read = reader.read(text, &value);
    // Blank cells count neither as amounts nor as unread; of the texts that fail to read, only the
    // first is kept.
    if (read == values::AmountRead::Number)
        amount.add(value);
    else if (read != values::AmountRead::Blank && unread.isEmpty())
        unread = text.toByteArray();
}

void PartTally::add(const values::AmountReader &reader, const GridModel &grid,
                    const ColumnNumbers *numbers, int row, int col)
{
    if (numbers) {
        switch (numbers->kind(row)) {
        case ColumnNumbers::Kind::Blank:
            return;
        case ColumnNumbers::Kind::Amount:
            amount.add(numbers->amount(row));
            return;
        // Goes on to the cell's text below, which is needed to report it as unread.
        case ColumnNumbers::Kind::Other:
            break;
        }
    }
    add(reader, grid.textUtf8(row, col));
}

// Hides the runs of failing rows, together with the hidden rows between them, in one
// call each, and adds the parts' tallies up in order.
void hideFailed(GridModel &grid, const std::vector<std::uint8_t> &verdicts,
                const std::vector<PartTally> &partTallies, RemovedTally *tally)
{
    const int rows = grid.Rows();
    int runStart = -1;
    int failed = 0;
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
        const int row = kFirstDataRow + int(i);
        // A Hidden verdict neither starts nor ends a run: Failed, Hidden, Failed, Passed hides
        // three rows in one call but counts two as removed.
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
    // A run still open here reaches the last row, as no passing row closed it.
    if (runStart >= 0)
        grid.setRowsHidden(runStart, rows - 1, true);
    if (tally) {
        tally->removed = failed;
        for (const PartTally &part : partTallies) {
            tally->amount.add(part.amount);
            if (tally->unread.isEmpty() && !part.unread.isEmpty())
                tally->unread = QString::fromUtf8(part.unread);
        }
    }
}

} // namespace tabulo::filtering
