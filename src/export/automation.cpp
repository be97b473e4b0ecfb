/*
 * Builds workbooks in memory through application, workbook, sheet, range and cell objects, then
 * writes them to files on release and opens them if the application is visible. Callers count rows
 * and columns from one; the sheet's storage methods count from zero. A value passes through
 * setCellText, which stores it as a number, date or text in m_spool, its look as an index into
 * m_ownStyles, and its width in per-column statistics. Column fitting reads only those statistics
 * and the range formats, so it belongs after the cells and formats are set.
 */
#include "automation.h"

#include "core/error.h"
#include "export/spreadsheetlauncher.h"
#include "export/xlsxfile.h"
#include "text/checkpoint.h"
#include "text/parallel.h"
#include "text/values.h"

#include <QDate>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tabulo::exporting {
namespace {

const QString kObjectDefinedError = QStringLiteral("Application-defined or object-defined error");

[[noreturn]] void objectDefinedError(const QString &detail)
{
    throw TabuloError(Error::ObjectDefined, kObjectDefinedError + QStringLiteral(": ") + detail);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Code points in UTF-8 text, counted up to a limit.
qsizetype codePoints(QByteArrayView utf8, qsizetype limit)
{
    qsizetype count = 0;
    for (const char c : utf8) {
        // Bytes of the form 10xxxxxx continue a code point, so only the others are counted.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && ++count >= limit)
            return count;
    }
    return count;
}

// The bytes of the longest start of the UTF-8 text that holds at most limit UTF-16
// code units, as a spreadsheet counts a cell's characters: a four-byte sequence is a
// surrogate pair, two units, and is never split.
qsizetype utf16Prefix(QByteArrayView utf8, qsizetype limit)
{
    if (utf8.size() <= limit) // a byte holds at most one unit
        return utf8.size();
    qsizetype units = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if ((c & 0xC0) == 0x80)
            continue;
        units += c >= 0xF0 ? 2 : 1;
        // Stops at the lead byte of the character that would not fit. With a limit of 3, "ab" and
        // a four-byte character count 1, 2, 4, so the first two bytes are kept.
        if (units > limit)
            return i;
    }
    return utf8.size();
}

// Reads d-mmm-yyyy (day of one or two digits, the month's three letters in any case)
// as a date; none when the text is not such a date of a year the workbook can hold.
std::optional<QDate> readTypedDate(QByteArrayView t)
{
    static constexpr char kMonths[] = "janfebmaraprmayjunjulaugsepoctnovdec";
    const qsizetype n = t.size();
    if (n != 10 && n != 11)
        return std::nullopt;
    // Everything but the day takes nine characters ("-mmm-yyyy"), so a length of 10 means one day
    // digit and 11 means two.
    const qsizetype dayDigits = n - 9;
    int day = 0;
    for (qsizetype i = 0; i < dayDigits; ++i) {
        if (!isDigit(t[i]))
            return std::nullopt;
        day = day * 10 + (t[i] - '0');
    }
    const char *m = t.data() + dayDigits;
    if (m[0] != '-' || m[4] != '-')
        return std::nullopt;
    char lower[3];
    for (int i = 0; i < 3; ++i) {
        const char c = m[1 + i];
        lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    int month = 0;
    for (int i = 0; i < 12 && month == 0; ++i) {
        // Compares only at multiples of three, so letters that straddle two months in the string
        // do not match.
        if (std::memcmp(kMonths + 3 * std::size_t(i), lower, 3) == 0)
            month = i + 1;
    }
    if (month == 0)
        return std::nullopt;
    int year = 0;
    for (int i = 5; i < 9; ++i) {
        if (!isDigit(m[i]))
            return std::nullopt;
        year = year * 10 + (m[i] - '0');
    }
    // The workbook's dates start in 1900; an earlier one stays text, as when typed.
    if (year < 1900 || !QDate::isValid(year, month, day))
        return std::nullopt;
    return QDate(year, month, day);
}

// The spreadsheet's serial number of a day: days since 30 December 1899, less one
// before March 1900, where the spreadsheet counts a 29 February 1900 that never was.
double serialDay(const QDate &date)
{
    // 1 January 1900 is 2 days on and becomes 1; 28 February is 60 and becomes 59; 1 March is 61
    // and stays, leaving 60 for the day that never was.
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    return double(days < 61 ? days - 1 : days);
}

// Digits before the decimal point, at least one: 0.5 gives 1 and 1234.5 gives 4. The cap of 309 is
// the digit count of the largest double and ends the loop once power has become infinite.
int integerDigits(double value)
{
    const double magnitude = std::fabs(value);
    double power = 10;
    int digits = 1;
    while (digits < 309 && magnitude >= power) {
        power *= 10;
        ++digits;
    }
    return digits;
}

// A number as the file stores it ("-93.6", "1e+21"); none for an empty or other text.
std::optional<double> storedNumber(QByteArrayView text)
{
    double value = 0;
    const char *end = text.data() + text.size();
    // from_chars ignores the locale, as the file's numbers need, and stops at the first character
    // it cannot use. Comparing ptr with the end therefore rejects trailing text.
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.isEmpty() || error != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QByteArray utf8Of(QChar c)
{
    return QString(c).toUtf8();
}

// The widest a number of the column shows under a number format code: its integer
// digits (with separators where the code groups them), its decimals and the code's
// other characters. None for the general format, which shows numbers as typed.
std::optional<int> formattedNumberWidth(const QString &code, int intDigits, bool negative)
{
    // Only the first section of the code is measured, up to the first semicolon outside quotes.
    qsizetype end = 0;
    bool quoted = false;
    for (; end < code.size(); ++end) {
        const QChar c = code[end];
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char(';'))
            break;
    }
    const QStringView section = QStringView(code).left(end);
    if (section.compare(u"General", Qt::CaseInsensitive) == 0)
        return std::nullopt;
    int zerosBefore = 0, decimals = 0, literals = 0;
    bool afterPoint = false, grouping = false, percent = false, placeholder = false;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('"')) {
            const qsizetype close = section.indexOf(QLatin1Char('"'), i + 1);
            const qsizetype stop = close < 0 ? section.size() : close;
            literals += int(stop - i - 1);
            i = stop;
        } else if (c == QLatin1Char('[')) {
            // Bracketed parts such as colours and conditions are not shown, so they add no width.
            const qsizetype close = section.indexOf(QLatin1Char(']'), i);
            i = close < 0 ? section.size() : close;
        } else if (c == QLatin1Char('\\') || c == QLatin1Char('_')) {
            // A backslash shows the next character and an underscore leaves a space as wide as it.
            // Either way one character is counted and the next one is skipped.
            ++literals;
            ++i;
        } else if (c == QLatin1Char('*')) {
            // The character after an asterisk only fills spare room, so it needs no width.
            ++i;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('?')) {
            placeholder = true;
            if (afterPoint)
                ++decimals;
            else if (c != QLatin1Char('#'))
                ++zerosBefore;
        } else if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            grouping = grouping || !afterPoint;
        } else {
            percent = percent || c == QLatin1Char('%');
            ++literals;
        }
    }
    if (!placeholder)
        return literals;
    // A percent format shows the value times 100, hence two more digits. For "#,##0.00" with seven
    // integer digits and a negative number: 7 digits and 2 separators make 9, the point and
    // decimals 3, the sign 1, so 13, as in "-1,234,567.00".
    int digits = std::max(intDigits + (percent ? 2 : 0), zerosBefore);
    if (grouping)
        digits += (digits - 1) / 3;
    return digits + (decimals > 0 ? decimals + 1 : 0) + literals + (negative ? 1 : 0);
}

