/*
 * Decides what a double-click, a key or a mouse press in the report's level grids leads to, and
 * answers with an action for the caller to carry out. Cell colours are working state: yellow marks
 * a figure that drills or is selected, light red the cursor on a cell that does not drill, and the
 * grid's tag keeps the colour that the cursor mark covers. The double-click functions read these
 * colours back, so the highlighting has to be done before them. A ledger drill goes from cells to
 * codes, from codes to file names in the report, and loads only when the codes share one file that
 * exists.
 */
#include "drilldown/drilldown.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "grid/selectioncolours.h"
#include "reports/reportlayout.h"
#include "reports/textutil.h"
#include "text/values.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <algorithm>

namespace tabulo::drilldown {

namespace {

namespace ReportColumn = reports::ReportColumn;
namespace LevelColumn = reports::LevelColumn;
using reports::cellText;
using reports::kColumnShift;
using reports::kFirstReportRow;
using reports::wholeNumber;

bool validCell(const GridModel &grid, int row, int col)
{
    return row >= 0 && col >= 0 && row < grid.Rows() && col < grid.Cols();
}

bool isFixedCell(const GridModel &grid, int row, int col)
{
    return row < grid.FixedRowCount() || col < grid.FixedColCount();
}

DrillAction message(const QString &text, const QString &title = kDefaultTitle,
                    MsgIcon icon = MsgIcon::None)
{
    DrillAction action;
    action.kind = DrillAction::Kind::Message;
    action.message.text = text;
    action.message.title = title;
    action.message.icon = icon;
    return action;
}

// Looks at the cursor's row, not the mouse's. A code cell without a "|" holds no note and leaves
// the action at its defaults.
DrillAction rowNote(const GridModel &grid)
{
    DrillAction action;
    if (std::optional<MessageBoxRequest> note =
            showRowNote(cellText(grid, grid.CursorRow(), LevelColumn::Code))) {
        action.kind = DrillAction::Kind::RowNote;
        action.message = *note;
    }
    return action;
}

DrillAction buildLevel2(const GridModel &report, int matchRow, const QString &code, bool trimmed)
{
    const QString group = report.TextMatrix(matchRow, ReportColumn::Group);
    // A group cell that holds no whole number ends in a warning that quotes the cell and the code,
    // and no Level 2 is built.
    const std::optional<int> number = wholeNumber(group);
    if (!number)
        return message(notAGroupNumberMessage(group.trimmed(), code), kDefaultTitle,
                       MsgIcon::Warning);
    DrillAction action;
    action.kind = DrillAction::Kind::BuildLevel2;
    action.groupNumber = *number;
    const QString title = cellText(report, matchRow, ReportColumn::Title);
    action.groupTitle = trimmed ? title.trimmed() : title;
    return action;
}

QString resolveLedgerPath(QString path, const QString &reportFolder)
{
    // Backslashes are turned first, as on POSIX systems they would be part of the file name. With
    // the report in /data/reports, "..\ledgers\a.csv" is joined to /data/reports/../ledgers/a.csv
    // and cleaned to /data/ledgers/a.csv.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(path) && !reportFolder.isEmpty())
        path = QDir(reportFolder).filePath(path);
    return QDir::cleanPath(path);
}

// Compares the text alone, so one file reached by two names through a link counts as two. Both
// paths must have been cleaned already, as resolveLedgerPath does.
bool samePath(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

// The ledger files of several codes of one group, found in one pass over the report:
// for each code the first row of the group that carries it.
std::vector<std::optional<QString>> ledgerFiles(const ReportContext &context,
                                                const QString &groupKey, const QStringList &codes)
{
    const GridModel &report = context.report;
    QHash<QString, int> wanted;
    // -1 stands for a code not found yet. Repeated codes fall into one entry, so open counts
    // distinct codes and the search can stop once each has its row.
    for (int i = 0; i < codes.size(); ++i)
        wanted.insert(codes[i], -1);
    qsizetype open = wanted.size();
    const QString folder = cellText(report, 1, 0);
    const bool hasCols = report.Cols() > ReportColumn::LedgerFile;
    for (int row = kFirstReportRow; row < report.Rows() && open > 0 && hasCols; ++row) {
        const auto found = wanted.find(report.TextMatrix(row, ReportColumn::Code));
        if (found == wanted.end() || found.value() >= 0)
            continue;
        // The cell is trimmed but groupKey is not, so callers must pass it trimmed. A code met in
        // another group stays open for a later row.
        if (report.TextMatrix(row, ReportColumn::Group).trimmed() != groupKey)
            continue;
        found.value() = row;
        --open;
    }
    std::vector<std::optional<QString>> files;
    files.reserve(std::size_t(codes.size()));
    // One answer for each code, in the order asked, so that ledgerFor can name a code by the same
    // index. The first row of the group decides even if its file name is blank; later rows are not
    // tried.
    for (const QString &code : codes) {
        const int row = wanted.value(code, -1);
        const QString name =
            row >= 0 ? report.TextMatrix(row, ReportColumn::LedgerFile) : QString();
        if (name.trimmed().isEmpty())
            files.emplace_back(std::nullopt);
        else
            files.emplace_back(resolveLedgerPath(folder + name, context.reportFolder));
    }
    return files;
}

// The one ledger file that holds every code, or the message that refuses the drill.
DrillAction ledgerFor(const ReportContext &context, const QString &groupKey,
                      const QStringList &codes)
{
    // The order of the checks matters: the paths are dereferenced only after the first loop has
    // shown that each code has one. At least one code is needed, since files[0] is read.
    const std::vector<std::optional<QString>> files = ledgerFiles(context, groupKey, codes);
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!files[i])
            return message(noLedgerFileMessage(codes[qsizetype(i)]), kDefaultTitle,
                           MsgIcon::Warning);
    }
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (!samePath(*files[i], *files[0]))
            return message(differentLedgerFilesMessage(), kKvReportTitle);
    }
    if (!QFileInfo(*files[0]).isFile())
        return message(ledgerFileMissingMessage(codes[0], QDir::toNativeSeparators(*files[0])),
                       kDefaultTitle, MsgIcon::Warning);
    DrillAction action;
    action.kind = DrillAction::Kind::LoadLedger;
    action.file = *files[0];
    return action;
}

