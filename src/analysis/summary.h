#pragma once

#include "analysis/bands.h"
#include "text/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace tabulo {
class GridModel;
}

// A summary of the ledger lines shown, grouped by one column: a text column by its
// trimmed text with case ignored, a date column by its period, a numeric column by
// bands. Each group counts its lines and adds up the marked total columns exactly; every
// line belongs to exactly one group, the blank and unreadable cells included, so that
// the groups add up to the lines shown.
namespace tabulo::analysis {

enum class ColumnKind { Text, Date, Number };
// How a ledger column is grouped: by its data type, as the filters compare it.
ColumnKind columnKind(const GridModel &ledger, int col);

enum class Period { Day, Month, Quarter, Year };
// "Day", "Month", "Quarter", "Year", and back (nullopt for another text).
QString periodName(Period period);
std::optional<Period> periodNamed(QStringView name);

struct SummaryRequest
{
    int column = -1;
    Period period = Period::Month; // a date column's
    // A numeric column's own bands; none: automatic ones.
    std::optional<BandChoice> bands;
    // The marked total columns, the first of them the one shares and the sort go by.
    std::vector<int> totalColumns;
};

enum class GroupKind {
    Value,      // a text, a period or a band
    Blank,      // "(blank)": empty after trimming
    Unreadable, // "(not a date)", "(not a number)"
    Below,      // a numeric column's amounts under the first band
    Above,      // and those at or above the last band's end
};

struct Group
{
    GroupKind kind = GroupKind::Value;
    QString label; // what the group shows: its most frequent spelling, its period, its band
    // The key the lines of the group share (see GroupClassifier::keyOf).
    std::string key;
    // A text or blank group's: some line's text had white space around it, so that Equal
    // on the label would miss that line.
    bool untrimmed = false;
    QDate first, last;               // a period's first and last day
    std::optional<text::Amount> low; // a band's [low, high); none: open
    std::optional<text::Amount> high;
    int count = 0;
    // One a total column; overflowed() when the exact sum does not fit.
    std::vector<text::AmountSum> sums;
    // The smallest and largest amount of the first total column.
    std::optional<text::Amount> smallest;
    std::optional<text::Amount> largest;
};

// Which group a cell's text belongs to.
class GroupClassifier final
{
public:
    GroupClassifier() = default;
    GroupClassifier(ColumnKind kind, Period period, std::optional<BandChoice> bands);

    // The group's key for a cell text: "" for a blank one, "?" for one that is not of
    // the column's kind, "t" + the text's list key, "d" + the period's first day (Julian
    // day), "b" + the band's index.
    std::string keyOf(QByteArrayView cell) const;
    ColumnKind kind() const { return m_kind; }
    const std::optional<BandChoice> &bands() const { return m_bands; }

private:
    ColumnKind m_kind = ColumnKind::Text;
    Period m_period = Period::Month;
    std::optional<BandChoice> m_bands;
    text::AmountReader m_reader;
};

struct Summary
{
    int column = -1;
    QString heading;
    ColumnKind kind = ColumnKind::Text;
    Period period = Period::Month;
    GroupClassifier classifier;
    std::vector<int> totalColumns;
    QStringList totalHeadings;
    // Sorted by the first total column's sum, largest first (by count without one).
    std::vector<Group> groups;
    int lines = 0;              // the lines shown that were grouped
    text::AmountSum firstTotal; // the groups' sum of the first total column
    // Empty, or why there is no summary (the column does not exist, no bands fit).
    QString problem;
};

// Groups the ledger lines shown by request.column.
Summary summarise(const GridModel &ledger, const SummaryRequest &request);

// The lines shown and the exact sums of the total columns over them, added up line by
// line without any grouping: what the groups must add up to.
struct ShownTotals
{
    int lines = 0;
    std::vector<text::AmountSum> sums;
};
ShownTotals shownTotals(const GridModel &ledger, const std::vector<int> &totalColumns);

// The line under a summary: "12 groups, 550 lines, Net 766,531.76, VAT 153,306.35:
// casts", or, if the groups ever missed a line or a cent, what they differ by.
struct CastLine
{
    QString text;
    bool casts = true;
};
CastLine castLine(const Summary &summary, const ShownTotals &totals);

// A group's share of the first total column in percent ("12.3%"), "–" when the total
// is 0 or there is no total column.
QString shareText(const Summary &summary, const Group &group);
// An exact sum as the summary shows it ("1,234.50"); "overflow" when it does not fit.
QString sumText(const text::AmountSum &sum);

} // namespace tabulo::analysis