// The widest a date shows under a date format code.
int formattedDateWidth(const QString &code)
{
    // A Wednesday in September: the longest names of days and months.
    return int(text::formatDate(QDate(2000, 9, 27), code).size());
}

} // namespace

// ---- cells and ranges ----

void CellRef::setValue(QStringView text)
{
    m_sheet->setCellText(m_row - 1, m_col - 1, text.toUtf8());
}

void CellRef::setValue(QByteArrayView utf8)
{
    m_sheet->setCellText(m_row - 1, m_col - 1, utf8);
}

// Passing false for typed skips the number and date readings, so "00123" or "1-Jan-2020" stays
// text.
void CellRef::setText(QStringView text)
{
    m_sheet->setCellText(m_row - 1, m_col - 1, text.toUtf8(), false);
}

// The value is the result stored beside the formula. Without one, or with an infinity or NaN, the
// stored result stays empty.
void CellRef::setFormula(const QString &formula, std::optional<double> value)
{
    QByteArray stored;
    if (value && std::isfinite(*value))
        sheetxml::appendNumber(stored, *value);
    m_sheet->setCellFormula(m_row - 1, m_col - 1, formula.toUtf8(), stored);
}

// The result is written from the amount's units and scale as a decimal, without passing through a
// double.
void CellRef::setFormula(const QString &formula, const text::Amount &value)
{
    QByteArray stored;
    sheetxml::appendDecimal(stored, value.units, value.scale);
    m_sheet->setCellFormula(m_row - 1, m_col - 1, formula.toUtf8(), stored);
}