DrillAction drillOneCode(const GridModel &grid, const ReportContext &context,
                         const QString &groupKey, int row, int col)
{
    // kColumnShift turns a column of the level grid into the matching column of the report.
    return drillToFigure(context, groupKey, cellText(grid, row, LevelColumn::Code),
                         col + kColumnShift);
}

// A figure that the highlight shows yellow: a number on a row whose drill flag is "Y".
bool drillableFigure(const GridModel &grid, int row, int col)
{
    return grid.textUtf8(row, LevelColumn::DrillFlag) == QByteArrayView("Y") &&
           text::readNumber(grid.textUtf8(row, col)).has_value();
}

// The "Group" row of Level 1/2 that a code row belongs to: the first one from the row
// down; -1 when there is none.
int level12GroupRow(const GridModel &level12, int row)
{
    for (int r = row; r < level12.Rows(); ++r) {
        if (level12.textUtf8(r, LevelColumn::Type) == QByteArrayView("Group"))
            return r;
    }
    return -1;
}

QChar levelOf(const GridModel &grid)
{
    // The last character of the grid's name gives its level; drillToolTip takes '0' for Level 1/2.
    // A grid without a name gives a null character, which matches no level.
    const QString name = grid.Name();
    return name.isEmpty() ? QChar() : name.back();
}

bool selectable(int colour)
{
    // Yellow passes as well, so a cell already selected can be coloured again.
    return colour != Colour::LightRed && colour != Colour::LightGrey &&
           colour != Colour::InactiveBorder;
}

void colourYellow(GridModel &grid, int row1, int col1, int row2, int col2)
{
    // Keeps the range off the fixed cells and inside the grid: with 10 rows, 3 of them fixed, rows
    // 1 to 12 become 3 to 9. A range wholly outside comes out reversed and is dropped. Callers
    // pass the smaller corner first.
    row1 = std::max(row1, grid.FixedRowCount());
    col1 = std::max(col1, grid.FixedColCount());
    row2 = std::min(row2, grid.Rows() - 1);
    col2 = std::min(col2, grid.Cols() - 1);
    if (row1 > row2 || col1 > col2)
        return;
    grid.setBackColour(row1, col1, row2, col2, Colour::Yellow);
}

