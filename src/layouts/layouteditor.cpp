/*
 * Puts a column layout on the ledger grid, lets the user change it there, and turns the grid back
 * into a definition string for the store. A definition is parsed, checked against the grid's
 * columns and replayed from the default order, either live or for editing. During an edit the
 * green data cells are the record of which columns are selected, so saving reads them back before
 * the colours are cleared. The state's layoutViewMode decides whether a click, Save or Quit acts
 * on an edit, and a ledger load ends an edit that is under way.
 */
#include "layouts/layouteditor.h"

#include "core/messages.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "grid/selectioncolours.h"
#include "text/checkpoint.h"

#include <algorithm>

namespace tabulo::layouts {

namespace {

constexpr int kFirstLayoutCol = 2;          // columns 0 and 1 never take part in a layout
const QChar kFlagSeparator = QChar(0x00AC); // "¬"

// Drawing is off while the columns move, so that no paint shows a layout half-way; each
// move of a large ledger is a checkpoint of the work (text/checkpoint.h).
class ColumnsMoving final
{
public:
    // Keeps the drawing state found on entry instead of assuming it was on, so a caller that had
    // already switched drawing off finds it still off afterwards.
    explicit ColumnsMoving(GridModel &grid) : m_grid(grid), m_drawing(grid.DrawingEnabled())
    {
        m_grid.setDrawingEnabled(false);
    }
    ~ColumnsMoving() { m_grid.setDrawingEnabled(m_drawing); }
    ColumnsMoving(const ColumnsMoving &) = delete;
    ColumnsMoving &operator=(const ColumnsMoving &) = delete;

private:
    GridModel &m_grid;
    bool m_drawing;
};

} // namespace

QString corruptLayoutMessage()
{
    return QStringLiteral("This layout is corrupt or outdated, please remove from the menus");
}

QString createHelpMessage()
{
    return QStringLiteral("Select Columns by clicking in them turning them green.\r\n"
                          "Deselect in the same manner.\r\n"
                          "Columns may be reordered by clicking the column header and dragging.\r\n"
                          "Click Save to apply the new setting or Quit to cancel");
}

// Searches by toolbar index because an index is not an array position: in the states
// setL3ButtonState builds, Save has index 7 but stands at array position 5, and index 4 gives
// nullptr.
const MainButtonState *L3ButtonState::button(int index) const
{
    for (const MainButtonState &b : buttons) {
        if (b.index == index)
            return &b;
    }
    return nullptr;
}

// Reads entries such as "0¬5>2": flag 0 selects the column with key 5, and its place is position
// 2. One bad entry rejects the whole definition, while an empty definition gives an empty list,
// which replays as the default order. Ranges and duplicates are left to checkEntries, which knows
// the grid.
std::optional<std::vector<LayoutEntry>> parseLayoutDefinition(const QString &definition)
{
    std::vector<LayoutEntry> entries;
    if (definition.isEmpty())
        return entries;
    const QStringList parts = definition.split(QLatin1Char('|'));
    entries.reserve(std::size_t(parts.size()));
    for (const QString &part : parts) {
        // A stray "|" leaves an empty part, which has no separator and so rejects the definition
        // here.
        const qsizetype flagEnd = part.indexOf(kFlagSeparator);
        if (flagEnd < 0)
            return std::nullopt;
        const QStringList keyAndPosition = part.mid(flagEnd + 1).split(QLatin1Char('>'));
        if (keyAndPosition.size() != 2)
            return std::nullopt;
        bool flagOk = false;
        bool positionOk = false;
        const int flag = part.left(flagEnd).trimmed().toInt(&flagOk);
        LayoutEntry entry;
        // A flag of any other whole number means unselected, not an error.
        entry.selected = flag == 0;
        entry.key = keyAndPosition[0];
        entry.position = keyAndPosition[1];
        entry.positionNumber = entry.position.trimmed().toInt(&positionOk);
        if (!flagOk || !positionOk || entry.key.isEmpty())
            return std::nullopt;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void restoreHeaderRowHeights(GridModel &grid)
{
    // A grid with fewer rows than the heading is not addressed past its end: with two rows, only
    // rows 0 and 1 are set.
    const int last = std::min(grid.Rows(), kFirstDataRow);
    for (int row = 0; row < last; ++row)
        grid.setRowheight(row, kHeaderRowHeight);
}

LayoutEditor::LayoutEditor(GridModel &ledger, LayoutState &state, LayoutStore &store)
    : m_ledger(ledger), m_state(state), m_store(store)
{
}

QString LayoutEditor::currentReportType() const
{
    if (m_ledger.Rows() < 2 || m_ledger.Cols() < 1)
        return QString();
    return m_ledger.TextMatrix(1, 0);
}

// With keys 4, 2, 3 standing at positions 2 to 4, position 2 takes key 2 from column 3, giving 2,
// 4, 3; position 3 then takes key 3 from column 4, and position 4 is already right. A key that no
// column carries is passed over.
void LayoutEditor::defaultL3Layout()
{
    const ColumnsMoving moving(m_ledger);
    clearSelectionColours(m_ledger);
    const int cols = m_ledger.Cols();
    for (int col = kFirstLayoutCol; col < cols; ++col)
        m_ledger.setColHidden(col, false);
    // Position p receives the column whose key is p. The columns placed so far fill the
    // positions before p, so the one wanted stands at p or after it, and every column
    // moves at most once.
    for (int position = kFirstLayoutCol; position < cols; ++position) {
        const QString key = QString::number(position);
        for (int col = position; col < cols; ++col) {
            if (m_ledger.ColumnKey(col) == key) {
                if (col != position) {
                    m_ledger.MoveColumn(col, position);
                    text::checkpoint();
                }
                break;
            }
        }
    }
}

// False covers an unusable position, a key that no column carries and a column already in place.
// True means a real move, which is when replayL3Layout makes a checkpoint.
bool LayoutEditor::moveColumnToPosition(const QString &key, const QString &position)
{
    bool ok = false;
    const int target = position.trimmed().toInt(&ok);
    const int cols = m_ledger.Cols();
    if (!ok || target < kFirstLayoutCol || target >= cols)
        return false;
    for (int col = kFirstLayoutCol; col < cols; ++col) {
        if (m_ledger.ColumnKey(col) != key)
            continue;
        if (col == target)
            return false;
        m_ledger.MoveColumn(col, target);
        return true;
    }
    return false;
}

// Malformed means an entry that cannot be placed: a position outside the grid, an unknown key, or
// a key or position used twice. Nothing on the grid is changed here.
LayoutEditor::Check LayoutEditor::checkEntries(const std::vector<LayoutEntry> &entries) const
{
    const int cols = m_ledger.Cols();
    std::vector<QString> keys;
    for (int col = kFirstLayoutCol; col < cols; ++col)
        keys.push_back(m_ledger.ColumnKey(col));
    // Distinct keys and positions matter to replayL3Layout, which takes an entry's position number
    // as its column once the moves are done.
    std::vector<bool> keyUsed(keys.size(), false);
    std::vector<bool> positionUsed(std::size_t(std::max(cols, 0)), false);
    for (const LayoutEntry &entry : entries) {
        if (entry.positionNumber < kFirstLayoutCol || entry.positionNumber >= cols)
            return Check::Malformed;
        if (positionUsed[std::size_t(entry.positionNumber)])
            return Check::Malformed;
        positionUsed[std::size_t(entry.positionNumber)] = true;
        const auto found = std::find(keys.begin(), keys.end(), entry.key);
        if (found == keys.end())
            return Check::Malformed;
        const auto keyIndex = std::size_t(found - keys.begin());
        if (keyUsed[keyIndex])
            return Check::Malformed;
        keyUsed[keyIndex] = true;
    }
    // From two entries on, a definition must name every movable column: 7 columns need 5 entries.
    // One with no entry or a single entry passes, and the columns it does not name stay visible
    // and uncoloured, as defaultL3Layout left them.
    if (entries.size() >= 2 && std::size_t(cols) != entries.size() + 2)
        return Check::Outdated;
    return Check::Valid;
}

void LayoutEditor::paintColumnData(int col, int colour)
{
    // Without data rows the last row lies above the first data row, so there is no range to paint.
    const int last = m_ledger.Rows() - 1;
    if (last < kFirstDataRow)
        return;
    m_ledger.setBackColour(kFirstDataRow, col, last, col, colour);
}

// The grid goes back to the default order before the definition is judged, so a rejected one
// leaves every column shown in that order. The moves also rely on this starting point, because
// hidden columns and green cells from an earlier layout are gone by then.
bool LayoutEditor::replayL3Layout(bool live)
{
    m_state.lastLayout = m_state.activeLayout;
    std::optional<std::vector<LayoutEntry>> entries = parseLayoutDefinition(m_state.activeLayout);
    defaultL3Layout();
    if (!entries || checkEntries(*entries) != Check::Valid) {
        showMessage(corruptLayoutMessage());
        return false;
    }

    // With distinct keys and positions, placing the columns in ascending order of their
    // target positions gives each one its place with one move at most: the positions
    // before the target are taken by the columns placed earlier.
    std::vector<const LayoutEntry *> order;
    order.reserve(entries->size());
    for (const LayoutEntry &entry : *entries)
        order.push_back(&entry);
    std::stable_sort(order.begin(), order.end(), [](const LayoutEntry *a, const LayoutEntry *b) {
        return a->positionNumber < b->positionNumber;
    });
    const ColumnsMoving moving(m_ledger);
    for (const LayoutEntry *entry : order) {
        if (moveColumnToPosition(entry->key, entry->position))
            text::checkpoint();
    }

    // Each entry's column now stands at its position number, so no search by key is needed.
    for (const LayoutEntry &entry : *entries) {
        const int col = entry.positionNumber;
        if (entry.selected) {
            // Live, the green would be cleared again at once; only edit mode shows it.
            if (!live)
                paintColumnData(col, Colour::Green);
            m_ledger.setColHidden(col, false);
        } else {
            // An unselected column is hidden only when live; in edit mode it has to stay visible
            // so that the user can click or drag it.
            m_ledger.setColHidden(col, live);
        }
    }
    if (live)
        clearSelectionColours(m_ledger);
    return true;
}

// The inverse of parseLayoutDefinition. With five columns, keys 4, 2, 3 at positions 2 to 4 and
// only the first of them green, the result is "0¬4>2|1¬2>3|1¬3>4".
void LayoutEditor::buildLayoutDefinition()
{
    QString definition;
    const int cols = m_ledger.Cols();
    const bool hasData = m_ledger.Rows() > kFirstDataRow;
    for (int col = kFirstLayoutCol; col < cols; ++col) {
        // The first data row speaks for the whole column, since paintColumnData colours all data
        // rows alike. With no data rows nothing can be green, and every flag becomes 1.
        const bool selected = hasData && m_ledger.backColour(kFirstDataRow, col) == Colour::Green;
        definition += selected ? QLatin1Char('0') : QLatin1Char('1');
        definition += kFlagSeparator;
        definition += m_ledger.ColumnKey(col);
        definition += QLatin1Char('>');
        definition += QString::number(col);
        if (col + 1 < cols)
            definition += QLatin1Char('|');
    }
    m_state.activeLayout = definition;
}

// The states are worked out from layoutViewMode and the ledger-only flag, so callers must set the
// mode first. The hook may be unset; the returned states are the same ones it receives.
L3ButtonState LayoutEditor::setL3ButtonState()
{
    const bool view = m_state.layoutViewMode;
    const bool levels = view && !m_ledgerOnly;
    L3ButtonState state;
    state.buttons = {{
        {1, QStringLiteral("Level1"), levels, std::nullopt},
        {2, QStringLiteral("Level2"), levels, std::nullopt},
        {3, QStringLiteral("Level1And2"), levels, std::nullopt},
        {5, QStringLiteral("Find"), view, std::nullopt},
        {6, QStringLiteral("Print"), view, std::nullopt},
        {7, QStringLiteral("Save"), true, !view},
        {8, QStringLiteral("Back"), levels, std::nullopt},
        {9, QStringLiteral("Excel"), view, std::nullopt},
    }};
    state.canSave = !view;
    state.canPrint = view;
    state.canFind = false;
    if (applyButtonState)
        applyButtonState(state);
    return state;
}

// The replay's result is not used: after a rejected definition the edit starts from the default
// order.
void LayoutEditor::editUser_L3Layout()
{
    // The replay starts from the loaded order itself.
    replayL3Layout(false);
    showMessage(createHelpMessage());
    m_state.layoutViewMode = false;
    m_editing = true;
    setL3ButtonState();
}

void LayoutEditor::editExistingLayout(int index)
{
    if (index < 0 || index >= kLayoutSlotCount)
        return;
    const LayoutSlot &slot = m_store.menu().cd1[std::size_t(index)];
    if (!slot.visible)
        return;
    m_state.layoutViewMode = false;
    // Save finds the stored layout again by this report type and index. The slot number serves as
    // the index because readLayouts files each record in the slot of its own index.
    m_state.editingLayout = true;
    m_state.editingReportType = currentReportType();
    m_state.editingLayoutIndex = index;
    // Copied into the state, because a later store call clears and refills the menu slots.
    m_state.activeLayout = slot.definition;
    m_editing = true;
    replayL3Layout(false);
    setL3ButtonState();
}

void LayoutEditor::highlightLedgerCursorCell(int oldRow, int oldCol, int newRow, int newCol)
{
    // In edit mode the cell colours carry the column selection, so the cursor highlight is left
    // out.
    if (m_state.layoutViewMode)
        tabulo::highlightLedgerCursorCell(m_ledger, oldRow, oldCol, newRow, newCol);
}

// Stores what the grid shows and returns to view mode only on success. After a failure
// editingLayout and the noted type and index are unchanged, so the next Save goes to the same
// target.
void LayoutEditor::saveMethod()
{
    if (m_state.layoutViewMode)
        return;
    buildLayoutDefinition();
    StoreResult result;
    if (m_state.editingLayout) {
        result = m_store.remoteEdit(m_state.editingReportType, m_state.editingLayoutIndex,
                                    m_state.activeLayout);
        // The layout went from the file while it was edited: keep the work as a new one.
        if (result.status == StoreStatus::NothingMatched)
            result = m_store.newOne(currentReportType(), m_state.activeLayout);
    } else {
        result = m_store.newOne(currentReportType(), m_state.activeLayout);
    }
    // A layout that could not be stored leaves the user in edit mode with the work intact.
    if (!reportStoreResult(result))
        return;
    m_state.layoutViewMode = true;
    m_editing = false;
    replayL3Layout(true);
    clearSelectionColours(m_ledger);
    m_state.editingLayout = false;
    setL3ButtonState();
}

// Abandons an edit without writing to the store and shows the default order. The mode is switched
// back before setL3ButtonState, which reads it.
QuitAction LayoutEditor::quitMethod()
{
    if (m_state.layoutViewMode)
        return QuitAction::CloseAnalysisWindow;
    m_state.layoutViewMode = true;
    m_editing = false;
    defaultL3Layout();
    setL3ButtonState();
    m_state.editingLayout = false;
    return QuitAction::LeftEditMode;
}

void LayoutEditor::ledgerClick()
{
    if (m_state.layoutViewMode)
        return;
    toggleColumn(m_ledger.MouseCellCol());
}

// The first data row decides the direction: green turns white, and any other colour turns green.
// Columns 0 and 1, a column outside the grid and a grid without data rows are ignored.
void LayoutEditor::toggleColumn(int col)
{
    if (col < kFirstLayoutCol || col >= m_ledger.Cols() || m_ledger.Rows() <= kFirstDataRow)
        return;
    const bool green = m_ledger.backColour(kFirstDataRow, col) == Colour::Green;
    paintColumnData(col, green ? Colour::White : Colour::Green);
}

void LayoutEditor::layoutSlotChosen(int slot)
{
    if (slot < 0 || slot >= kLayoutSlotCount)
        return;
    const LayoutSlot &chosen = m_store.menu().cd1[std::size_t(slot)];
    if (!chosen.visible)
        return;
    m_state.activeLayout = chosen.definition;
    replayL3Layout(true);
}

// With lastLayout empty, the next load of the same report type replays an empty definition and so
// keeps the default order.
void LayoutEditor::displayAllColumns()
{
    m_state.lastLayout.clear();
    defaultL3Layout();
}

// Must run once the grid is filled, since the report type and the column keys are read from it.
// The initial lastReportType "¬" makes the first load of any other type count as a change, so its
// layouts are read.
void LayoutEditor::ledgerLoaded(const QString &reportType)
{
    // A load ends any edit that was under way: the new ledger comes up in view mode.
    const bool wasEditing = m_editing || !m_state.layoutViewMode;
    m_state.layoutViewMode = true;
    m_editing = false;
    if (wasEditing)
        m_state.editingLayout = false;
    if (reportType != m_state.lastReportType) {
        m_state.lastReportType = reportType;
        m_state.activeLayout.clear();
        // Layouts are stored under the report type the grid shows (row 1, column 0, the
        // line's first field), so they are listed under it too: a report type line that
        // holds a comma would otherwise never show the layouts saved for it.
        m_store.readLayouts(currentReportType());
        defaultL3Layout();
    } else {
        m_state.activeLayout = m_state.lastLayout;
        replayL3Layout(true);
    }
    if (wasEditing)
        setL3ButtonState();
}

} // namespace tabulo::layouts