void CellRef::setBold(bool bold)
{
    m_sheet->setCellBold(m_row - 1, m_col - 1, bold);
}

void CellRef::setInteriorColour(std::int32_t rgb)
{
    m_sheet->setCellFill(m_row - 1, m_col - 1, rgb & 0xFFFFFF);
}

// The range keeps its corner from zero while row and col count from one, so the sum is already the
// sheet's one-based position: in a range starting at row 5, row 1 gives 4 + 1 = 5. Only the
// sheet's limits are checked, so a position may lie beyond the range.
CellRef Range::Cells(int row, int col)
{
    return m_sheet->Cells(m_row1 + row, m_col1 + col);
}

// Fits every column that has statistics, not just those of the range; any other kind of range is
// left alone.
void Range::AutoFit()
{
    if (m_kind == Kind::Columns)
        m_sheet->autoFitColumns();
}

// Recorded as one rule for the rectangle instead of a change to each cell. Bold is left unset in
// it, so the rule says nothing about bold.
void Range::setNumberFormat(const QString &format)
{
    RangeFormat rule{m_row1, m_col1, m_row2, m_col2, format, std::nullopt};
    m_sheet->addRangeFormat(rule);
}

void Range::setBold(bool bold)
{
    RangeFormat rule{m_row1, m_col1, m_row2, m_col2, std::nullopt, bold};
    m_sheet->addRangeFormat(rule);
}

void Range::AutoFilter()
{
    m_sheet->setAutoFilter({m_row1, m_col1, m_row2, m_col2});
}

void Range::setOutlineLevel(int level)
{
    m_sheet->setOutlineLevel(m_row1, m_row2, level);
}

// ---- the sheet ----

void Worksheet::setName(const QString &given)
{
    // Replaced before the checks, so they test the name that will really be stored.
    const QString name = sheetxml::replaceNonXmlCharacters(given);
    const bool badChar = std::any_of(
        name.begin(), name.end(), [](QChar c) { return QStringLiteral("\\/?*[]:").contains(c); });
    if (name.isEmpty() || name.size() > 31 || badChar || name.startsWith(QLatin1Char('\'')) ||
        name.endsWith(QLatin1Char('\'')))
        objectDefinedError(QStringLiteral("\"%1\" cannot name a sheet").arg(name));
    // Names that differ only in case clash. The new name is assigned after all the checks, so a
    // refused one leaves the old name in place.
    if (m_owner) {
        for (const auto &other : m_owner->m_sheets) {
            if (other.get() != this && other->m_name.compare(name, Qt::CaseInsensitive) == 0)
                objectDefinedError(QStringLiteral("another sheet is named \"%1\"").arg(name));
        }
    }
    m_name = name;
}

// Takes positions from zero and names them from one in the message, as callers count.
void Worksheet::checkCell(int row, int col) const
{
    if (row < 0 || row >= kMaxRows || col < 0 || col >= kMaxCols)
        objectDefinedError(
            QStringLiteral("cell (%1, %2) is outside the sheet").arg(row + 1).arg(col + 1));
}

CellRef Worksheet::Cells(int row, int col)
{
    checkCell(row - 1, col - 1);
    return CellRef(*this, row, col);
}

// The corners may come in any order: range(5, 3, 2, 1) covers zero-based rows 1 to 4 and columns 0
// to 2.
Range Worksheet::range(int row1, int col1, int row2, int col2)
{
    checkCell(row1 - 1, col1 - 1);
    checkCell(row2 - 1, col2 - 1);
    return Range(*this, Range::Kind::Cells, std::min(row1, row2) - 1, std::min(col1, col2) - 1,
                 std::max(row1, row2) - 1, std::max(col1, col2) - 1);
}

