/*
 * Stores a filter step as two texts, reads it back, and finds the rows it keeps. Writing and
 * reading mirror each other: columnName is undone by columnNamed, and the rules in value1 pair by
 * position with the parameters in value2, so a change to one side needs the same change to the
 * other. Reading gives up the whole step at the first part that does not fit. stepRows passes the
 * step's rules to findDuplicates and turns the groups into row flags.
 */
#include "duplicates/duplicates.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"

namespace tabulo::duplicates {

namespace {

// Part of the stored form and compared exactly on reading: a change of wording would leave values
// already stored unreadable.
const QString kSameValues = QStringLiteral("Same values");
const QString kWithinDays = QStringLiteral("Within days");
const QString kReference = QStringLiteral("Reference");
// Cannot be mistaken for parameters, which begin with a number of days.
const QString kMarked = QStringLiteral("marked;");

// A column as a step names it: by its key, or by its place ("#5") when it has no key
// that reads back whole.
QString columnName(const GridModel &grid, int col)
{
    // The empty name stands for no column, and columnNamed turns it back into -1.
    if (col < 0)
        return {};
    QString key = grid.ColumnKey(col);
    // A key holding one of the separators would be cut apart on reading, and one opening with "#"
    // taken for a place. A key "Net/Gross" in column 5 is thus written "#5", which stays with the
    // place and not with the column when the layout changes.
    if (key.isEmpty() || key.contains(QLatin1Char(',')) || key.contains(QLatin1Char(';')) ||
        key.contains(QLatin1Char(':')) || key.contains(QLatin1Char('/')) ||
        key.startsWith(QLatin1Char('#')))
        return QLatin1Char('#') + QString::number(col);
    return key;
}

// -1 for an empty name; nullopt for a column the grid does not have.
std::optional<int> columnNamed(const GridModel &grid, QStringView name)
{
    if (name.isEmpty())
        return -1;
    if (name.startsWith(QLatin1Char('#'))) {
        bool number = false;
        const int col = name.mid(1).toInt(&number);
        // Refuses "#" alone, "#x" and a place beyond the grid's columns.
        if (!number || col < 0 || col >= grid.Cols())
            return std::nullopt;
        return col;
    }
    const int col = grid.columnOfKey(name.toString());
    // Kept apart from the -1 of an empty name, so that a lost column makes the step unreadable and
    // does not pass for one left out.
    if (col < 0)
        return std::nullopt;
    return col;
}

// An empty text for a column out of range, so that ruleWords can also word a rule that the search
// would skip.
QString heading(const GridModel &grid, int col)
{
    return col >= 0 && col < grid.Cols() ? grid.TextMatrix(kHeadingRow, col) : QString();
}

} // namespace

// Marks name their rule by these words, so another wording or a renamed heading no longer matches
// the marks already kept.
QString ruleWords(const GridModel &grid, const Rule &rule)
{
    QStringList headings;
    for (const int col : rule.columns)
        headings << heading(grid, col);
    QString words = headings.join(QStringLiteral(", "));
    // The number is put into the literal before it is appended, so a "%1" in a heading stays as it
    // is.
    if (rule.kind == RuleKind::WithinDays)
        words += QStringLiteral(" within %1 days").arg(rule.days);
    else if (rule.kind == RuleKind::Reference)
        words += QStringLiteral(" (letters and digits)");
    return words;
}

// Seven days on columns with the keys Supplier, Amount and Date give value1 "Within
// days:Supplier,Amount" and value2 "7;Date;Amount", or "marked;7;Date;Amount" when marked groups
// are kept.
StepValues stepValues(const GridModel &grid, const Step &step)
{
    QStringList rules;
    QStringList parameters;
    for (const Rule &rule : step.rules) {
        const QString kind = rule.kind == RuleKind::WithinDays
                                 ? kWithinDays
                                 : (rule.kind == RuleKind::Reference ? kReference : kSameValues);
        QStringList columns;
        for (const int col : rule.columns)
            columns << columnName(grid, col);
        rules << kind + QLatin1Char(':') + columns.join(QLatin1Char(','));
        // Written for every kind, as the reader expects three fields: a rule with neither date nor
        // amount column gives "0;;".
        parameters << QString::number(rule.days) + QLatin1Char(';') +
                          columnName(grid, rule.dateColumn) + QLatin1Char(';') +
                          columnName(grid, rule.amountColumn);
    }
    StepValues values;
    values.value1 = rules.join(QLatin1Char('/'));
    values.value2 = (step.showMarked ? kMarked : QString()) + parameters.join(QLatin1Char('/'));
    // The key goes in unescaped and may hold separators itself, so nothing can follow it.
    if (step.groupKey)
        values.value2 += QLatin1Char(';') + *step.groupKey;
    return values;
}

namespace {

std::optional<Rule> readRule(const GridModel &grid, QStringView text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    Rule rule;
    const QStringView kind = text.left(colon);
    if (kind == kSameValues)
        rule.kind = RuleKind::SameValues;
    else if (kind == kWithinDays)
        rule.kind = RuleKind::WithinDays;
    else if (kind == kReference)
        rule.kind = RuleKind::Reference;
    else
        return std::nullopt;
    for (const QStringView name : text.mid(colon + 1).split(QLatin1Char(','))) {
        const std::optional<int> col = columnNamed(grid, name);
        // Splitting an empty list gives one empty name, which reads as -1, so a rule without
        // columns is refused here too.
        if (!col || *col < 0)
            return std::nullopt;
        rule.columns.push_back(*col);
    }
    return rule;
}

// Reads "days;date;amount" from the start of text into rule; returns the characters
// read, or -1.
qsizetype readParameters(const GridModel &grid, QStringView text, Rule &rule)
{
    qsizetype at = 0;
    QStringView fields[3];
    // The first two fields must end in ";", while the third stops before whatever follows and
    // leaves it to the caller. From "7;Date;Amount;key" this reads 13 characters and leaves
    // ";key".
    for (int k = 0; k < 3; ++k) {
        qsizetype end = at;
        while (end < text.size() && text[end] != QLatin1Char(';') && text[end] != QLatin1Char('/'))
            ++end;
        fields[k] = text.mid(at, end - at);
        if (k < 2 && (end == text.size() || text[end] != QLatin1Char(';')))
            return -1;
        at = k < 2 ? end + 1 : end;
    }
    bool number = false;
    rule.days = fields[0].toInt(&number);
    const std::optional<int> date = columnNamed(grid, fields[1]);
    const std::optional<int> amount = columnNamed(grid, fields[2]);
    // An empty date or amount name passes as -1; only a name that finds no column fails.
    if (!number || rule.days < 0 || !date || !amount)
        return -1;
    rule.dateColumn = *date;
    rule.amountColumn = *amount;
    // Needs the kind and columns that readRule has filled in. validRule would skip such a rule,
    // and the step would quietly keep nothing.
    if (rule.kind == RuleKind::WithinDays && (rule.columns.size() != 2 || rule.dateColumn < 0))
        return -1;
    if (rule.kind == RuleKind::Reference && rule.columns.size() != 1)
        return -1;
    return at;
}

} // namespace

std::optional<Step> readStepValues(const GridModel &grid, const QString &value1,
                                   const QString &value2)
{
    Step step;
    // An empty value1 splits into one empty text, which has no colon and fails, so a step that
    // reads has at least one rule.
    for (const QStringView text : QStringView(value1).split(QLatin1Char('/'))) {
        const std::optional<Rule> rule = readRule(grid, text);
        if (!rule)
            return std::nullopt;
        step.rules.push_back(*rule);
    }
    QStringView rest(value2);
    step.showMarked = rest.startsWith(kMarked);
    if (step.showMarked)
        rest = rest.mid(kMarked.size());
    for (std::size_t r = 0; r < step.rules.size(); ++r) {
        const qsizetype read = readParameters(grid, rest, step.rules[r]);
        if (read < 0)
            return std::nullopt;
        rest = rest.mid(read);
        const bool last = r + 1 == step.rules.size();
        if (!last) {
            if (!rest.startsWith(QLatin1Char('/')))
                return std::nullopt;
            rest = rest.mid(1);
        }
    }
    // What is left: nothing, or the key of one rule's group (which may hold anything).
    if (!rest.isEmpty()) {
        // The key does not say which rule it belongs to, so it is accepted beside a single rule
        // only.
        if (step.rules.size() != 1 || rest.front() != QLatin1Char(';'))
            return std::nullopt;
        step.groupKey = rest.mid(1).toString();
    }
    return step;
}

std::vector<std::uint8_t> stepRows(const GridModel &grid, const Step &step,
                                   const MarkedGroup &marked)
{
    std::vector<std::uint8_t> kept(std::size_t(std::max(0, grid.Rows())), 0);
    std::function<bool(const Group &)> leaveOut;
    // Stays empty when marked groups are kept or no test is given; findDuplicates then leaves
    // nothing out. The captured references last as long as this call, which is all the search
    // needs.
    if (marked && !step.showMarked)
        leaveOut = [&](const Group &group) {
            return marked(step.rules[std::size_t(group.rule)], group);
        };
    const Result result = findDuplicates(grid, step.rules, leaveOut);
    for (const Group &group : result.groups) {
        // Marked groups are gone by now, so a step on one marked group keeps no rows unless
        // showMarked is set.
        if (step.groupKey && group.key() != *step.groupKey)
            continue;
        // All lines are kept, the first included, although it is not at risk.
        for (const int row : group.rows)
            kept[std::size_t(row)] = 1;
    }
    return kept;
}

} // namespace tabulo::duplicates
