/*
 * Decides what a pop-up menu item does and carries out the ledger's sort and filter steps on the
 * filter stack. The click commands go through recordStep, which pushes one entry and applies it,
 * while the removing commands replay what stays. The first entry of the stack is the base and is
 * not removed here. Steps about to be dropped are first handed to keptSteps, where the context has
 * one.
 */
#include "filtering/commands.h"

#include "filtering/keptsteps.h"
#include "grid/gridmodel.h"

namespace tabulo::filtering {

namespace {

bool isLevelTag(QStringView tag)
{
    return tag == u"0" || tag == u"1" || tag == u"2";
}

void recordStep(FilterContext &context, QChar sortCode, const QString &value,
                const QString &comparison)
{
    // This is a reference into the stack, so the reset clears what the previous step left there,
    // such as a second value, before pushFilter takes it.
    FilterEntry &entry = context.stack.currentFilter;
    entry = FilterEntry{};
    entry.sortCode = sortCode;
    entry.filterColumn = std::int16_t(context.ledgerMenuCol);
    entry.columnKey = context.ledger.ColumnKey(context.ledgerMenuCol);
    entry.value1 = value;
    entry.comparison = comparison;
    context.stack.pushFilter();
    // The count is read after the push and so is the number of the new entry: with the base alone,
    // the first step is applied as entry 2.
    applyFilterSort(context, context.stack.entryCount());
}

QString clickedCellText(const FilterContext &context)
{
    // The value comes from menuRow and menuCol, but recordStep takes its column from
    // ledgerMenuCol, so the menu must have set all of them before a filter command runs.
    return context.ledger.TextMatrix(context.menuRow, context.menuCol);
}

} // namespace

PopupRoute routePopupCommand(PopupItem item, QStringView tag)
{
    const bool level = isLevelTag(tag);
    PopupRoute route;
    switch (item) {
    case PopupItem::sortasc:
    case PopupItem::sectionAsc:
        route.restoresPointer = true;
        route.action = level ? PopupAction::SortLevel : PopupAction::SortAscClick;
        // The click actions carry their own order, so the route leaves it blank for them.
        route.sortOrder = level ? QLatin1Char('A') : QLatin1Char(' ');
        break;
    case PopupItem::sortdesc:
    case PopupItem::sectionDesc:
        route.restoresPointer = true;
        route.action = level ? PopupAction::SortLevel : PopupAction::SortDescClick;
        route.sortOrder = level ? QLatin1Char('D') : QLatin1Char(' ');
        break;
    case PopupItem::reportAsc:
    case PopupItem::reportDesc:
        route.restoresPointer = true;
        // Without a level tag the action stays Nothing, yet the pointer is still restored.
        if (level) {
            route.action = PopupAction::SortLevel;
            route.sortOrder = item == PopupItem::reportAsc ? QLatin1Char('A') : QLatin1Char('D');
            route.allSections = true;
        }
        break;
    case PopupItem::filterField:
        route.restoresPointer = true;
        if (tag == u"3")
            route.action = PopupAction::FilterFieldClick;
        break;
    case PopupItem::exFilter:
        route.action = PopupAction::FilterExFieldClick;
        break;
    case PopupItem::filterBack:
        route.action = PopupAction::RemoveAFilter;
        break;
    case PopupItem::removefilter:
        route.restoresPointer = true;
        route.disableRemoveItems = true;
        if (tag == u"3")
            route.action = PopupAction::RemoveAllFilterClick;
        break;
    case PopupItem::showSortFilterOptions:
        route.action = PopupAction::OpenExtendedDialog;
        break;
    }
    return route;
}

void sortasc_Click(FilterContext &context)
{
    recordStep(context, QLatin1Char('A'), QString(), QString());
}

void sortdesc_Click(FilterContext &context)
{
    recordStep(context, QLatin1Char('D'), QString(), QString());
}

void filterField_Click(FilterContext &context)
{
    recordStep(context, QLatin1Char(' '), clickedCellText(context), Comparison::Equal);
}

void filterExField_Click(FilterContext &context)
{
    recordStep(context, QLatin1Char(' '), clickedCellText(context), Comparison::NotEqual);
}

void removeAFilter(FilterContext &context)
{
    if (context.stack.entryCount() <= 1)
        return;
    // This must come before popFilter, while the last step is still on the stack. With three
    // entries it passes 2, the number that stay.
    if (context.keptSteps)
        context.keptSteps->keepAfter(context.stack, context.stack.entryCount() - 1);
    context.stack.popFilter();
    applyFilterSort(context);
}

void applyRemoveItemsRule(FilterContext &context)
{
    if (context.stack.entryCount() == 1 && context.host.setRemoveItemsEnabled)
        context.host.setRemoveItemsEnabled(false);
}

void filterBackClick(FilterContext &context)
{
    // The rule reads the count that the removal leaves: going from two entries to one disables the
    // items.
    removeAFilter(context);
    applyRemoveItemsRule(context);
}

void removeAllfilter_Click(FilterContext &context)
{
    // Unlike removeAFilter, this goes on with the base entry alone, which is then applied again.
    if (context.stack.entryCount() < 1)
        return;
    if (context.keptSteps)
        context.keptSteps->keepAfter(context.stack, 1);
    // Entry 1 is the base; it is applied while the later steps are still on the stack, and
    // truncateToBase then drops them.
    applyFilterSort(context, 1);
    context.stack.truncateToBase();
}

} // namespace tabulo::filtering