void Worksheet::freezeTopRows(int rows)
{
    if (rows < 0 || rows >= kMaxRows)
        objectDefinedError(QStringLiteral("%1 rows cannot be frozen").arg(rows));
    m_frozenRows = rows;
}

// Returns the index of an equal style, adding it if it is new. Cells hold these indexes, so the
// list may only grow at its end. It must never be empty, as back() is read first; that test spares
// the search when neighbouring cells look alike.
std::uint16_t Worksheet::internStyle(const OwnStyle &style)
{
    if (m_ownStyles.back() == style)
        return std::uint16_t(m_ownStyles.size() - 1);
    const auto it = std::find(m_ownStyles.begin(), m_ownStyles.end(), style);
    if (it != m_ownStyles.end())
        return std::uint16_t(it - m_ownStyles.begin());
    if (m_ownStyles.size() >= 0xFFFF)
        objectDefinedError(QStringLiteral("the sheet has too many different cell formats"));
    m_ownStyles.push_back(style);
    return std::uint16_t(m_ownStyles.size() - 1);
}

// Keeps m_titleRows sorted and free of duplicates, as the binary search in stats needs. Mark the
// row before filling it: cells written earlier have already widened their columns.
void Worksheet::setTitleRow(int row)
{
    checkCell(row - 1, 0);
    const auto at = std::lower_bound(m_titleRows.begin(), m_titleRows.end(), row - 1);
    if (at == m_titleRows.end() || *at != row - 1)
        m_titleRows.insert(at, row - 1);
}

// Title rows share one record that autoFitColumns does not read, so a long title cannot widen its
// column. The reference is good only until the next call, which may resize m_stats.
Worksheet::ColumnStats &Worksheet::stats(int row, int col)
{
    if (!m_titleRows.empty() && std::binary_search(m_titleRows.begin(), m_titleRows.end(), row))
        return m_titleStats;
    if (std::size_t(col) >= m_stats.size())
        m_stats.resize(std::size_t(col) + 1);
    return m_stats[std::size_t(col)];
}

// Extends the used range and lists each style once per column, for the style plan to work from.
// Call it after every change to a cell or its style.
void Worksheet::noteCell(int row, int col, std::uint16_t style)
{
    m_lastRow = std::max(m_lastRow, row);
    m_lastCol = std::max(m_lastCol, col);
    if (std::size_t(col) >= m_stylesByColumn.size())
        m_stylesByColumn.resize(std::size_t(col) + 1);
    std::vector<std::uint16_t> &styles = m_stylesByColumn[std::size_t(col)];
    if (styles.empty() || styles.back() != style) {
        if (std::find(styles.begin(), styles.end(), style) == styles.end())
            styles.push_back(style);
    }
}

