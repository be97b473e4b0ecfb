#pragma once

#include "audit/tieout.h"
#include "drilldown/drilldown.h"
#include "filtering/filterstack.h"
#include "find/findingrid.h"
#include "layouts/layouteditor.h"
#include "layouts/layoutmenu.h"
#include "printing/printdefinition.h"

#include <QString>

#include <cstdint>

// The program-wide values: one plain record owned by the main window and handed by
// reference to every window and module that reads or writes them. A test starts from
// a fresh one.
namespace tabulo {

struct ProgramState
{
    // Start-up and developer aids.
    bool developerMode = false; // developer aids shown (TABULO_DEVELOPER=1 at start)
    bool ledgerOnly = false;    // started at the ledger level: no report levels
    QString drillCodes;         // the account codes the ledger load keeps, "|"-separated

    // The ledger's recorded sort and filter steps, with the working entry.
    filtering::FilterStack filterStack;
    // The print job last defined by the print driver.
    printing::PrintDefinition printDefinition;

    // Ledger load.
    QString reportType; // line 2 of the ledger file last loaded
    // The relation of the marked columns that tied out last, per report type; never
    // stored.
    audit::TiedRelations tiedRelations;

    // Layouts: view or edit mode, the layout in force and the last one replayed, the
    // report type last loaded, and whether the layout edited is an existing one.
    layouts::LayoutState layouts;
    // The layout menu's slots, as the layout store fills them.
    layouts::LayoutMenu layoutMenu;

    // Printing: "(B" prints negative numbers in braces.
    QString printBraces;

    // Context menu.
    bool hasSections = false;       // the level grid that prepared the menu has sections
    std::int32_t ledgerMenuRow = 0; // the ledger cell the menu was prepared for
    std::int32_t ledgerMenuCol = 0;

    // Find: the last search (lastFindText, lastFindGrid) and the menu items' states.
    find::FindState find;
};

// The state fields of the analysis window.
struct AnalysisState
{
    std::int16_t currentTab = 1; // the last of pages 1, 2 and 8 that became current
    bool canSave = false;
    bool canPrint = true;
    bool canFind = false;
    bool ctrlSelect = false;
    bool shiftSelect = false;
    // Level 2's selection from the keyboard, and whether its cursor is highlighted yet.
    drilldown::KeySelection keySelection = drilldown::KeySelection::None;
    bool level2CursorShown = false;
    std::int32_t menuRow = 0; // the cell under the last press on a level grid
    std::int32_t menuCol = 0;
    QString filterCaption;
    QString sortCaption;
    QString levelSortCaption;
    QString ledgerPeriodFilter;
    QString reportFileName; // the report last loaded; drill-downs find ledgers beside it
    QString tempFileName;
    int totalColumnCount = 0;
    QString totalColumns;
    std::int16_t groupNumber = 0;
    QString groupTitle;
    bool reportFormatError = false;
};

} // namespace tabulo
