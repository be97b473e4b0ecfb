#include "duplicates/duplicatemarks.h"

#include "core/safesave.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace tabulo::duplicates {

namespace {

const QString kFileName = QStringLiteral("tabulo_duplicates.dat");
const QString kFirstLine = QStringLiteral("Tabulo not-a-duplicate marks 1");

// Fields are split by tabs; a field writes "\" as "\\", a tab as "\t" and the line
// breaks as "\n" and "\r", so that any text reads back unchanged.
QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<QString> unescaped(QStringView field)
{
    QString out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != QLatin1Char('\\')) {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        switch (field[i].unicode()) {
        case u'\\':
            out += QLatin1Char('\\');
            break;
        case u't':
            out += QLatin1Char('\t');
            break;
        case u'n':
            out += QLatin1Char('\n');
            break;
        case u'r':
            out += QLatin1Char('\r');
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// A mark's line: report type, rule, lines, then the texts.
QString markLine(const Mark &mark)
{
    QStringList fields{escaped(mark.reportType), escaped(mark.rule), QString::number(mark.lines)};
    for (const QString &text : mark.texts)
        fields << escaped(text);
    return fields.join(QLatin1Char('\t'));
}

std::optional<Mark> readMarkLine(QStringView line)
{
    const QList<QStringView> fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 4)
        return std::nullopt;
    Mark mark;
    bool number = false;
    mark.lines = fields[2].toInt(&number);
    if (!number || mark.lines < 2)
        return std::nullopt;
    std::vector<QString> texts;
    for (qsizetype k = 0; k < fields.size(); ++k) {
        if (k == 2)
            continue;
        const std::optional<QString> text = unescaped(fields[k]);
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
    QString folder = qEnvironmentVariable("USERPROFILE");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("HOME");
    return folder.isEmpty() ? kFileName : QDir(folder).filePath(kFileName);
}

MarkStore::MarkStore(QString path) : m_path(std::move(path)) {}

QString MarkStore::load()
{
    m_marks.clear();
    m_readable = true;
    m_readMessage.clear();
    QFile file(m_path);
    if (!file.exists())
        return {};
    const auto refuse = [&](const QString &reason) {
        m_marks.clear();
        m_readable = false;
        m_readMessage = unreadableMessage(m_path, reason);
        return m_readMessage;
    };
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refuse(file.errorString());
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return refuse(QStringLiteral("it is not UTF-8 text"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first() != kFirstLine)
        return refuse(QStringLiteral("it does not begin with \"%1\"").arg(kFirstLine));
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const std::optional<Mark> mark = readMarkLine(lines[k]);
        if (!mark)
            return refuse(QStringLiteral("line %1 is damaged").arg(k + 1));
        m_marks.push_back(*mark);
    }
    return {};
}

bool MarkStore::isMarked(const QString &reportType, const QString &rule, const Group &group) const
{
    return std::any_of(m_marks.begin(), m_marks.end(), [&](const Mark &mark) {
        return sameGroup(mark, reportType, rule, group) && int(group.rows.size()) <= mark.lines;
    });
}

QString MarkStore::mark(const QString &reportType, const QString &rule, const Group &group)
{
    std::vector<Mark> marks = m_marks;
    std::erase_if(marks, [&](const Mark &m) { return sameGroup(m, reportType, rule, group); });
    marks.push_back({reportType, rule, group.texts, int(group.rows.size())});
    return save(std::move(marks));
}

QString MarkStore::unmark(const QString &reportType, const QString &rule, const Group &group)
{
    std::vector<Mark> marks = m_marks;
    std::erase_if(marks, [&](const Mark &m) { return sameGroup(m, reportType, rule, group); });
    return save(std::move(marks));
}

QString MarkStore::save(std::vector<Mark> marks)
{
    if (!m_readable)
        return m_readMessage;
    QString text = kFirstLine + QLatin1Char('\n');
    for (const Mark &mark : marks)
        text += markLine(mark) + QLatin1Char('\n');
    const QString reason = saveFileSafely(m_path, text.toUtf8());
    if (!reason.isEmpty())
        return QStringLiteral("The mark could not be saved in %1 (%2). The marks are as they "
                              "were.")
            .arg(QDir::toNativeSeparators(m_path), reason);
    m_marks = std::move(marks);
    return {};
}

} // namespace tabulo::duplicates