// Replaces the content but keeps the cell's own bold and fill. The text is tried as a number, then
// as a date, and otherwise kept as text; with typed false it goes straight to text. Column
// statistics only grow, so overwriting a wide value does not narrow its column.
void Worksheet::setCellText(int row, int col, QByteArrayView utf8, bool typed)
{
    checkCell(row, col);
    const SheetCell current = m_spool.get(row, col);
    OwnStyle style = m_ownStyles[current.style];
    // A cell with neither content nor style is left unrecorded, so writing an empty value to it
    // does not extend the used range.
    if (utf8.isEmpty()) {
        // An empty value clears the cell and keeps its own look.
        if (current.kind() == SheetCell::Blank && current.style == 0)
            return;
        style.typed = TypedFormat::General;
        const std::uint16_t index = internStyle(style);
        m_spool.put(SheetCell::make(row, col, SheetCell::Blank, index, 0));
        noteCell(row, col, index);
        return;
    }
    // Cut before the text is interpreted, and the position is noted in m_cutCells so that the loss
    // is known.
    if (const qsizetype kept = utf16Prefix(utf8, kMaxTextLength); kept < utf8.size()) {
        utf8 = utf8.first(kept);
        m_cutCells.push_back({row, col});
    }

    // Fetched at the first value and kept, so the sheet reads all its cells with the same
    // separators.
    if (m_groupUtf8.isEmpty()) {
        const text::NumberSeparators separators = text::separators();
        m_groupUtf8 = utf8Of(separators.group);
        m_decimalUtf8 = utf8Of(separators.decimal);
    }

    SheetCell cell;
    ColumnStats &column = stats(row, col);
    if (const std::optional<double> number = typed ? text::readNumber(utf8) : std::nullopt;
        number && std::isfinite(*number)) {
        const QByteArrayView trimmed = utf8.trimmed();
        style.typed = TypedFormat::General;
        // Typed with thousands separators, a number keeps them on show, with the
        // decimals it was typed with.
        if (trimmed.indexOf(m_groupUtf8) >= 0) {
            const qsizetype point = trimmed.indexOf(m_decimalUtf8);
            qsizetype decimals = 0;
            if (point >= 0) {
                for (qsizetype i = point + m_decimalUtf8.size();
                     i < trimmed.size() && isDigit(trimmed[i]); ++i)
                    ++decimals;
            }
            // One more than the decimals typed: with a comma and a point as separators, "1,234"
            // gives 1 and "1,234.50" gives 3.
            style.typed = std::uint8_t(1 + std::min<qsizetype>(decimals, 30));
        }
        column.typedWidth =
            std::max(column.typedWidth, int(std::min<qsizetype>(trimmed.size(), 255)));
        column.intDigits = std::max(column.intDigits, integerDigits(*number));
        column.negative = column.negative || *number < 0;
        const std::uint16_t index = internStyle(style);
        cell = SheetCell::make(row, col, SheetCell::Number, index,
                               std::bit_cast<std::uint64_t>(*number));
        m_spool.put(cell);
        noteCell(row, col, index);
        return;
    }
    // Stored as a number cell holding the serial day; only the style's typed format makes it show
    // as a date.
    if (const std::optional<QDate> date = typed ? readTypedDate(utf8) : std::nullopt) {
        style.typed = TypedFormat::Date;
        column.dates = true;
        const std::uint16_t index = internStyle(style);
        cell = SheetCell::make(row, col, SheetCell::Number, index,
                               std::bit_cast<std::uint64_t>(serialDay(*date)));
        m_spool.put(cell);
        noteCell(row, col, index);
        return;
    }
    style.typed = TypedFormat::General;
    // Counting stops at 255, the widest a column is made, so a long text is not scanned to its
    // end.
    column.textWidth = std::max(column.textWidth, int(codePoints(utf8, 255)));
    const std::uint16_t index = internStyle(style);
    m_spool.put(SheetCell::make(row, col, SheetCell::Text, index, 0), utf8);
    noteCell(row, col, index);
}

void Worksheet::setCellFormula(int row, int col, QByteArrayView formula, QByteArrayView value)
{
    checkCell(row, col);
    if (formula.size() > 8192)
        objectDefinedError(
            QStringLiteral("the formula for cell (%1, %2) is too long").arg(row + 1).arg(col + 1));
    OwnStyle style = m_ownStyles[m_spool.get(row, col).style];
    style.typed = TypedFormat::General;
    const std::uint16_t index = internStyle(style);
    // The cell's payload is the position in m_formulas, so entries must not be moved or removed
    // while cells refer to them.
    m_formulas.push_back({formula.toByteArray(), value.toByteArray()});
    m_spool.put(SheetCell::make(row, col, SheetCell::Formula, index, m_formulas.size() - 1));
    noteCell(row, col, index);
    // Only a numeric stored result counts towards the width; the formula's own text never does.
    if (const std::optional<double> number = storedNumber(value)) {
        ColumnStats &column = stats(row, col);
        column.intDigits = std::max(column.intDigits, integerDigits(*number));
        column.negative = column.negative || *number < 0;
    }
}

// Copies the cell's style, changes one property and stores the new index, leaving the content as
// it is. A cell without content can be styled too, and then counts towards the used range.
void Worksheet::setCellBold(int row, int col, bool bold)
{
    checkCell(row, col);
    OwnStyle style = m_ownStyles[m_spool.get(row, col).style];
    style.bold = bold;
    const std::uint16_t index = internStyle(style);
    m_spool.restyle(row, col, index);
    noteCell(row, col, index);
}

void Worksheet::setCellFill(int row, int col, std::int32_t rgb)
{
    checkCell(row, col);
    OwnStyle style = m_ownStyles[m_spool.get(row, col).style];
    style.fill = rgb;
    const std::uint16_t index = internStyle(style);
    m_spool.restyle(row, col, index);
    noteCell(row, col, index);
}

