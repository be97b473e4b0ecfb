#pragma once

#include "audit/tieout.h"
#include "filtering/filterengine.h"
#include "filtering/keptsteps.h"

#include <QString>

#include <vector>

namespace tabulo {
class GridModel;
}

// The ledger's filter steps as an audit trail: each entry of the filter stack, from the
// base entry on, in the words of the caption row, with the lines it kept and removed
// and the amounts kept and removed in each column marked for totals, as the filter
// engine reported them the last time the entry was applied.
namespace tabulo::audit {

struct FilterStep
{
    int index = 0;
    QString words;
    int kept = 0;
    int removed = 0;
    ColumnAmounts keptAmounts;    // of the lines shown after the step, one a marked column
    ColumnAmounts removedAmounts; // of the lines the step hid
    // False for the base entry of a ledger just loaded: its sort has not been applied
    // and the lines stand in the file's order.
    bool applied = true;
};

// The words of a base entry that has not been applied.
inline const QString kAsLoadedWords = QStringLiteral("As loaded (file order)");

// The words of a step as the caption row reads once it is applied: the sort caption
// in force and the step's filter piece ("Sorted on: Date(ASC), Description=PIG FEED").
QString stepWords(const filtering::StepReport &report);

// The step an entry's report describes, applied over lines whose amounts were before
// (one a marked column).
FilterStep stepOf(const filtering::StepReport &report, const ColumnAmounts &before);

class FilterSteps;
// The steps kept from going back, as they read after the steps shown, numbered on from
// them, each with what it did the last time it was applied, its amounts kept following
// on from the last step shown.
std::vector<FilterStep> keptSteps(const filtering::KeptSteps &kept, const FilterSteps &shown);

// The presses of Back that take a ledger whose stack holds entryCount entries back to
// step index (from 1): each undoes the last step. 0 for the last step, and for an index
// that is no step.
int backPressesTo(int index, int entryCount);

class FilterSteps final
{
public:
    // A ledger was loaded: the base entry alone, over every line, not yet applied.
    // allLines: the marked columns' amounts over every line.
    void ledgerLoaded(const GridModel &ledger, const ColumnAmounts &allLines);
    void clear() { m_steps.clear(); }
    // An entry was applied: its step takes the report, and every later step goes (the
    // entries after it are applied next, or were removed from the stack).
    void stepApplied(const filtering::StepReport &report);

    const std::vector<FilterStep> &steps() const { return m_steps; }
    // The lines of the ledger, shown or not, and their amounts.
    int lines() const { return m_lines; }
    const ColumnAmounts &allLines() const { return m_allLines; }
    // The amounts of the lines that the steps hid, added up over the steps.
    ColumnAmounts removedAmounts() const;

private:
    std::vector<FilterStep> m_steps;
    ColumnAmounts m_allLines;
    int m_lines = 0;
};

} // namespace tabulo::audit
