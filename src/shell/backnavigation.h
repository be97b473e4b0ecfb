#pragma once

// Where the Back command leads. While the ledger is shown and its filter stack holds a
// step, Back undoes that step; only with the base entry alone does it leave the ledger,
// and then it goes back one level, or disables itself when the program was started on
// the ledger.
namespace tabulo {

struct BackOutcome
{
    enum class Kind {
        Nothing,        // page 0 or 1 is shown: there is no level to go back to
        UndoLedgerStep, // pop the ledger's last step and replay the stack
        DisableBack,    // ledgerOnly: disable the main toolbar's Back and run syncMenu
        SelectPage,     // selectPage(page)
    };
    Kind kind = Kind::Nothing;
    int page = -1;
    bool operator==(const BackOutcome &) const = default;
};

// Back on currentPage, with the ledger's filter stack holding filterEntries entries (the
// base entry included). Off the ledger the steps stay for when it is shown again. The
// page goes from Level 1/2 to Level 1, from the ledger to currentTab (the level it was
// reached from), from any other page p but 0 and 1 to p - 1.
BackOutcome backOutcome(int currentPage, int currentTab, bool ledgerOnly, int filterEntries);

} // namespace tabulo
