#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string_view>

namespace tabulo {
class GridModel;
}

namespace tabulo::reports {

// A whole number written as optional spaces, an optional sign, digits and optional
// spaces ("12", " -3 "); anything else (empty, "1.5", "2x") is none. Only spaces are
// trimmed, as everywhere the files' fields are trimmed: a tab or a line break around
// the digits makes the text none ("12\t"). The one reader of the files' levels, group
// numbers and widths, so that a drill into a group and the Level 2 view of it read a
// group number alike.
std::optional<int> wholeNumber(QByteArrayView text);
std::optional<int> wholeNumber(QStringView text);

// The text without its leading and trailing spaces (spaces only, as the files' fields
// are trimmed).
std::string_view trimSpaces(std::string_view text);

// The cell's text, or an empty text outside the grid.
QString cellText(const GridModel &grid, int row, int col);
QByteArrayView cellUtf8(const GridModel &grid, int row, int col);

// A path as the file system of this machine takes it: "\" turned into "/" where "/"
// is the only separator.
QString localPath(const QString &path);

// The part of a path up to and including its last "\" or "/"; empty when the path
// has no folder part.
QString folderOf(const QString &path);

// One parsed column format cell: type, format, width, wrap and (ledger only) total.
struct ColumnFormatCell
{
    QString type;
    QString format;
    std::optional<int> width; // none when empty or not a whole number of twips
    bool wrap = false;
    bool total = false;
    int fieldCount = 0; // how many "|"-separated fields the cell holds
};
ColumnFormatCell parseColumnFormatCell(const QString &cell);

// The data type code of a column type ("#", "$", "D"); none for any other type.
std::optional<int> dataTypeOf(const QString &type);

} // namespace tabulo::reports