// Level 2 in Ctrl or Shift mode: the cursor moves without a highlight. The cell it
// leaves keeps a yellow figure as part of the selection, but a light red mark gives
// the cell its own colour back; the saved colour then belongs to no cell, and is
// dropped so that no later move paints it onto another cell.
void releaseCursorCell(GridModel &grid, int row, int col)
{
    const QString saved = grid.Tag();
    if (saved.isEmpty())
        return;
    bool ok = false;
    const int colour = saved.toInt(&ok);
    if (ok && validCell(grid, row, col) && grid.backColour(row, col) == Colour::LightRed)
        grid.setBackColour(row, col, colour);
    grid.setTag(QString());
}

} // namespace

// True means that the action was a box and has been shown; false leaves it to the caller.
bool showDrillMessage(const DrillAction &action)
{
    if (action.kind != DrillAction::Kind::Message && action.kind != DrillAction::Kind::RowNote)
        return false;
    showMessage(action.message);
    return true;
}

QString drilldownErrorMessage()
{
    return QStringLiteral("Drilldown error!");
}

QString mixedSelectionMessage()
{
    return QStringLiteral(
        "Sorry, but it is not possible to drill down on a mixed selection of codes");
}

QString openGroupToolTip()
{
    return QStringLiteral("Double-click to open this group");
}

QString ledgerEntriesToolTip()
{
    return QStringLiteral("Double-click to see the entries behind this figure");
}

QString differentLedgerFilesMessage()
{
    return QStringLiteral("The selected codes are kept in different ledger files and cannot be "
                          "shown together. Please select codes of one ledger file.");
}

QString noLedgerFileMessage(const QString &code)
{
    return QStringLiteral("No ledger file is known for code %1.").arg(code);
}

QString ledgerFileMissingMessage(const QString &code, const QString &path)
{
    return QStringLiteral("The ledger file for code %1 was not found:\n%2").arg(code, path);
}

QString notAGroupNumberMessage(const QString &group, const QString &code)
{
    return QStringLiteral("Group '%1' of code %2 is not a group number; the group cannot be "
                          "shown.")
        .arg(group, code);
}

// Moves the cursor mark: the cell left behind gets its colour back, the new cell's colour is saved
// in the tag, and the new cell is painted yellow if its figure drills, otherwise light red.
void highlightCursorCell(GridModel &grid, int oldRow, int oldCol, int newRow, int newCol,
                         bool ctrlSelect, bool shiftSelect)
{
    if (levelOf(grid) == QLatin1Char('2')) {
        if (ctrlSelect || shiftSelect) {
            releaseCursorCell(grid, oldRow, oldCol);
            return;
        }
    } else if (!(oldRow > 0 && oldCol >= 5)) {
        // On grids other than Level 2, a move that starts in row 0 or in columns 0 to 4 changes no
        // colour.
        return;
    }
    // The restore has to come before the tag is overwritten, or the old cell's colour would be
    // lost. It also lets old and new be the same cell without saving the mark as that cell's own
    // colour.
    restoreSavedColour(grid, oldRow, oldCol);
    if (!validCell(grid, newRow, newCol))
        return;
    grid.setTag(QString::number(grid.backColour(newRow, newCol)));
    if (isFixedCell(grid, newRow, newCol)) {
        grid.setBackColour(newRow, newCol, Colour::None);
        return;
    }
    grid.setBackColour(newRow, newCol,
                       drillableFigure(grid, newRow, newCol) ? Colour::Yellow : Colour::LightRed);
}

void highlightCursorCell(GridModel &grid, int oldRow, int oldCol, int newRow, int newCol,
                         const DrillState &state)
{
    // Level 2 shows no mark until showLevel2Cursor has set the flag; other grids do not look at
    // it.
    if (levelOf(grid) == QLatin1Char('2') && !state.cursorShown)
        return;
    highlightCursorCell(grid, oldRow, oldCol, newRow, newCol, state.ctrlSelect, state.shiftSelect);
}

void showLevel2Cursor(GridModel &level2, DrillState &state)
{
    if (state.cursorShown)
        return;
    // Set before the highlight is asked for, because the overload that takes the state does
    // nothing on Level 2 while the flag is false.
    state.cursorShown = true;
    const int row = level2.CursorRow();
    const int col = level2.CursorCol();
    // Old and new are the same cell, so the mark appears where the cursor already stands. In Ctrl
    // or Shift mode no mark is laid on Level 2, yet the flag stays set.
    highlightCursorCell(level2, row, col, row, col, state);
}

