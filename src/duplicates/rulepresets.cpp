/*
 * Keeps duplicate-check rules on disk by heading text instead of column number. presetOf turns a
 * rule on a grid into headings and ruleOf looks those headings up on a possibly different grid.
 * PresetStore holds the entries of every report type in m_entries, one escaped tab-separated line
 * each in the file. Call load before save, because save rewrites the whole file from m_entries
 * plus the presets it is given. After a failed load, save refuses until a later load succeeds.
 */
#include "duplicates/rulepresets.h"

#include "duplicates/storefile.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"

#include <QDir>

#include <algorithm>

namespace tabulo::duplicates {

namespace {

const QString kFileName = QStringLiteral("tabulo_duplicate_rules.dat");
const QString kFirstLine = QStringLiteral("Tabulo duplicate rules 1");
constexpr int kFirstDataColumn = 2; // columns 0 and 1 hold the code and report columns

// In the order of RuleKind's values: presetLine indexes this array by the kind, and readPresetLine
// casts the position found back to a RuleKind. The words are also the file's format, so changing
// one makes lines already saved unreadable.
const QString kKinds[] = {QStringLiteral("same values"), QStringLiteral("within days"),
                          QStringLiteral("reference")};

// A column outside the grid gives an empty heading. That is how a rule's "no column" (-1) is
// stored, and columnHeaded turns the empty heading back into -1.
QString headingOf(const GridModel &grid, int col)
{
    return col >= 0 && col < grid.Cols() ? grid.TextMatrix(kHeadingRow, col) : QString();
}

// -1 for an empty heading; nullopt for one the grid does not have.
std::optional<int> columnHeaded(const GridModel &grid, const QString &heading)
{
    if (heading.isEmpty())
        return -1;
    for (int col = kFirstDataColumn; col < grid.Cols(); ++col) {
        if (grid.TextMatrix(kHeadingRow, col) == heading)
            return col;
    }
    return std::nullopt;
}

// report type, kind, on, days, date, amount, then the columns.
QString presetLine(const QString &reportType, const Preset &p)
{
    QStringList fields{storefile::escaped(reportType),
                       kKinds[int(p.kind)],
                       p.on ? QStringLiteral("on") : QStringLiteral("off"),
                       QString::number(p.days),
                       storefile::escaped(p.dateColumn),
                       storefile::escaped(p.amountColumn)};
    for (const QString &column : p.columns)
        fields << storefile::escaped(column);
    return fields.join(QLatin1Char('\t'));
}

// The inverse of presetLine. Any field that does not parse rejects the whole line, so a half-read
// preset is never returned.
std::optional<std::pair<QString, Preset>> readPresetLine(QStringView line)
{
    const QList<QStringView> fields = line.split(QLatin1Char('\t'));
    // Six fixed fields and at least one column.
    if (fields.size() < 7)
        return std::nullopt;
    Preset p;
    const auto kind = std::find(std::begin(kKinds), std::end(kKinds), fields[1]);
    if (kind == std::end(kKinds) || (fields[2] != u"on" && fields[2] != u"off"))
        return std::nullopt;
    p.kind = RuleKind(kind - std::begin(kKinds));
    p.on = fields[2] == u"on";
    bool number = false;
    p.days = fields[3].toInt(&number);
    // toInt gives 0 for text that is no number, so the flag is needed to tell that from a real 0.
    if (!number || p.days < 0)
        return std::nullopt;
    // Unescaping comes after the split: an escaped tab inside a heading is not a raw tab, so it
    // cannot have divided the field.
    const std::optional<QString> reportType = storefile::unescaped(fields[0]);
    const std::optional<QString> date = storefile::unescaped(fields[4]);
    const std::optional<QString> amount = storefile::unescaped(fields[5]);
    if (!reportType || !date || !amount)
        return std::nullopt;
    p.dateColumn = *date;
    p.amountColumn = *amount;
    for (qsizetype k = 6; k < fields.size(); ++k) {
        const std::optional<QString> column = storefile::unescaped(fields[k]);
        if (!column)
            return std::nullopt;
        p.columns << *column;
    }
    return std::pair{*reportType, p};
}

} // namespace

Preset presetOf(const GridModel &grid, const Rule &rule, bool on)
{
    Preset p;
    p.kind = rule.kind;
    p.on = on;
    for (const int col : rule.columns)
        p.columns << headingOf(grid, col);
    p.dateColumn = headingOf(grid, rule.dateColumn);
    p.amountColumn = headingOf(grid, rule.amountColumn);
    p.days = rule.days;
    return p;
}

std::optional<Rule> ruleOf(const GridModel &grid, const Preset &preset)
{
    Rule rule;
    rule.kind = preset.kind;
    rule.days = preset.days;
    for (const QString &heading : preset.columns) {
        const std::optional<int> col = columnHeaded(grid, heading);
        // Stricter than for the date and amount columns below: an empty heading gives -1, which
        // means "none" there but cannot be a column to compare.
        if (!col || *col < 0)
            return std::nullopt;
        rule.columns.push_back(*col);
    }
    const std::optional<int> date = columnHeaded(grid, preset.dateColumn);
    const std::optional<int> amount = columnHeaded(grid, preset.amountColumn);
    if (!date || !amount)
        return std::nullopt;
    rule.dateColumn = *date;
    rule.amountColumn = *amount;
    return rule;
}

QString PresetStore::defaultPath()
{
    return storefile::profilePath(kFileName);
}

PresetStore::PresetStore(QString path) : m_path(std::move(path)) {}

// All or nothing: one damaged line drops the entries already read. A missing file gives neither a
// reason nor lines, so it loads as an empty store that can be saved.
QString PresetStore::load()
{
    m_entries.clear();
    m_readable = true;
    m_readMessage.clear();
    const storefile::Lines file = storefile::read(m_path, kFirstLine);
    QString reason = file.reason;
    for (qsizetype k = 0; reason.isEmpty() && k < file.lines.size(); ++k) {
        const auto read = readPresetLine(file.lines[k]);
        if (read)
            m_entries.push_back({read->first, read->second});
        else
            reason = QStringLiteral("line %1 is damaged").arg(k + 2);
    }
    if (reason.isEmpty())
        return {};
    m_entries.clear();
    m_readable = false;
    m_readMessage = QStringLiteral("The file of the duplicate rules, %1, cannot be read (%2). "
                                   "The rules start as new; none is saved until the file can "
                                   "be read.")
                        .arg(QDir::toNativeSeparators(m_path), reason);
    return m_readMessage;
}

std::vector<Preset> PresetStore::presets(const QString &reportType) const
{
    std::vector<Preset> out;
    for (const Entry &entry : m_entries) {
        if (entry.reportType == reportType)
            out.push_back(entry.preset);
    }
    return out;
}

// Entries of other report types keep their order and those of this type move to the end. An empty
// list removes the type from the file.
QString PresetStore::save(const QString &reportType, const std::vector<Preset> &presets)
{
    if (!m_readable)
        return m_readMessage;
    std::vector<Entry> entries;
    for (const Entry &entry : m_entries) {
        if (entry.reportType != reportType)
            entries.push_back(entry);
    }
    for (const Preset &preset : presets)
        entries.push_back({reportType, preset});
    QStringList lines;
    for (const Entry &entry : entries)
        lines << presetLine(entry.reportType, entry.preset);
    const QString reason = storefile::write(m_path, kFirstLine, lines);
    if (!reason.isEmpty())
        return QStringLiteral("The duplicate rules could not be saved in %1 (%2). They are as "
                              "they were.")
            .arg(QDir::toNativeSeparators(m_path), reason);
    // Only after the write has succeeded, so that memory still matches the file when it fails.
    m_entries = std::move(entries);
    return {};
}

} // namespace tabulo::duplicates