// Calls are only collected here. Level 0 is worth recording, since it cancels an earlier level on
// the same rows.
void Worksheet::setOutlineLevel(int row1, int row2, int level)
{
    if (level < 0 || level > 7)
        objectDefinedError(QStringLiteral("%1 is not an outline level").arg(level));
    m_outline.push_back({row1, row2, level});
}

// Turns overlapping calls into separate runs in row order. Level 1 on rows 0 to 9 and then level 2
// on rows 3 to 5 gives bounds 0, 3, 6, 10 and the runs 0-2, 3-5 and 6-9 at levels 1, 2 and 1.
std::vector<Worksheet::OutlineRun> Worksheet::outlineRuns() const
{
    std::vector<int> bounds;
    bounds.reserve(m_outline.size() * 2);
    for (const OutlineRun &run : m_outline) {
        bounds.push_back(run.row1);
        bounds.push_back(run.row2 + 1);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<OutlineRun> runs;
    for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
        int level = 0;
        // Searched from the newest call, so the last one wins. Testing the first row is enough,
        // because no call begins or ends between two neighbouring bounds.
        for (auto it = m_outline.rbegin(); it != m_outline.rend(); ++it) {
            if (it->row1 <= bounds[i] && it->row2 >= bounds[i]) {
                level = it->level;
                break;
            }
        }
        if (level == 0)
            continue;
        if (!runs.empty() && runs.back().level == level && runs.back().row2 + 1 == bounds[i])
            runs.back().row2 = bounds[i + 1] - 1;
        else
            runs.push_back({bounds[i], bounds[i + 1] - 1, level});
    }
    return runs;
}

// Runs from the sheet's first cell even when the top rows or left columns are empty.
std::optional<sheetxml::Rectangle> Worksheet::usedRange() const
{
    if (m_lastRow < 0)
        return std::nullopt;
    return sheetxml::Rectangle{0, 0, m_lastRow, m_lastCol};
}

// Works from the statistics as they stand, so cells or formats added later need another call.
void Worksheet::autoFitColumns()
{
    m_widths.assign(m_stats.size(), 0);
    for (std::size_t col = 0; col < m_stats.size(); ++col) {
        const ColumnStats &s = m_stats[col];
        // The formats the column's numbers and dates are shown in: the last set on a
        // range of it, else as typed.
        std::optional<QString> numberCode, dateCode;
        // Only the columns of a rule are compared: its format counts for the whole column even if
        // it covers a few rows.
        for (const RangeFormat &range : m_rangeFormats) {
            if (!range.numberFormat || int(col) < range.col1 || int(col) > range.col2)
                continue;
            (isDateFormat(*range.numberFormat) ? dateCode : numberCode) = range.numberFormat;
        }
        int width = std::max(s.textWidth, s.typedWidth);
        // The general format gives no width here, so the typed width already taken stands.
        if (numberCode && s.intDigits > 0) {
            if (const std::optional<int> shown =
                    formattedNumberWidth(*numberCode, s.intDigits, s.negative))
                width = std::max(width, *shown);
        }
        if (s.dates)
            width = std::max(width, formattedDateWidth(
                                        dateCode ? *dateCode : typedFormatCode(TypedFormat::Date)));
        m_widths[col] = std::min(width, 255);
    }
}

// Meant to err on the high side: a formula that was later overwritten still counts, which can only
// raise the figure.
std::uint64_t Worksheet::xmlSizeBound() const
{
    std::uint64_t formulaBytes = 0;
    for (const Formula &formula : m_formulas)
        formulaBytes += std::uint64_t(formula.text.size());
    // Every cell's markup, its text escaped at worst seven bytes for one, every row's
    // markup, and the parts before and after the rows.
    return 96 * (m_spool.cellCount() + m_formulas.size()) +
           7 * (m_spool.textBytes() + formulaBytes) + 64 * std::uint64_t(m_lastRow + 2) +
           96 * std::uint64_t(m_widths.size()) + 65536;
}

