#pragma once

#include <QPointer>
#include <QString>

#include <functional>

namespace tabulo {
class GridModel;
}

// Looking for a text in a grid: the search behind the Find dialog and "Find Again".
namespace tabulo::find {

// What the program remembers between searches. The main window owns one and mirrors
// the two enabled flags onto its "&Find" and "Find Again" menu items.
struct FindState
{
    // Search text and grid of the last successful search; they change only when a
    // search finds something. The grid is guarded: a grid that is gone leaves null.
    QString lastFindText;
    QPointer<GridModel> lastFindGrid;
    bool findAgainEnabled = false; // "Find Again" is disabled until a search succeeds
    bool findEnabled = true;
    // Called after every search that changed the flags above.
    std::function<void(const FindState &)> menuStateChanged;
};

// Searches the grid for text, ignoring case, in every column from 1 on (hidden
// columns included) and every visible row below the headings: from the first row
// when fromTop is set, otherwise from the row after the cursor, starting over at the
// top when the cursor is on the last row. There is no wrap-around: rows above the
// start are not searched. A row hidden by a filter cannot be seen, so it is passed
// over and the search goes on to the next visible match.
//
// On a match in row r: "Find Again" is enabled, the text and grid are remembered, the
// cell in row r at the first visible non-fixed column is brought into view and
// selected (the cursor moves there) and the grid gets the focus; returns r. Without
// a match: "Find Again" is disabled, "&Find" enabled, the box "No matching Record" is
// shown, and the result is -1. An empty text matches the first row with a non-empty
// cell.
int findInGrid(const QString &text, GridModel &grid, bool fromTop, FindState &state);

// "Find Again": the last successful search once more, in its grid, from the row after
// the cursor. Returns the row found, or -1 (also when nothing was found before or the
// grid is gone, in which case nothing else happens).
int findAgain(FindState &state);

} // namespace tabulo::find
