/*
 * Remembers which groups of duplicates the user has marked as not duplicates, one tab-separated
 * line per mark in a text file. Loading replaces the marks in memory and decides whether saving is
 * allowed; look-ups then use memory alone. Marking and unmarking edit a copy of the list and hand
 * it to save(), which rewrites the whole file and adopts the copy only once the write has
 * succeeded.
 */
#include "duplicates/duplicatemarks.h"

#include "duplicates/storefile.h"

#include <QDir>

#include <algorithm>

namespace tabulo::duplicates {

namespace {

const QString kFileName = QStringLiteral("tabulo_duplicates.dat");
const QString kFirstLine = QStringLiteral("Tabulo not-a-duplicate marks 1");

// A mark's line: report type, rule, lines, then the texts.
QString markLine(const Mark &mark)
{
    // The count is written as a plain number in third place, so readMarkLine must not unescape
    // that field.
    QStringList fields{storefile::escaped(mark.reportType), storefile::escaped(mark.rule),
                       QString::number(mark.lines)};
    for (const QString &text : mark.texts)
        fields << storefile::escaped(text);
    return fields.join(QLatin1Char('\t'));
}

std::optional<Mark> readMarkLine(QStringView line)
{
    const QList<QStringView> fields = line.split(QLatin1Char('\t'));
    // Report type, rule, count and at least one text.
    if (fields.size() < 4)
        return std::nullopt;
    Mark mark;
    bool number = false;
    mark.lines = fields[2].toInt(&number);
    if (!number || mark.lines < 2)
        return std::nullopt;
    std::vector<QString> texts;
    // Skipping the count shifts the texts down by one: fields type, rule, 3, A, B become type,
    // rule, A, B, so the group's texts start at index 2.
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k == 2)
            continue;
        const std::optional<QString> text = storefile::unescaped(fields[k]);
        if (!text)
            return std::nullopt;
        texts.push_back(*text);
    }
    mark.reportType = texts[0];
    mark.rule = texts[1];
    for (std::size_t k = 2; k < texts.size(); ++k)
        mark.texts << texts[k];
    return mark;
}

// The texts must agree in number, order and case; the row count is left to the caller.
bool sameGroup(const Mark &mark, const QString &reportType, const QString &rule, const Group &group)
{
    return mark.reportType == reportType && mark.rule == rule && mark.texts == group.texts;
}

QString unreadableMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("The file of groups marked \"not a duplicate\", %1, cannot be read "
                          "(%2). The check shows every group; no mark is saved until the "
                          "file can be read.")
        .arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

QString MarkStore::defaultPath()
{
    return storefile::profilePath(kFileName);
}

MarkStore::MarkStore(QString path) : m_path(std::move(path)) {}

QString MarkStore::load()
{
    m_marks.clear();
    m_readable = true;
    m_readMessage.clear();
    const storefile::Lines file = storefile::read(m_path, kFirstLine);
    // A missing file is an empty store that stays readable, so the first mark can be saved.
    if (!file.exists)
        return {};
    // Drops the marks read so far and blocks save(), so that a damaged file is neither half
    // applied nor overwritten.
    const auto refuse = [&](const QString &reason) {
        m_marks.clear();
        m_readable = false;
        m_readMessage = unreadableMessage(m_path, reason);
        return m_readMessage;
    };
    if (!file.reason.isEmpty())
        return refuse(file.reason);
    const QStringList &lines = file.lines;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const std::optional<Mark> mark = readMarkLine(lines[k]);
        if (!mark)
            return refuse(QStringLiteral("line %1 is damaged").arg(k + 2));
        m_marks.push_back(*mark);
    }
    return {};
}

bool MarkStore::isMarked(const QString &reportType, const QString &rule, const Group &group) const
{
    // A mark covers the group up to the size it had when marked: made at 3 rows, it holds for 2 or
    // 3, but with a fourth row the group counts as unmarked.
    return std::any_of(m_marks.begin(), m_marks.end(), [&](const Mark &mark) {
        return sameGroup(mark, reportType, rule, group) && int(group.rows.size()) <= mark.lines;
    });
}

QString MarkStore::mark(const QString &reportType, const QString &rule, const Group &group)
{
    std::vector<Mark> marks = m_marks;
    // Replaces an earlier mark of the group, so that the new row count applies.
    std::erase_if(marks, [&](const Mark &m) { return sameGroup(m, reportType, rule, group); });
    marks.push_back({reportType, rule, group.texts, int(group.rows.size())});
    return save(std::move(marks));
}

QString MarkStore::unmark(const QString &reportType, const QString &rule, const Group &group)
{
    std::vector<Mark> marks = m_marks;
    // Removes the mark whatever its row count; the file is rewritten even when none matched.
    std::erase_if(marks, [&](const Mark &m) { return sameGroup(m, reportType, rule, group); });
    return save(std::move(marks));
}

QString MarkStore::save(std::vector<Mark> marks)
{
    if (!m_readable)
        return m_readMessage;
    QStringList lines;
    for (const Mark &mark : marks)
        lines << markLine(mark);
    const QString reason = storefile::write(m_path, kFirstLine, lines);
    if (!reason.isEmpty())
        return QStringLiteral("The mark could not be saved in %1 (%2). The marks are as they "
                              "were.")
            .arg(QDir::toNativeSeparators(m_path), reason);
    // Reached only after a successful write, which keeps memory and file in step.
    m_marks = std::move(marks);
    return {};
}

} // namespace tabulo::duplicates
