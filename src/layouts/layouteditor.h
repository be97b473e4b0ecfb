#pragma once

#include "layouts/layoutstore.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tabulo {
class GridModel;
}

// Applying, restoring and editing the column layout of the ledger grid.
//
// The ledger grid has four heading rows and its data from row 4; columns 0 and 1 never
// take part in a layout, and every column from 2 on carries its position in the ledger
// as loaded as its key, so a column keeps its key wherever it is moved. In edit mode the
// user marks columns green (their data rows) and drags them into a new order; Save turns
// the grid into a layout definition and stores it.
//
// The editor works on the ledger GridModel, the layout state and the store it is given;
// the analysis window owns all three and delegates its layout commands here. Button
// states are produced as data and handed to the window through a hook.
namespace tabulo::layouts {

// Program-wide layout values and the analysis window's editing fields.
struct LayoutState
{
    bool layoutViewMode = true; // false while a layout is being edited
    QString activeLayout;       // the definition in force or being edited
    QString lastLayout;         // the definition last replayed
    QString lastReportType = QStringLiteral("\u00AC");
    bool editingLayout = false; // Save replaces an existing layout
    QString editingReportType;
    int editingLayoutIndex = 0;
};

// One button of the main toolbar as the layout modes set it.
struct MainButtonState
{
    int index = 0; // 1-based index in the main toolbar
    QString key;   // the button's key
    bool enabled = true;
    std::optional<bool> shown; // set only where the mode decides the visibility
};

// What setL3ButtonState decides; the analysis window applies it and then runs its
// menu synchronisation.
struct L3ButtonState
{
    std::array<MainButtonState, 8> buttons; // indexes 1, 2, 3, 5, 6, 7, 8, 9
    bool canSave = false;
    bool canPrint = true;
    bool canFind = false;
    const MainButtonState *button(int index) const;
};

// What Quit asks of the window.
enum class QuitAction {
    LeftEditMode,        // the edit was abandoned; the window stays
    CloseAnalysisWindow, // view mode: the analysis window closes
};

// Message texts.
QString corruptLayoutMessage();
QString createHelpMessage();

// One parsed entry of a layout definition.
struct LayoutEntry
{
    bool selected = false; // flag "0"
    QString key;
    QString position;
    int positionNumber = 0;
};

// Splits a definition into its entries; nullopt when an entry lacks "¬" or ">", or its
// flag or position is not a whole number. An empty definition has no entries.
std::optional<std::vector<LayoutEntry>> parseLayoutDefinition(const QString &definition);

// After the user resized rows or columns of a level grid: rows 0 to 3 back to 240 twips.
void restoreHeaderRowHeights(GridModel &grid);
constexpr int kHeaderRowHeight = 240;

class LayoutEditor final
{
public:
    LayoutEditor(GridModel &ledger, LayoutState &state, LayoutStore &store);
    LayoutEditor(const LayoutEditor &) = delete;
    LayoutEditor &operator=(const LayoutEditor &) = delete;

    void setLedgerOnly(bool ledgerOnly) { m_ledgerOnly = ledgerOnly; }
    // Called by setL3ButtonState with the states to apply.
    std::function<void(const L3ButtonState &)> applyButtonState;

    LayoutState &state() { return m_state; }
    GridModel &ledger() { return m_ledger; }

    // Applies activeLayout. Live: the selected columns are shown in the saved order and
    // the others hidden; not live: every column is shown in the saved order and the
    // selected ones are green. Returns false when the definition was rejected (the
    // corrupt-layout box was shown).
    bool replayL3Layout(bool live);
    // Every column from 2 on shown, at the position equal to its key.
    void defaultL3Layout();
    // Moves the first column from position 2 on whose key is `key` to `position`;
    // returns whether it stood elsewhere.
    bool moveColumnToPosition(const QString &key, const QString &position);
    // The layout definition of the grid as it stands, into activeLayout.
    void buildLayoutDefinition();
    // "Create": edit mode for a new layout, starting from the layout in force.
    void editUser_L3Layout();
    // "Edit" of the manage dialog: edit mode for the layout at a slot.
    void editExistingLayout(int index);
    L3ButtonState setL3ButtonState();
    void highlightLedgerCursorCell(int oldRow, int oldCol, int newRow, int newCol);
    void saveMethod();
    QuitAction quitMethod();
    // A click on the ledger grid: in edit mode toggles the column under the mouse.
    void ledgerClick();
    void toggleColumn(int col);

    // Layout menu commands.
    void layoutSlotChosen(int slot);
    void displayAllColumns();

    // The ledger load's hand-off, after the ledger grid has been filled: reportType is
    // the ledger's report type line, compared with lastReportType.
    void ledgerLoaded(const QString &reportType);

    QString currentReportType() const;

private:
    enum class Check { Valid, Malformed, Outdated };
    Check checkEntries(const std::vector<LayoutEntry> &entries) const;
    void paintColumnData(int col, int colour);

    GridModel &m_ledger;
    LayoutState &m_state;
    LayoutStore &m_store;
    bool m_ledgerOnly = false;
    bool m_editing = false; // edit mode entered here and not yet left
};

} // namespace tabulo::layouts