void placeCursorOnFirstFigure(GridModel &grid)
{
    // Any saved colour is dropped before the cursor moves, so that it cannot be painted onto a
    // cell it does not belong to.
    grid.setTag(QString());
    int firstRow = -1;
    int firstCol = -1;
    for (int row = grid.FixedRowCount(); row < grid.Rows(); ++row) {
        if (grid.RowHidden(row))
            continue;
        const bool drills = grid.textUtf8(row, LevelColumn::DrillFlag) == QByteArrayView("Y");
        for (int col = grid.FixedColCount(); col < grid.Cols(); ++col) {
            if (grid.ColHidden(col))
                continue;
            // The first visible cell outside the fixed ones is kept as the place to go when no
            // figure drills.
            if (firstRow < 0) {
                firstRow = row;
                firstCol = col;
            }
            // A row whose flag is not "Y" has no drillable figure; one visible cell is enough for
            // the fallback, and the rest of the row is skipped.
            if (!drills)
                break;
            if (drillableFigure(grid, row, col)) {
                grid.setCursor(row, col);
                return;
            }
        }
    }
    if (firstRow >= 0)
        grid.setCursor(firstRow, firstCol);
}

QString drillToolTip(const GridModel &grid, int row, int col)
{
    if (!validCell(grid, row, col) || isFixedCell(grid, row, col) ||
        !drillableFigure(grid, row, col))
        return {};
    switch (levelOf(grid).unicode()) {
    case '1':
        return openGroupToolTip();
    case '2':
        return ledgerEntriesToolTip();
    case '0': {
        const QByteArrayView type = grid.textUtf8(row, LevelColumn::Type);
        if (type == QByteArrayView("Group"))
            return openGroupToolTip();
        // Follows level12DoubleClick, which does not drill a code whose group row is the grid's
        // last. A code with no group row below it gives -1, and the tip is shown.
        if (type == QByteArrayView("Code") && level12GroupRow(grid, row) != grid.Rows() - 1)
            return ledgerEntriesToolTip();
        return {};
    }
    default:
        return {};
    }
}

void toggleCellSelection(GridModel &grid, int row, int col)
{
    if (!validCell(grid, row, col) || isFixedCell(grid, row, col))
        return;
    const int colour = grid.backColour(row, col);
    if (colour == Colour::Yellow) {
        // A cell taken out of the selection turns white, whatever its colour was before it was
        // selected.
        grid.setBackColour(row, col, Colour::White);
        return;
    }
    if (selectable(colour))
        grid.setBackColour(row, col, Colour::Yellow);
}

void level2Click(GridModel &level2, const DrillState &state)
{
    if (state.ctrlSelect)
        toggleCellSelection(level2, level2.MouseCellRow(), level2.MouseCellCol());
}

void level2MousePressed(GridModel &level2, DrillState &state, int button)
{
    const int row = level2.MouseCellRow();
    const int col = level2.MouseCellCol();
    // The mark goes to the cursor's cell, which need not be the one pressed. Presses on fixed
    // cells or outside the grid leave it off.
    if (button == 1 && validCell(level2, row, col) && !isFixedCell(level2, row, col))
        showLevel2Cursor(level2, state);
}

bool isCopyKey(int keyCode, int shiftState)
{
    return keyCode == kKeyC && shiftState == kCtrlMask;
}

bool isMenuKey(int keyCode, int shiftState)
{
    return (keyCode == kKeyContextMenu && shiftState == 0) ||
           (keyCode == kKeyF10 && shiftState == kShiftMask);
}

bool isCursorKey(int keyCode)
{
    // A range test: each code from kKeyPageUp to kKeyDown counts, so it rests on the order of the
    // key codes.
    return keyCode >= kKeyPageUp && keyCode <= kKeyDown;
}

KeyAction level12KeyDown(int keyCode, int shiftState)
{
    if (isMenuKey(keyCode, shiftState))
        return KeyAction::ContextMenu;
    // Enter drills whatever modifier is held; level2KeyDown relies on this for Ctrl+Enter and
    // Shift+Enter.
    if (keyCode == kKeyEnter)
        return KeyAction::Drill;
    return KeyAction::None;
}

