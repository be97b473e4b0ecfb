#include "duplicates/duplicates.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"

namespace tabulo::duplicates {

namespace {

const QString kSameValues = QStringLiteral("Same values");
const QString kWithinDays = QStringLiteral("Within days");
const QString kReference = QStringLiteral("Reference");

// A column as a step names it: by its key, or by its place ("#5") when it has no key
// that reads back whole.
QString columnName(const GridModel &grid, int col)
{
    if (col < 0)
        return {};
    const QString key = grid.ColumnKey(col);
    if (key.isEmpty() || key.contains(QLatin1Char(',')) || key.contains(QLatin1Char(';')) ||
        key.contains(QLatin1Char(':')) || key.startsWith(QLatin1Char('#')))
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
        if (!number || col < 0 || col >= grid.Cols())
            return std::nullopt;
        return col;
    }
    const int col = grid.columnOfKey(name.toString());
    if (col < 0)
        return std::nullopt;
    return col;
}

QString heading(const GridModel &grid, int col)
{
    return col >= 0 && col < grid.Cols() ? grid.TextMatrix(kHeadingRow, col) : QString();
}

} // namespace

QString ruleWords(const GridModel &grid, const Rule &rule)
{
    QStringList headings;
    for (const int col : rule.columns)
        headings << heading(grid, col);
    QString words = headings.join(QStringLiteral(", "));
    if (rule.kind == RuleKind::WithinDays)
        words += QStringLiteral(" within %1 days").arg(rule.days);
    else if (rule.kind == RuleKind::Reference)
        words += QStringLiteral(" (letters and digits)");
    return words;
}

StepValues stepValues(const GridModel &grid, const Rule &rule,
                      const std::optional<QString> &groupKey)
{
    const QString kind = rule.kind == RuleKind::WithinDays
                             ? kWithinDays
                             : (rule.kind == RuleKind::Reference ? kReference : kSameValues);
    QStringList columns;
    for (const int col : rule.columns)
        columns << columnName(grid, col);
    StepValues values;
    values.value1 = kind + QLatin1Char(':') + columns.join(QLatin1Char(','));
    values.value2 = QString::number(rule.days) + QLatin1Char(';') +
                    columnName(grid, rule.dateColumn) + QLatin1Char(';') +
                    columnName(grid, rule.amountColumn);
    if (groupKey)
        values.value2 += QLatin1Char(';') + *groupKey;
    return values;
}

std::optional<StepRule> readStepValues(const GridModel &grid, const QString &value1,
                                       const QString &value2)
{
    const qsizetype colon = value1.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    StepRule step;
    const QStringView kind = QStringView(value1).left(colon);
    if (kind == kSameValues)
        step.rule.kind = RuleKind::SameValues;
    else if (kind == kWithinDays)
        step.rule.kind = RuleKind::WithinDays;
    else if (kind == kReference)
        step.rule.kind = RuleKind::Reference;
    else
        return std::nullopt;
    for (const QStringView name : QStringView(value1).mid(colon + 1).split(QLatin1Char(','))) {
        const std::optional<int> col = columnNamed(grid, name);
        if (!col || *col < 0)
            return std::nullopt;
        step.rule.columns.push_back(*col);
    }
    // The group's key comes last and may hold anything, ";" included.
    const QList<QStringView> fields = QStringView(value2).split(QLatin1Char(';'));
    if (fields.size() < 3)
        return std::nullopt;
    bool number = false;
    step.rule.days = fields[0].toInt(&number);
    const std::optional<int> date = columnNamed(grid, fields[1]);
    const std::optional<int> amount = columnNamed(grid, fields[2]);
    if (!number || step.rule.days < 0 || !date || !amount)
        return std::nullopt;
    step.rule.dateColumn = *date;
    step.rule.amountColumn = *amount;
    if (fields.size() > 3) {
        const qsizetype start = fields[0].size() + fields[1].size() + fields[2].size() + 3;
        step.groupKey = value2.mid(start);
    }
    if (step.rule.kind == RuleKind::WithinDays &&
        (step.rule.columns.size() != 2 || step.rule.dateColumn < 0))
        return std::nullopt;
    if (step.rule.kind == RuleKind::Reference && step.rule.columns.size() != 1)
        return std::nullopt;
    return step;
}

std::vector<std::uint8_t> stepRows(const GridModel &grid, const StepRule &step)
{
    std::vector<std::uint8_t> kept(std::size_t(std::max(0, grid.Rows())), 0);
    const Result result = findDuplicates(grid, {step.rule});
    for (const Group &group : result.groups) {
        if (step.groupKey && group.key() != *step.groupKey)
            continue;
        for (const int row : group.rows)
            kept[std::size_t(row)] = 1;
    }
    return kept;
}

} // namespace tabulo::duplicates
