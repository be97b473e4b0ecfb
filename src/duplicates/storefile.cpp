/*
 * Reads and writes small line-based text files whose first line identifies their form. Callers
 * escape each field before joining fields with tabs, and unescape each one after splitting. read
 * and write deal only in whole lines and report failure as a text reason, empty on success.
 */
#include "duplicates/storefile.h"

#include "core/safesave.h"

#include <QDir>
#include <QFile>

namespace tabulo::duplicates::storefile {

QString profilePath(const QString &fileName)
{
    // A variable set to nothing counts as unset. With neither folder known, the bare file name is
    // relative to the working directory.
    QString folder = qEnvironmentVariable("USERPROFILE");
    if (folder.isEmpty())
        folder = qEnvironmentVariable("HOME");
    return folder.isEmpty() ? fileName : QDir(folder).filePath(fileName);
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The backslash needs its own escape, or a text holding a backslash and the letter t would
        // read back as a tab.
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
        // Steps on to the character after the backslash; a backslash at the very end has none.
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

Lines read(const QString &path, const QString &firstLine)
{
    Lines result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.exists = true;
    if (!file.open(QIODevice::ReadOnly)) {
        result.reason = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got before an error, so a partial read shows only here.
    if (file.error() != QFileDevice::NoError) {
        result.reason = file.errorString();
        return result;
    }
    const QString text = QString::fromUtf8(bytes);
    // Decoding replaces invalid bytes instead of failing, so encoding again and comparing reveals
    // them.
    if (text.toUtf8() != bytes) {
        result.reason = QStringLiteral("it is not UTF-8 text");
        return result;
    }
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line break that ends the last line leaves an empty piece after the split.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first() != firstLine) {
        result.reason = QStringLiteral("it does not begin with \"%1\"").arg(firstLine);
        return result;
    }
    lines.removeFirst();
    result.lines = lines;
    return result;
}

// A raw line break inside a line would split it in two on reading, so fields must already be
// escaped.
QString write(const QString &path, const QString &firstLine, const QStringList &lines)
{
    QString text = firstLine + QLatin1Char('\n');
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    return saveFileSafely(path, text.toUtf8());
}

} // namespace tabulo::duplicates::storefile
