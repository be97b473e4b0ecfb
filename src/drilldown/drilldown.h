#pragma once

#include "core/messages.h"

#include <QString>

#include <optional>

namespace tabulo {
class GridModel;
}

// Moving down through the levels of a report: the cursor highlight of the level grids,
// the Ctrl and Shift selection of Level 2, and the double-click decisions that lead
// from Level 1 or Level 1/2 to the Level 2 view of a group, and from code cells to the
// ledger entries behind them.
//
// Level grids (Level 1/2, Level 1, Level 2; told apart by the last character of their
// Name: 0, 1, 2) have heading rows 0 to 3 and fixed columns 0 to 4: column 0 the row
// type, 1 the drill flag, 2 the code, 3 and 4 the texts; values from column 5, level
// column c showing report column c + 5. The report grid holds the report as loaded:
// row 1 column 0 the ledger folder, report rows from row 3 with the group field in
// column 0, the code in column 4, the ledger file in column 5 and the title in column 9.
//
// The decisions are functions over the grids and the state that change cell colours
// where the behaviour says so and return what the analysis window is to do next.
namespace tabulo::drilldown {

// How the last selection of Level 2 was made from the keyboard, which decides how Enter
// drills once the modifier is let go: the cells toggled with Ctrl+Space drill as a Ctrl
// double-click does, the range extended with Shift and an arrow as a Shift double-click.
enum class KeySelection { None, Ctrl, Shift };

// Selection modes of Level 2 and the drill values.
struct DrillState
{
    bool ctrlSelect = false;
    bool shiftSelect = false;
    KeySelection keySelection = KeySelection::None;
    // On Level 2 yellow means selected, so a new Level 2 opens with no cell highlighted;
    // its cursor highlight starts with the user's first move of the cursor.
    bool cursorShown = false;
};

// What a double-click asks of the analysis window.
struct DrillAction
{
    enum class Kind {
        None,
        BuildLevel2, // groupNumber := groupNumber, groupTitle := groupTitle; build Level 2
        LoadLedger,  // drillCodes, ledgerPeriodFilter := ...; loadfile(file, "3", true);
                     // select page 3; recompute the ledger totals
        Message,     // show message (a refusal or an error)
        RowNote,     // show message (the note a report row carries)
    };
    Kind kind = Kind::None;
    int groupNumber = 0;
    QString groupTitle;
    QString file;     // the ledger file, with "/" separators
    QString groupKey; // LoadLedger: the group the drilled codes were looked up in
    QString drillCodes;
    QString ledgerPeriodFilter;
    MessageBoxRequest message;
};

// Shows the box of a Message or RowNote action; returns whether one was shown.
bool showDrillMessage(const DrillAction &action);

// Message texts.
QString drilldownErrorMessage(); // "Drilldown error!"
QString mixedSelectionMessage(); // the mixed selection of codes
QString differentLedgerFilesMessage();
QString noLedgerFileMessage(const QString &code);
QString ledgerFileMissingMessage(const QString &code, const QString &path);
QString notAGroupNumberMessage(const QString &group, const QString &code);
QString openGroupToolTip();     // "Double-click to open this group"
QString ledgerEntriesToolTip(); // "Double-click to see the entries behind this figure"
inline const QString kKvReportTitle = QStringLiteral("KV Report");

// ---- cursor highlight and selection ----
//
// The selection colours, the grid's Tag that keeps the colour under the cursor and the
// ledger's cursor highlight: grid/selectioncolours.h.

// Moves the highlight of a level grid's cursor cell (the grid's Tag keeps the colour
// the cell had): yellow on a number cell of a row whose drill flag is "Y", light red on
// other cells, the old cell's colour put back.
void highlightCursorCell(GridModel &grid, int oldRow, int oldCol, int newRow, int newCol,
                         bool ctrlSelect, bool shiftSelect);
// The same with the modes of the state; on Level 2 nothing is highlighted until the
// cursor is shown.
void highlightCursorCell(GridModel &grid, int oldRow, int oldCol, int newRow, int newCol,
                         const DrillState &state);
// The user moves Level 2's cursor for the first time (a click on a cell, a key that moves
// the cursor): from now on its cell is highlighted, this one first.
void showLevel2Cursor(GridModel &level2, DrillState &state);
// A level grid whose lines were built anew: its cursor goes to the first figure that
// drills (the first shown value cell when none does), so that the highlight shows at
// once where a double-click leads and follows the first click. The colour saved for the
// old cursor cell is forgotten first: it belongs to none of the new cells.
void placeCursorOnFirstFigure(GridModel &grid);
// What a double-click on the cell opens, for its tool tip: the group of a Level 1 line
// or of a Level 1/2 "Group" line, the ledger entries behind a code's figure on Level 2
// or Level 1/2. Empty for a cell that does not drill.
QString drillToolTip(const GridModel &grid, int row, int col);
// Ctrl-click on Level 2: a yellow cell becomes white; any other cell yellow, except
// light red, light grey and inactive-border cells, which are never selected.
void toggleCellSelection(GridModel &grid, int row, int col);
// A single click on Level 2.
void level2Click(GridModel &level2, const DrillState &state);
// A mouse press on Level 2 (button 1 left): a left press on a data cell shows the cursor.
void level2MousePressed(GridModel &level2, DrillState &state, int button);

// ---- keys ----

// Key codes and the shift state bits of the key notifications.
constexpr int kKeyEnter = 13;
constexpr int kKeySpace = 32;
constexpr int kKeyPageUp = 33; // 33 to 40: Page Up, Page Down, End, Home and the arrows
constexpr int kKeyDown = 40;
constexpr int kKeyC = 67;
constexpr int kKeyContextMenu = 93;
constexpr int kKeyF10 = 121;
constexpr int kShiftMask = 1;
constexpr int kCtrlMask = 2;
constexpr int kAltMask = 4;

// The copy key: C with Ctrl as the only modifier. The Level 1, Level 2 and ledger grids
// copy themselves on it (exporting::copyGridToClipboard); Level 1/2 has no copy key.
bool isCopyKey(int keyCode, int shiftState);

// The context menu's keys: the context-menu key and Shift+F10, which open the grid's
// menu for its cursor cell.
bool isMenuKey(int keyCode, int shiftState);
// A key that moves the cursor (the arrows, Home, End, Page Up, Page Down).
bool isCursorKey(int keyCode);

// What a key asks of the analysis window: Drill is a double-click on the cursor cell,
// which stands in for the mouse cell; ContextMenu opens the grid's menu for the cursor
// cell.
enum class KeyAction { None, CopyGrid, ContextMenu, Drill };
// Level 1: the copy key, Enter, the menu keys. Level 1/2 the same without the copy key.
KeyAction level1KeyDown(int keyCode, int shiftState);
KeyAction level12KeyDown(int keyCode, int shiftState);
// Level 2: the keys of Level 1 and the modifier tracking. Enter with no modifier drills
// in the mode of the last selection made from the keyboard (KeySelection): it sets the
// Ctrl or Shift mode for the drill and ends the keyboard selection.
KeyAction level2KeyDown(DrillState &state, int keyCode, int shiftState);
// The same on the grid: a key that moves the cursor shows it (Ctrl+arrow moves it
// without a highlight, as a held Ctrl does for clicks); Ctrl+Space toggles the cursor
// cell in or out of the selection as a Ctrl-click does; Shift and a cursor key extend
// the range, a plain cursor key ends the keyboard selection.
KeyAction level2KeyPressed(GridModel &level2, DrillState &state, int keyCode, int shiftState);
void level2KeyUp(DrillState &state);
// The ledger: the copy key and the menu keys; Enter does nothing there.
KeyAction level3KeyDown(int keyCode, int shiftState);

// ---- look-ups ----

// The note a code cell may carry: "title|line|line...". Nothing without "|".
std::optional<MessageBoxRequest> showRowNote(const QString &text);

// The ledger file of a code: the first report row whose trimmed group field is the
// group key and whose code is the code exactly; the file is the ledger folder (report
// row 1, column 0) followed by the row's column 5, "\" read as a separator. A folder
// that is not absolute is taken relative to reportFolder, the report file's folder.
// Nullopt when no row matches or the row names no file.
std::optional<QString> findLedgerFile(const GridModel &report, const QString &groupKey,
                                      const QString &code, const QString &reportFolder);

// ---- double-clicks ----

// Where a drill runs: the report grid and the folder of the report file.
struct ReportContext
{
    const GridModel &report;
    QString reportFolder;
};

DrillAction level1DoubleClick(GridModel &level1, const ReportContext &context);
DrillAction level12DoubleClick(GridModel &level12, const ReportContext &context);
DrillAction level2DoubleClick(GridModel &level2, const ReportContext &context, DrillState &state);
// Collects the codes of the yellow cells of Level 2 and drills on them; ends with no
// selection colour left on Level 2.
DrillAction drillSelectedCodes(GridModel &level2, const ReportContext &context);
// The drill of one code's figure in a report column (a report column number, the
// level column + 5), as a double-click on the figure asks for it: the ledger file the
// group's line of the code names, or the message that refuses the drill.
DrillAction drillToFigure(const ReportContext &context, const QString &groupKey,
                          const QString &code, int reportColumn);
// Drills on a code list "|code|code|" from Level 2.
DrillAction drillToCodes(GridModel &level2, const ReportContext &context, const QString &codes);

} // namespace tabulo::drilldown
