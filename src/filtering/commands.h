#pragma once

#include "filtering/filterengine.h"

#include <QStringView>

// The sort and filter commands of the grids' pop-up menu. The
// main window's menu handlers route a command by the menu's level tag
// (routePopupCommand); the analysis window's commands are short delegations to the
// functions here.
namespace tabulo::filtering {

// The items of the pop-up menu that carry sort and filter commands.
enum class PopupItem {
    sortasc,
    sectionAsc,
    reportAsc,
    sortdesc,
    sectionDesc,
    reportDesc,
    filterField,
    exFilter,
    filterBack,
    removefilter,
    showSortFilterOptions,
};

// What a pop-up menu handler does for an item and a level tag.
enum class PopupAction {
    Nothing,
    SortLevel,            // sortLevel(sortOrder, the tagged grid, allSections)
    SortAscClick,         // the analysis window's sortasc_Click
    SortDescClick,        // sortdesc_Click
    FilterFieldClick,     // filterField_Click
    FilterExFieldClick,   // filterExField_Click
    RemoveAFilter,        // removeAFilter, then the enabling rule (filterBackClick)
    RemoveAllFilterClick, // removeAllfilter_Click
    OpenExtendedDialog,   // dlgextended, modal, owned by the main window
};

struct PopupRoute
{
    PopupAction action = PopupAction::Nothing;
    QChar sortOrder = QLatin1Char(' '); // "A" or "D" for SortLevel
    bool allSections = false;
    // After the action, disable "Remove Last Filter" and "Remove All Filters".
    bool disableRemoveItems = false;
    // The handler read the level tag and ends by setting the mouse pointer back.
    bool restoresPointer = false;
    bool operator==(const PopupRoute &) const = default;
};

// The route of a pop-up menu item for the menu's level tag: "0", "1" and "2" are the
// level grids, "3" the ledger; any other tag goes the ledger's way except where a level
// tag is required.
PopupRoute routePopupCommand(PopupItem item, QStringView tag);

// ---- the ledger's recorded steps ----
// Each fills currentFilter, pushes it and applies only the new entry.
void sortasc_Click(FilterContext &context);
void sortdesc_Click(FilterContext &context);
// Keeps the rows whose cell in ledgerMenuCol equals the right-clicked cell's stored text.
void filterField_Click(FilterContext &context);
// Keeps the rows whose cell in ledgerMenuCol does not equal it.
void filterExField_Click(FilterContext &context);
// Removes the last step and replays the stack; with only the base entry left it does
// nothing.
void removeAFilter(FilterContext &context);
// The "Remove Last Filter" item: removeAFilter, then the enabling rule. Back undoes a
// ledger step through it too.
void filterBackClick(FilterContext &context);
// Shows every row again, applies the base entry and drops every step after it. The menu
// handler then disables both remove items.
void removeAllfilter_Click(FilterContext &context);
// Disables "Remove Last Filter" and "Remove All Filters" when only the base entry is left.
void applyRemoveItemsRule(FilterContext &context);

} // namespace tabulo::filtering
