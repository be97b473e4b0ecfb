#pragma once

#include "filtering/captionwords.h"
#include "filtering/filterstack.h"
#include "filtering/tally.h"
#include "filtering/wildcards.h"
#include "grid/gridrows.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

namespace tabulo {
class GridModel;
namespace duplicates {
struct Group;
struct Rule;
} // namespace duplicates
} // namespace tabulo

// Turns the filter stack into what the ledger grid shows: which data rows are hidden,
// the order of the rows, and the caption row that describes the active sort and
// filters. Works on the ledger grid only through GridModel and needs no window.
namespace tabulo::filtering {

// The first ledger column of the entries' own data (columns 0 and 1 hold the account
// code and the report columns).
constexpr int kFirstDataCol = 2;

// What one entry did to the ledger's rows, told to the host as the entry is applied.
// The counts are those of the application itself: no further pass over the rows.
struct StepReport
{
    int index = 0; // the entry's slot on the stack
    FilterEntry entry;
    QString heading; // the heading of the entry's column
    // The sort caption in force once the entry is applied, trimmed ("Sorted on:
    // Date(ASC)"): the one it set, or the one it left as it was; empty when the caption
    // row shows no sort.
    QString sortWords;
    QString filterWords; // what it added to the filter caption ("Description=PIG FEED"), or
                         // empty when it does not filter
    int shownBefore = 0; // data rows shown when the entry was applied
    int removed = 0;     // of those, the rows it hid
    // The amounts of the removed rows in each of the context's tally columns, in their
    // order.
    std::vector<AmountTally> removedAmounts;
};

// What an application of the stack asks of the windows around the grid. Each is
// optional; the shell wires them.
class KeptSteps;

struct FilterHost
{
    // Recomputes the totals under the ledger over the rows now visible.
    std::function<void()> computeLedgerTotals;
    // Sets the mouse pointer back to the default.
    std::function<void()> restoreMousePointer;
    // Enables or disables the pop-up items "Remove Last Filter" and "Remove All Filters".
    std::function<void(bool enabled)> setRemoveItemsEnabled;
    // Enables or disables the main toolbar's Back button.
    std::function<void(bool enabled)> setBackEnabled;
    // Told what each entry did, in stack order, as the entries are applied.
    std::function<void(const StepReport &)> stepApplied;
    // Whether a group that a Possible Duplicates step finds is marked "not a
    // duplicate" (the step then leaves it out); none: no group is.
    std::function<bool(const duplicates::Rule &, const duplicates::Group &)> duplicateMarked;
};

// Everything a sort or filter step of the ledger reads and writes. The references
// belong to the analysis window (grid, captions) and to the program-wide values
// (stack); the cells are copies of the values of the last right-click.
struct FilterContext
{
    FilterContext(GridModel &ledgerGrid, FilterStack &filterStack, QString &filterCaptionText,
                  QString &sortCaptionText)
        : ledger(ledgerGrid), stack(filterStack), filterCaption(filterCaptionText),
          sortCaption(sortCaptionText)
    {
    }

    GridModel &ledger;
    FilterStack &stack;
    QString &filterCaption;
    QString &sortCaption;
    // The cell of the last right-click (any grid), selected again after each application.
    int menuRow = 0;
    int menuCol = 0;
    // The cell of the last right-click on the ledger grid.
    int ledgerMenuRow = 0;
    int ledgerMenuCol = 0;
    // The columns whose amounts a step report adds up over the rows the step removed
    // (the columns marked for totals, where they stand now); none: only the rows are
    // counted.
    std::vector<int> tallyColumns;
    FilterHost host;
    // Where the going-back commands keep the steps they take off the stack; none when
    // null.
    KeptSteps *keptSteps = nullptr;
};

// With add absent, replays every entry of the stack on a clean grid; with add given,
// applies only that entry on top of what is shown (entry 1 first shows every row
// again). Then sorts, selects (menuRow, menuCol) again (the cursor cell alone when that
// is no cell of the ledger and the rows were sorted), writes the caption row and hands
// over to the host (totals, pointer, remove items, Back).
void applyFilterSort(FilterContext &context, std::optional<int> add = std::nullopt);
// Applies currentFilter: its sort, then its filter with the values in upper case.
void applyEntry(FilterContext &context);
// Sets the sort keys and sortCaption from currentFilter.
void setEntrySort(FilterContext &context);
// Hides the visible data rows that fail currentFilter's comparison, with value1 and
// value2 given in upper case, and extends filterCaption.
void filterRows(FilterContext &context, const QString &value1, const QString &value2);

} // namespace tabulo::filtering
