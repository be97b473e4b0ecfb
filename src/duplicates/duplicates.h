#pragma once

#include "text/decimal.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tabulo {
class GridModel;
}

// Possible duplicate payments among the shown lines of a ledger grid. A rule sorts the
// lines into groups that agree on its columns; each group's amount at risk is what its
// lines but the first would have paid twice.
namespace tabulo::duplicates {

enum class RuleKind : std::uint8_t {
    // The same values in the chosen columns: the texts as they stand, the amounts of
    // numeric and currency columns by value ("1,200.00" and "1200" agree).
    SameValues,
    // The same supplier and the same amount (columns[0], columns[1]) on dates in a chain
    // (dateColumn), each line within days of the one before.
    WithinDays,
    // References (columns[0]) that agree once read by normalReference.
    Reference,
};

struct Rule
{
    RuleKind kind = RuleKind::SameValues;
    std::vector<int> columns; // grid columns, in the order the rule names them
    int dateColumn = -1;      // WithinDays: the dates chained; otherwise orders a group (or -1)
    int amountColumn = -1;    // the amounts at risk; -1: none are added
    int days = 0;             // WithinDays only

    bool operator==(const Rule &) const = default;
};

// A reference as the Reference rule compares it: upper-cased, only letters and digits
// kept, the leading zeros of each run of digits removed (a run of zeros alone reads as
// "0"): "inv-00120/a" and "INV 120A" both read "INV120A".
QString normalReference(QStringView text);

// One group of lines that matched a rule.
struct Group
{
    int rule = 0; // its rule's place in the rules given
    // The texts of the rule's columns as its lines agree on them (the reference as
    // normalReference reads it; for WithinDays the date of the chain's first line last).
    QStringList texts;
    // The grid rows, first by date (lines without a readable date last), then by file
    // order (the order the rows' texts were loaded in).
    std::vector<int> rows;
    text::AmountSum atRisk; // the amounts of every line but the first
    int unreadAmounts = 0;  // lines but the first whose amount cell holds no amount

    // One text that tells the group apart from every other group of its rule.
    QString key() const;
};

struct Result
{
    std::vector<Group> groups; // by rule, then by the first line's file order
    // Every line at risk in some group (not the first of it), added once.
    text::AmountSum wholeAtRisk;
    int unreadAmounts = 0;
};

// Finds the groups of the shown data rows under each rule. A line with an empty cell in
// one of a rule's columns (or, for WithinDays, no readable date) takes no part in that
// rule. A rule naming a column the grid does not have finds nothing.
// leaveOut(group) may drop a group from the result (a group marked "not a duplicate").
Result findDuplicates(const GridModel &grid, const std::vector<Rule> &rules,
                      const std::function<bool(const Group &)> &leaveOut = {});

// The words of a rule, from the headings of its columns: "Supplier, Amount within 7
// days", "Supplier, Reference, Amount", "Reference (letters and digits)".
QString ruleWords(const GridModel &grid, const Rule &rule);

// A filter step that keeps the lines of the groups of one or more rules, or of one
// group alone.
struct Step
{
    std::vector<Rule> rules;
    std::optional<QString> groupKey; // one rule's group (Group::key); none: every group
    bool showMarked = false;         // groups marked "not a duplicate" are kept too

    bool operator==(const Step &) const = default;
};

// Such a step stores itself in a filter entry's two values: value1 the rules' kinds
// and the keys of their columns (GridModel::ColumnKey, so that the step stays on its
// columns when a layout moves them), "/" between rules; value2 "marked;" when marked
// groups are kept, then each rule's days and its date and amount columns' keys, "/"
// between rules, and last, for a step of one group, ";" and the group's key.
struct StepValues
{
    QString value1;
    QString value2;
};
StepValues stepValues(const GridModel &grid, const Step &step);
// The step on the grid's columns as they stand now; none when the values are not a
// step's or name a column the grid no longer has.
std::optional<Step> readStepValues(const GridModel &grid, const QString &value1,
                                   const QString &value2);

// Whether a group of a rule is marked "not a duplicate".
using MarkedGroup = std::function<bool(const Rule &, const Group &)>;

// The rows a step keeps among the shown rows, one flag a grid row: those of every group
// its rules find (but the marked ones, unless the step keeps them), or of the one group
// with its key.
std::vector<std::uint8_t> stepRows(const GridModel &grid, const Step &step,
                                   const MarkedGroup &marked = {});

} // namespace tabulo::duplicates