std::vector<Worksheet::ReadCell> Worksheet::readCells()
{
    // Only the resolved formats are wanted here, not numbers for a file's style table, so the
    // callback returns 0 for each.
    const StylePlan plan(m_ownStyles, m_rangeFormats, m_stylesByColumn, m_negativesRed,
                         [](const CellFormat &) { return 0; });
    std::vector<ReadCell> out;
    for (std::size_t p = 0; p < m_spool.partCount(); ++p) {
        const CellSpool::Part part = m_spool.readPart(p);
        for (const SheetCell &cell : part.cells) {
            ReadCell read;
            read.row = int(cell.row);
            read.col = cell.col();
            read.kind = cell.kind();
            read.format = plan.format(cell.style, read.row, read.col);
            switch (cell.kind()) {
            case SheetCell::Number:
                read.number = cell.number();
                break;
            case SheetCell::Text:
                // The offset is relative to the texts of the cell's own part, so it must not be
                // used with another part.
                read.text = part.texts.mid(qsizetype(cell.textOffset()), cell.textLength());
                break;
            case SheetCell::Formula:
                read.text = m_formulas[std::size_t(cell.payload)].text;
                read.formulaValue = storedNumber(m_formulas[std::size_t(cell.payload)].value);
                break;
            case SheetCell::Blank:
                break;
            }
            out.push_back(std::move(read));
        }
    }
    return out;
}

// ---- workbooks and the application ----

Worksheet &WorksheetCollection::add()
{
    m_sheets.push_back(std::make_unique<Worksheet>(this));
    Worksheet &sheet = *m_sheets.back();
    // Starts at the new count and moves up past names in use: beside "Sheet1" and "Sheet3" the
    // third sheet tries "Sheet3" and becomes "Sheet4". The new sheet is already in the list, so it
    // is left out of the comparison.
    for (int n = int(m_sheets.size());; ++n) {
        const QString name = QStringLiteral("Sheet%1").arg(n);
        const bool taken = std::any_of(m_sheets.begin(), m_sheets.end(), [&](const auto &other) {
            return other.get() != &sheet && other->Name().compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!taken) {
            sheet.setName(name);
            break;
        }
    }
    m_book->m_active = &sheet;
    return sheet;
}

// Counts from one, so index 0 is refused like one past the end.
Worksheet &WorksheetCollection::Item(int index)
{
    if (index < 1 || index > Count())
        throw TabuloError(Error::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return *m_sheets[std::size_t(index) - 1];
}

// A workbook starts with one sheet, which add also makes the active one.
Workbook::Workbook(Application &application) : m_application(&application)
{
    m_sheets.add();
}

void Workbook::Activate()
{
    m_application->m_active = this;
}

Workbook &WorkbookCollection::add()
{
    m_books.push_back(std::make_unique<Workbook>(*m_application));
    Workbook &book = *m_books.back();
    book.Activate();
    return book;
}

Workbook &WorkbookCollection::Item(int index)
{
    if (index < 1 || index > Count())
        throw TabuloError(Error::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return *m_books[std::size_t(index) - 1];
}

// Writes every workbook before opening any, so a failed write stops the release with nothing
// opened.
void Application::release(const LaunchFailure &onLateFailure)
{
    if (m_released)
        return;
    // Set before the writing, so a second call does nothing even if the first ended in an
    // exception.
    m_released = true;
    for (const auto &book : m_workbooks.m_books) {
        const QString title = book->Title().isEmpty() ? m_caption : book->Title();
        // A large workbook takes seconds to write: in a thread of its own while long work
        // takes its turns.
        text::StepProgress progress;
        QString path;
        // path is filled through a reference and read on the next line, so the work must have
        // finished when aside returns.
        text::aside([&] { path = writeWorkbookFile(*book, title, &progress); }, &progress);
        m_paths.append(path);
    }
    // An invisible application still leaves its files written and listed in m_paths.
    if (!m_visible)
        return;
    for (const QString &path : std::as_const(m_paths))
        openWorkbook(path, onLateFailure);
}

// Accepts one class name, in any case, and returns this program's own Application object instead
// of starting another program.
std::unique_ptr<Application> createObject(const QString &className)
{
    if (className.compare(QLatin1String("Excel.Application"), Qt::CaseInsensitive) != 0)
        throw TabuloError(Error::CannotCreateObject,
                          QStringLiteral("ActiveX component can't create object: ") + className);
    return std::make_unique<Application>();
}

} // namespace tabulo::exporting