KeyAction level1KeyDown(int keyCode, int shiftState)
{
    return isCopyKey(keyCode, shiftState) ? KeyAction::CopyGrid
                                          : level12KeyDown(keyCode, shiftState);
}

KeyAction level2KeyDown(DrillState &state, int keyCode, int shiftState)
{
    // Ctrl or Shift alone switches the mode. With neither, or with both together, the modes stay
    // as they were.
    if (shiftState == kCtrlMask) {
        state.ctrlSelect = true;
        state.shiftSelect = false;
    } else if (shiftState == kShiftMask) {
        state.ctrlSelect = false;
        state.shiftSelect = true;
    }
    const KeyAction action = level1KeyDown(keyCode, shiftState);
    // A plain Enter takes its mode from the selection made by keys: after Ctrl+Space it drills as
    // if Ctrl were held, although the key is already up. With Ctrl or Shift held, the mode set
    // above stands.
    if (action == KeyAction::Drill && shiftState == 0) {
        state.ctrlSelect = state.keySelection == KeySelection::Ctrl;
        state.shiftSelect = state.keySelection == KeySelection::Shift;
    }
    // The drill uses up the key selection, so that the next plain Enter does not inherit it.
    if (action == KeyAction::Drill)
        state.keySelection = KeySelection::None;
    return action;
}

KeyAction level2KeyPressed(GridModel &level2, DrillState &state, int keyCode, int shiftState)
{
    // The modes must be settled first, because showLevel2Cursor hands them to the highlight: Shift
    // with an arrow key then lays no cursor mark.
    const KeyAction action = level2KeyDown(state, keyCode, shiftState);
    if (isCursorKey(keyCode)) {
        // Before the view moves the cursor: the cell it leaves is highlighted first, so
        // that the move gives it its own colour back.
        showLevel2Cursor(level2, state);
        // Ctrl with a cursor key leaves keySelection alone, so cells gathered with Ctrl+Space
        // still count after walking on with Ctrl held; a plain cursor key forgets them.
        if (shiftState == kShiftMask)
            state.keySelection = KeySelection::Shift;
        else if (shiftState == 0)
            state.keySelection = KeySelection::None;
    } else if (keyCode == kKeySpace && shiftState == kCtrlMask) {
        toggleCellSelection(level2, level2.CursorRow(), level2.CursorCol());
        state.keySelection = KeySelection::Ctrl;
    }
    return action;
}

void level2KeyUp(DrillState &state)
{
    // keySelection is left as it is: that is how a later plain Enter still knows the mode.
    state.ctrlSelect = false;
    state.shiftSelect = false;
}

KeyAction level3KeyDown(int keyCode, int shiftState)
{
    if (isCopyKey(keyCode, shiftState))
        return KeyAction::CopyGrid;
    // Enter has no drill here, unlike in the other level grids.
    return isMenuKey(keyCode, shiftState) ? KeyAction::ContextMenu : KeyAction::None;
}

// Builds the box and leaves showing it to the caller. "Note|One|Two" gives the title "Note" and
// the text "One" and "Two", each ended by a carriage return and line feed.
std::optional<MessageBoxRequest> showRowNote(const QString &text)
{
    if (!text.contains(QLatin1Char('|')))
        return std::nullopt;
    const QStringList parts = text.split(QLatin1Char('|'));
    MessageBoxRequest box;
    box.title = parts[0];
    box.text.clear();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        box.text += parts[i];
        box.text += QStringLiteral("\r\n");
    }
    return box;
}

std::optional<QString> findLedgerFile(const GridModel &report, const QString &groupKey,
                                      const QString &code, const QString &reportFolder)
{
    const ReportContext context{report, reportFolder};
    // One code asked for gives one answer, so front() is there to be read.
    return ledgerFiles(context, groupKey, {code}).front();
}

