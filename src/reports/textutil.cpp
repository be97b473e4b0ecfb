/*
 * Small readers shared by the report code: they trim and parse fields, fetch cells with bounds
 * checks, adapt paths and take column format cells apart. Bad input gives an empty or absent value
 * and no message, so the caller decides what it means.
 */
#include "reports/textutil.h"

#include "grid/gridmodel.h"

#include <QDir>

namespace tabulo::reports {

std::string_view trimSpaces(std::string_view text)
{
    // Only the view shrinks and nothing is copied, so the result points into the caller's text and
    // must not outlive it.
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

namespace {

// Serves UTF-8 bytes and UTF-16 units alike. For " -3 " the bounds close in on "-3", the sign is
// taken and the digits give 3, returned as -3.
template <typename Char> std::optional<int> parseWhole(const Char *p, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    while (n > i && p[n - 1] == ' ')
        --n;
    bool negative = false;
    if (i < n && (p[i] == '-' || p[i] == '+')) {
        negative = p[i] == '-';
        ++i;
    }
    // Catches empty text, spaces alone and a sign without digits.
    if (i >= n)
        return std::nullopt;
    long long value = 0;
    for (; i < n; ++i) {
        const auto c = p[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Checked after each digit, so value cannot overflow however long the text is. The limit
        // holds for both signs: -2147483647 is read, -2147483648 is none.
        if (value > 2147483647LL)
            return std::nullopt;
    }
    return int(negative ? -value : value);
}

} // namespace

std::optional<int> wholeNumber(QByteArrayView text)
{
    return parseWhole(text.data(), text.size());
}

std::optional<int> wholeNumber(QStringView text)
{
    return parseWhole(text.utf16(), text.size());
}

QString cellText(const GridModel &grid, int row, int col)
{
    // Lets callers read heading rows and columns that a short report lacks; they get an empty
    // text.
    if (row < 0 || col < 0 || row >= grid.Rows() || col >= grid.Cols())
        return QString();
    return grid.TextMatrix(row, col);
}

QByteArrayView cellUtf8(const GridModel &grid, int row, int col)
{
    if (row < 0 || col < 0 || row >= grid.Rows() || col >= grid.Cols())
        return QByteArrayView();
    return grid.textUtf8(row, col);
}

QString localPath(const QString &path)
{
    if (QDir::separator() == QLatin1Char('/')) {
        QString local = path;
        local.replace(QLatin1Char('\\'), QLatin1Char('/'));
        return local;
    }
    return path;
}

QString folderOf(const QString &path)
{
    // lastIndexOf gives -1 for a separator that is absent, so the larger index is the last
    // separator of either kind: "C:\data/x.csv" gives "C:\data/".
    const qsizetype slash =
        std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? QString() : path.left(slash + 1);
}

ColumnFormatCell parseColumnFormatCell(const QString &cell)
{
    const QStringList fields = cell.split(QLatin1Char('|'));
    ColumnFormatCell parsed;
    // The count is kept as found, since missing fields read as empty below. "#|0.00|1200|W" gives
    // 4 fields, width 1200 and wrap on; an empty cell gives 1.
    parsed.fieldCount = int(fields.size());
    auto field = [&](int i) { return i < fields.size() ? fields.at(i) : QString(); };
    parsed.type = field(0);
    parsed.format = field(1);
    const QString width = field(2);
    if (!width.isEmpty()) {
        // A width that is not a whole number of twips is ignored: the fitted width
        // stays, and so does the word wrap, which only a width may switch.
        const std::optional<int> twips = wholeNumber(QStringView(width));
        if (twips && *twips >= 0) {
            parsed.width = twips;
            parsed.wrap = !field(3).isEmpty();
        }
    }
    parsed.total = field(4) == QLatin1String("T");
    return parsed;
}

std::optional<int> dataTypeOf(const QString &type)
{
    // The match is exact: "d" or "# " is no type, and fillLevelGrid ends the program on that.
    if (type == QLatin1String("#"))
        return text::DataType::Numeric;
    if (type == QLatin1String("$"))
        return text::DataType::Text;
    if (type == QLatin1String("D"))
        return text::DataType::Date;
    return std::nullopt;
}

} // namespace tabulo::reports
