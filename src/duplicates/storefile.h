#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The files of the duplicates check (the marks, the rules' presets): UTF-8 lines of
// fields split by tabs under a first line that names the file's kind and form, saved
// as a new file moved into place (core/safesave.h).
namespace tabulo::duplicates::storefile {

// The file of that name in the user's profile folder (the home folder where there is
// none), as tabulo.dat.
QString profilePath(const QString &fileName);

// A field as written: "\" as "\\", a tab as "\t", the line breaks as "\n" and "\r", so
// that any text reads back unchanged.
QString escaped(const QString &text);
// A field as read; none for a "\" that starts no escape.
std::optional<QString> unescaped(QStringView field);

struct Lines
{
    bool exists = false;
    QString reason;    // why the file cannot be read; empty when it can
    QStringList lines; // after the first line
};
// Reads the file; a file that is not UTF-8 or does not begin with firstLine cannot be
// read.
Lines read(const QString &path, const QString &firstLine);
// Writes firstLine and the lines as the whole file; the system's reason when it refused.
QString write(const QString &path, const QString &firstLine, const QStringList &lines);

} // namespace tabulo::duplicates::storefile