DrillAction level1DoubleClick(GridModel &level1, const ReportContext &context)
{
    const int row = level1.CursorRow();
    const int col = level1.CursorCol();
    if (!validCell(level1, row, col) || level1.backColour(row, col) != Colour::Yellow)
        return rowNote(level1);
    // Code and group title are used untrimmed here, while Level 1/2 trims both.
    const QString code = level1.TextMatrix(row, LevelColumn::Code);
    const GridModel &report = context.report;
    int match = -1;
    if (report.Cols() > ReportColumn::Code) {
        for (int r = kFirstReportRow; r < report.Rows(); ++r) {
            if (report.TextMatrix(r, ReportColumn::Code) == code)
                match = r; // the last matching row decides
        }
    }
    if (match < 0)
        return message(drilldownErrorMessage());
    DrillAction action = buildLevel2(report, match, code, false);
    // Tested after the build, so that a warning about the group still gets through when the mouse
    // is in row 2 or above.
    if (action.kind == DrillAction::Kind::BuildLevel2 && level1.MouseCellRow() <= 2)
        return {};
    return action;
}

DrillAction level12DoubleClick(GridModel &level12, const ReportContext &context)
{
    const int cursorRow = level12.CursorRow();
    const int cursorCol = level12.CursorCol();
    // Two cells are involved: the cursor's must be yellow for anything to happen, and the row
    // under the mouse then decides whether a group or a code is drilled.
    if (!validCell(level12, cursorRow, cursorCol) ||
        level12.backColour(cursorRow, cursorCol) != Colour::Yellow)
        return {};
    const int mouseRow = level12.MouseCellRow();
    const int mouseCol = level12.MouseCellCol();
    if (!validCell(level12, mouseRow, mouseCol))
        return {};
    const QString type = level12.TextMatrix(mouseRow, LevelColumn::Type);

    if (type == QLatin1String("Group")) {
        const QString key = level12.TextMatrix(cursorRow, LevelColumn::Code).trimmed();
        const GridModel &report = context.report;
        int match = -1;
        if (report.Cols() > ReportColumn::Code) {
            for (int r = kFirstReportRow; r < report.Rows(); ++r) {
                if (report.TextMatrix(r, ReportColumn::Code).trimmed() == key)
                    match = r;
            }
        }
        if (match < 0)
            return message(drilldownErrorMessage());
        // The last matching report row decides, as on Level 1.
        DrillAction action = buildLevel2(report, match, key, true);
        if (action.kind == DrillAction::Kind::BuildLevel2 && mouseRow <= 2)
            return {};
        return action;
    }

    if (type == QLatin1String("Code")) {
        if (level12.backColour(mouseRow, mouseCol) == Colour::LightRed ||
            isFixedCell(level12, mouseRow, mouseCol))
            return {};
        const int groupRow = level12GroupRow(level12, mouseRow);
        // Codes whose group row is the last row of the grid do not drill. With no group row the
        // key is empty, which matches only report rows whose group cell is blank.
        if (groupRow == level12.Rows() - 1)
            return {};
        const QString key =
            groupRow >= 0 ? level12.TextMatrix(groupRow, LevelColumn::Code).trimmed() : QString();
        return drillOneCode(level12, context, key, mouseRow, mouseCol);
    }
    return {};
}

// Heading, Ctrl and Shift double-clicks colour cells yellow and let drillSelectedCodes read the
// colours back; a plain double-click drills the one cell under the mouse.
DrillAction level2DoubleClick(GridModel &level2, const ReportContext &context, DrillState &state)
{
    const int mouseRow = level2.MouseCellRow();
    const int mouseCol = level2.MouseCellCol();
    if (!validCell(level2, mouseRow, mouseCol))
        return {};
    // Columns 0 to 4 hold the row's type, flag, code and texts: nothing to drill there.
    if (mouseCol < level2.FixedColCount())
        return {};

    if (mouseRow == kHeadingRow) {
        // Selects the whole column except the last row, whose code cell holds the group's key:
        // with 10 rows, 2 of them fixed, rows 2 to 8.
        colourYellow(level2, level2.FixedRowCount(), mouseCol, level2.Rows() - 2, mouseCol);
        return drillSelectedCodes(level2, context);
    }
    if (mouseRow < level2.FixedRowCount())
        return {};
    if (state.ctrlSelect) {
        // As with the Ctrl-click, grey and system-coloured rows and the light red cursor
        // cell are never selected.
        if (selectable(level2.backColour(mouseRow, mouseCol)))
            colourYellow(level2, mouseRow, mouseCol, mouseRow, mouseCol);
        // The drill goes ahead even if the clicked cell could not be selected, with the cells
        // coloured earlier.
        return drillSelectedCodes(level2, context);
    }
    if (state.shiftSelect) {
        const CellRange range = level2.ReadSelection();
        // A selection may be drawn upwards or to the left, so the corners are put in order first:
        // rows 9 to 4 become 4 to 9.
        colourYellow(level2, std::min(range.row1, range.row2), std::min(range.col1, range.col2),
                     std::max(range.row1, range.row2), std::max(range.col1, range.col2));
        DrillAction action = drillSelectedCodes(level2, context);
        state.shiftSelect = false;
        return action;
    }
    if (level2.backColour(mouseRow, mouseCol) == Colour::LightRed)
        return rowNote(level2);
    // The group's key stands in the code cell of the grid's last row.
    const QString key = cellText(level2, level2.Rows() - 1, LevelColumn::Code).trimmed();
    DrillAction action = drillOneCode(level2, context, key, mouseRow, mouseCol);
    clearSelectionColours(level2);
    return action;
}

