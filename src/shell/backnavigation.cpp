/*
 * Only decides, from plain values, where Back leads. The ledger step is tested before ledgerOnly,
 * so a ledger-only run can still undo its filters: three entries undo twice, then one entry gives
 * DisableBack.
 */
#include "shell/backnavigation.h"

#include "reports/reportshost.h"

namespace tabulo {

BackOutcome backOutcome(int currentPage, int currentTab, bool ledgerOnly, int filterEntries)
{
    using Kind = BackOutcome::Kind;
    namespace Page = reports::Page;
    if (currentPage == Page::Ledger && filterEntries >= 2)
        return {Kind::UndoLedgerStep};
    if (ledgerOnly)
        return {Kind::DisableBack};
    switch (currentPage) {
    case Page::Level12:
        return {Kind::SelectPage, Page::Level1};
    case Page::Ledger:
        return {Kind::SelectPage, currentTab};
    case Page::Setup:
    case Page::Level1:
        return {};
    default:
        return {Kind::SelectPage, currentPage - 1};
    }
}

} // namespace tabulo
