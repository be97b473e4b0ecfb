#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <vector>

// The ledger's sort and filter steps. Every step the user applies to the ledger grid is
// one FilterEntry on the FilterStack; the grid's order and hidden rows are the replay of
// the stack from the first entry to the last, so undoing a step is dropping the last
// entry and replaying the rest.
namespace tabulo::filtering {

// The comparisons a step can filter with, as the entries and the dialog spell them.
namespace Comparison {
inline const QString Equal = QStringLiteral("Equal");
inline const QString NotEqual = QStringLiteral("Not Equal");
inline const QString LessThan = QStringLiteral("Less Than");
inline const QString LessThanOrEqual = QStringLiteral("Less Than or Equal");
inline const QString GreaterThan = QStringLiteral("Greater Than");
inline const QString GreaterThanOrEqual = QStringLiteral("Greater Than or Equal");
inline const QString Between = QStringLiteral("Between 2 Values");
inline const QString IsNull = QStringLiteral("Is Null");
inline const QString IsNotNull = QStringLiteral("Is Not Null");
// Keeps the lines of the groups a duplicate rule finds (duplicatestep.h); the dialog
// does not offer it.
inline const QString PossibleDuplicates = QStringLiteral("Possible Duplicates");
// All of them but PossibleDuplicates, in the order the dialog lists them.
const QStringList &all();
// The comparisons of the summaries' drills, which the dialog does not offer: the cell is
// one of value 1's texts (setcomparisons.h), or its amount lies in [value 1, value 2).
inline const QString IsOneOf = QStringLiteral("Is One Of");
inline const QString InBand = QStringLiteral("In Band");
} // namespace Comparison

// One sort and/or filter step.
struct FilterEntry
{
    // "A" ascending, "D" descending, "N" removes the column's sort key, " " leaves the
    // sort as it is. Always exactly one character: see setSortCode.
    QChar sortCode = QLatin1Char(' ');
    std::int16_t filterColumn = 0;
    QString value1;     // as the user gave it; the application compares it in upper case
    QString value2;     // the upper bound of "Between 2 Values", empty otherwise
    QString comparison; // empty: the step does not filter
    // The key of the step's column (GridModel::ColumnKey) as the step was taken. A
    // column keeps its key when a layout moves it, so the step stays on its column
    // wherever filterColumn now points; empty: the step goes by filterColumn alone.
    // Not part of the text form: the stack keeps it beside the entry's text.
    QString columnKey;

    // Stores a text like a one-character field: its first character, or a space when
    // the text is empty.
    void setSortCode(QStringView code)
    {
        sortCode = code.isEmpty() ? QLatin1Char(' ') : code.front();
    }

    // The five fields joined by "|". Inside a field "|" is written as "\|" and "\" as
    // "\\", so that any value reads back unchanged; a field holding neither is written
    // as it is.
    QString toText() const;
    // Reads a text written by toText. Missing fields read as empty (the column as 0);
    // the column key, which the text does not hold, as empty.
    static FilterEntry fromText(QStringView text);

    bool operator==(const FilterEntry &) const = default;
};

// The stack of entry texts. Slot 0 exists but never holds an entry, so the entry
// count is the upper index; slot 1, once a ledger is loaded, is the base entry (sort
// ascending on column 2, no filter). currentFilter is the working entry every push
// takes and every read fills. Each slot keeps its entry's column key beside the text,
// so that an entry reads back whole, key included.
class FilterStack final
{
public:
    FilterEntry currentFilter;

    // Slot 0 only, no entries: the state before any ledger is loaded.
    void clear();
    // Slot 0 and the base entry, which is also left in currentFilter. baseColumnKey is
    // the key of the ledger column that stands at column 2 as the stack is reset: the
    // base entry sorts on that column wherever it is moved later.
    void resetFilterStack(const QString &baseColumnKey = QString());
    // Appends currentFilter (its text and its column key) after the last slot.
    void pushFilter();
    // currentFilter := the entry in slot index (1 to entryCount()); the stack is
    // unchanged. An index outside the entries leaves currentFilter as it is.
    void readFilter(int index);
    // currentFilter := the last entry, which is then removed. Does nothing when the
    // stack holds no entry.
    void popFilter();
    int entryCount() const { return int(m_slots.size()) - 1; }
    // Keeps slots 0 and 1 (the base entry).
    void truncateToBase();

    // The text held by a slot (slot 0 is empty).
    QString entryText(int index) const;
    // The entry in slot index (1 to entryCount()), its column key included; an empty
    // entry outside the entries.
    FilterEntry entry(int index) const;

private:
    struct Slot
    {
        QString text;
        QString columnKey;
    };
    std::vector<Slot> m_slots{Slot{}};
};

} // namespace tabulo::filtering