DrillAction drillSelectedCodes(GridModel &level2, const ReportContext &context)
{
    // The list is framed by bars, "|100|200|" for two codes. If no cell counts it stays "|", which
    // drillToCodes takes as nothing to drill.
    QString list = QStringLiteral("|");
    QString remembered;
    const int cols = level2.Cols();
    for (int row = level2.FixedRowCount(); row < level2.Rows(); ++row) {
        for (int col = level2.FixedColCount(); col < cols; ++col) {
            if (level2.backColour(row, col) != Colour::Yellow)
                continue;
            // Only this cell is passed over; a later yellow cell of the same row can still bring
            // its code in.
            if (level2.isEmptyCell(row, col))
                continue;
            // A row that does not drill has no ledger lines behind its figures (its
            // code cell may hold a note): its cells do not count.
            if (level2.textUtf8(row, LevelColumn::DrillFlag) != QByteArrayView("Y"))
                break;
            // The first character of the row's text marks its kind. After a row with "A", one with
            // "B" drops the selection and refuses the drill; the first row has nothing to be
            // compared with.
            const QString marker = cellText(level2, row, LevelColumn::Text).left(1);
            if (!remembered.isEmpty() && marker != remembered) {
                clearSelectionColours(level2);
                return message(mixedSelectionMessage(), kKvReportTitle);
            }
            list += cellText(level2, row, LevelColumn::Code);
            list += QLatin1Char('|');
            remembered = marker;
            break; // a row gives its code once
        }
    }
    DrillAction action = drillToCodes(level2, context, list);
    // The selection is cleared whether the drill found its ledger or was refused, after the codes
    // have been gathered from it.
    clearSelectionColours(level2);
    return action;
}

DrillAction drillToFigure(const ReportContext &context, const QString &groupKey,
                          const QString &code, int reportColumn)
{
    if (code.isEmpty())
        return {};
    DrillAction action = ledgerFor(context, groupKey, {code});
    // A refusal goes back as it is; group, codes and period are filled in only when there is a
    // ledger to load.
    if (action.kind != DrillAction::Kind::LoadLedger)
        return action;
    action.groupKey = groupKey;
    action.drillCodes = code;
    action.ledgerPeriodFilter = QString::number(reportColumn);
    return action;
}

DrillAction drillToCodes(GridModel &level2, const ReportContext &context, const QString &codes)
{
    QStringList list = codes.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    // A code list of empty codes would read as "no codes": every line of the ledger.
    if (list.isEmpty())
        return {};
    const QString key = cellText(level2, level2.Rows() - 1, LevelColumn::Code).trimmed();
    // Repeats are dropped only for the file search: "|100|200|100|" looks up 100 and 200, while
    // drillCodes below keeps the text as given.
    list.removeDuplicates();
    DrillAction action = ledgerFor(context, key, list);
    if (action.kind != DrillAction::Kind::LoadLedger)
        return action;
    // One period serves all the codes: the column under the mouse, even when yellow cells lie in
    // other columns.
    action.ledgerPeriodFilter = QString::number(level2.MouseCellCol() + kColumnShift);
    action.groupKey = key;
    action.drillCodes = codes;
    return action;
}

} // namespace tabulo::drilldown
