/*
 * Builds a worksheet's XML by appending UTF-8 text to byte arrays, with no element tree in
 * between. A caller writes sheetHead(), then for each row beginRow(), its cells and endRow(), then
 * sheetTail(); the head leaves the sheetData element open and the tail closes it. Both should get
 * the same SheetFrame, since page fitting takes a flag in the head and the page counts in the
 * tail. Numbers go through to_chars or are built digit by digit, so no locale can change the
 * decimal point. Cell text, formulas and the footer pass through appendEscaped().
 */
#include "sheetxml.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tabulo::exporting::sheetxml {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

void appendInt(QByteArray &out, long long value)
{
    // A 64-bit number takes at most 20 characters with its sign, so to_chars cannot run out of
    // room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "_xHHHH" at p: followed by "_" a spreadsheet reads it as one character, and so it
// would once a following escape had given the "_"; its underscore is escaped whatever
// follows. So is that of "_x" with one to three hex digits and "_", which LibreOffice
// reads as a character too.
bool looksLikeEscape(const char *p, const char *end)
{
    if (end - p < 3 || p[1] != 'x')
        return false;
    // Counts up to four hex digits, stopping at the end of the text. "_x0041" matches by its four
    // digits and "_x41_" by its closing underscore; "_x41" at the end of the text does not match.
    int digits = 0;
    while (digits < 4 && p + 2 + digits < end && isHex(p[2 + digits]))
        ++digits;
    return digits == 4 || (digits > 0 && p + 2 + digits < end && p[2 + digits] == '_');
}

void appendCodeEscape(QByteArray &out, unsigned code)
{
    // Always four digits, with leading zeros: code 13 gives "_x000D_".
    const char escape[] = {'_',
                           'x',
                           kHex[(code >> 12) & 0xF],
                           kHex[(code >> 8) & 0xF],
                           kHex[(code >> 4) & 0xF],
                           kHex[code & 0xF],
                           '_'};
    out.append(escape, sizeof escape);
}

// Converts the width the user asks for, in characters of the default font, into the
// width the file stores, as the spreadsheet rounds it to whole pixels (a digit is 7
// pixels wide, with 5 pixels of margin).
double storedWidth(double characters)
{
    constexpr double digit = 7.0, padding = 5.0;
    // A width of 10 gives 70 + 5 = 75 pixels, stored as 2742/256 = 10.7109375. Below one character
    // the margin shrinks with the width, and both branches meet at 12 pixels for a width of 1.
    const double pixels = characters < 1 ? std::floor(characters * (digit + padding) + 0.5)
                                         : std::floor(characters * digit + 0.5) + padding;
    return std::floor(pixels / digit * 256.0) / 256.0;
}

} // namespace

void appendColumnName(QByteArray &out, int col)
{
    char letters[4];
    int n = 0;
    // Letters count from A = 1 with no zero digit, hence the c - 1 in both steps. They come out
    // last first: column 27 starts as c = 28, gives "B", then c = 1 gives "A", and the loop below
    // turns them round to "AB". The buffer holds four letters, enough up to "ZZZZ".
    for (int c = col + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = char('A' + (c - 1) % 26);
    while (n > 0)
        out.append(letters[--n]);
}

QByteArray cellName(int row, int col)
{
    QByteArray name;
    appendColumnName(name, col);
    // 1LL widens the sum, so the largest int row does not overflow.
    appendInt(name, row + 1LL);
    return name;
}

QByteArray rangeName(const Rectangle &range)
{
    return cellName(range.row1, range.col1) + ':' + cellName(range.row2, range.col2);
}

void appendNumber(QByteArray &out, double value)
{
    // Minus zero compares equal to zero, so this assignment drops its sign.
    if (value == 0)
        value = 0; // no "-0"
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, r.ptr - buf);
}

void appendDecimal(QByteArray &out, std::int64_t units, int scale)
{
    // The digits of the magnitude, from the last: an unsigned magnitude holds the most
    // negative units too.
    std::uint64_t magnitude = units < 0 ? 0 - std::uint64_t(units) : std::uint64_t(units);
    // Holds the 20 digits of the largest magnitude. The padding below can fill scale + 1 places,
    // so scale must not exceed 23.
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    // Pads until there is a digit before the point: 30 units at scale 2 are stored as "0", "3",
    // "0" and come out as "0.3".
    while (n <= scale)
        digits[n++] = '0';
    int last = 0; // the first digit kept, counted from the end
    // Stops at scale, so only zeros of the decimals are dropped: -10000 at scale 2 keeps its whole
    // part and gives "-100".
    while (last < scale && digits[last] == '0')
        ++last;
    if (units < 0)
        out.append('-');
    for (int i = n - 1; i >= last; --i) {
        // Index scale - 1 is the first decimal. If all decimals were dropped, the loop ends before
        // reaching it and no point is written.
        if (i == scale - 1)
            out.append('.');
        out.append(digits[i]);
    }
}

void appendEscaped(QByteArray &out, QByteArrayView utf8)
{
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    // Unchanged bytes are copied in whole runs, only when something has to be replaced and once at
    // the end.
    const char *plain = p; // start of the run not yet copied
    for (; p < end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        const char *replacement = nullptr;
        switch (c) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '"':
            replacement = "&quot;";
            break;
        default:
            break;
        }
        // Carriage return is left out of the exceptions on purpose, so it is escaped like the
        // other control characters.
        const bool control = c < 0x20 && c != '\t' && c != '\n';
        const bool escapeLike = c == '_' && looksLikeEscape(p, end);
        // U+FFFE and U+FFFF are not XML characters.
        const bool nonCharacter = c == 0xEF && end - p >= 3 &&
                                  static_cast<unsigned char>(p[1]) == 0xBF &&
                                  (static_cast<unsigned char>(p[2]) & 0xFE) == 0xBE;
        if (!replacement && !control && !escapeLike && !nonCharacter)
            continue;
        out.append(plain, p - plain);
        if (replacement) {
            out.append(replacement);
        } else if (control) {
            appendCodeEscape(out, c);
        } else if (escapeLike) {
            // Only the underscore is replaced and the rest is copied as it stands: "_x0041_"
            // becomes "_x005F_x0041_", which reads back as the original text.
            appendCodeEscape(out, '_');
        } else {
            // The last of the three UTF-8 bytes is BE for U+FFFE and BF for U+FFFF, so its lowest
            // bit is also that of the code. The other two bytes are then skipped.
            appendCodeEscape(out, 0xFFFEu | (static_cast<unsigned char>(p[2]) & 1u));
            p += 2;
        }
        plain = p + 1;
    }
    out.append(plain, end - plain);
}

QString replaceNonXmlCharacters(const QString &text)
{
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        // A complete pair is one valid character and is passed over whole; any surrogate that
        // reaches the test below stands alone.
        if (c.isHighSurrogate() && i + 1 < out.size() && out[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (isNonXmlCharacter(c.unicode()) || c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

QByteArray sheetHead(const SheetFrame &frame)
{
    QByteArray out;
    out.reserve(1024 + qsizetype(frame.columnWidths.size()) * 64);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // The format fixes the order of the elements here and in sheetTail(), so a new one must go in
    // at its proper place. Without fitToPage the spreadsheet ignores the page counts that the tail
    // writes.
    const bool fit = frame.fitToWidth > 0 || frame.fitToHeight > 0;
    if (frame.outlineLevels > 0 || fit) {
        out += "<sheetPr>";
        if (frame.outlineLevels > 0)
            out += "<outlinePr summaryBelow=\"1\"/>";
        if (fit)
            out += "<pageSetUpPr fitToPage=\"1\"/>";
        out += "</sheetPr>";
    }
    out += "<dimension ref=\"";
    out += frame.used ? rangeName(*frame.used) : QByteArray("A1");
    out += "\"/><sheetViews><sheetView";
    if (frame.selected)
        out += " tabSelected=\"1\"";
    out += " workbookViewId=\"0\"";
    if (frame.frozenRows > 0) {
        // The 0-based index of the first row that scrolls equals the number of frozen rows: one
        // frozen row gives "A2".
        const QByteArray topLeft = cellName(frame.frozenRows, 0);
        out += "><pane ySplit=\"";
        appendInt(out, frame.frozenRows);
        out += "\" topLeftCell=\"" + topLeft +
               "\" activePane=\"bottomLeft\" state=\"frozen\"/>"
               "<selection pane=\"bottomLeft\" activeCell=\"" +
               topLeft + "\" sqref=\"" + topLeft + "\"/></sheetView>";
    } else {
        out += "/>";
    }
    out += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"";
    if (frame.outlineLevels > 0) {
        out += " outlineLevelRow=\"";
        appendInt(out, frame.outlineLevels);
        out += '"';
    }
    out += "/>";
    // The cols element may not be empty, so it is opened only at the first column that has a width
    // of its own.
    bool anyWidth = false;
    for (std::size_t col = 0; col < frame.columnWidths.size(); ++col) {
        if (frame.columnWidths[col] <= 0)
            continue;
        if (!anyWidth)
            out += "<cols>";
        anyWidth = true;
        out += "<col min=\"";
        appendInt(out, qint64(col) + 1);
        out += "\" max=\"";
        appendInt(out, qint64(col) + 1);
        out += "\" width=\"";
        appendNumber(out, storedWidth(frame.columnWidths[col]));
        out += "\" customWidth=\"1\"/>";
    }
    if (anyWidth)
        out += "</cols>";
    out += "<sheetData>";
    return out;
}

QByteArray sheetTail(const SheetFrame &frame)
{
    QByteArray out = "</sheetData>";
    if (frame.autoFilter)
        out += "<autoFilter ref=\"" + rangeName(*frame.autoFilter) + "\"/>";
    out += "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
           "footer=\"0.3\"/><pageSetup orientation=\"";
    out += frame.landscape ? "landscape" : "portrait";
    out += '"';
    // Both counts are written as soon as one is set, because a missing one would be read as 1
    // page; a 0 leaves that direction free.
    if (frame.fitToWidth > 0 || frame.fitToHeight > 0) {
        out += " fitToWidth=\"";
        appendInt(out, frame.fitToWidth);
        out += "\" fitToHeight=\"";
        appendInt(out, frame.fitToHeight);
        out += '"';
    }
    out += "/>";
    if (!frame.footer.isEmpty()) {
        out += "<headerFooter><oddFooter>";
        appendEscaped(out, frame.footer);
        out += "</oddFooter></headerFooter>";
    }
    out += "</worksheet>";
    return out;
}

void RowWriter::beginRow(int row, int outlineLevel)
{
    // Kept until the next row, because open() puts it after the column letters of each cell.
    m_rowNumber.clear();
    appendInt(m_rowNumber, row + 1LL);
    m_out += "<row r=\"";
    m_out += m_rowNumber;
    // The quote that closes r is written by whichever comes next: the outline attribute or the end
    // of the tag.
    if (outlineLevel > 0) {
        m_out += "\" outlineLevel=\"";
        appendInt(m_out, outlineLevel);
    }
    m_out += "\">";
}

void RowWriter::endRow()
{
    m_out += "</row>";
}

// Leaves the start tag unfinished, so that the caller can add attributes and then close it with
// ">" or "/>".
void RowWriter::open(int col, int style)
{
    m_out += "<c r=\"";
    appendColumnName(m_out, col);
    m_out += m_rowNumber;
    m_out += '"';
    if (style > 0) {
        m_out += " s=\"";
        appendInt(m_out, style);
        m_out += '"';
    }
}

void RowWriter::blank(int col, int style)
{
    open(col, style);
    m_out += "/>";
}

void RowWriter::number(int col, int style, double value)
{
    open(col, style);
    m_out += "><v>";
    appendNumber(m_out, value);
    m_out += "</v></c>";
}

void RowWriter::text(int col, int style, QByteArrayView utf8)
{
    open(col, style);
    // Without xml:space="preserve" a reader may strip white space at the ends of the text. A
    // carriage return at an end needs no test, as it is written as an escape.
    const bool edgeSpace =
        !utf8.isEmpty() && (utf8.front() == ' ' || utf8.back() == ' ' || utf8.front() == '\t' ||
                            utf8.back() == '\t' || utf8.front() == '\n' || utf8.back() == '\n');
    m_out +=
        edgeSpace ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
    appendEscaped(m_out, utf8);
    m_out += "</t></is></c>";
}

void RowWriter::formula(int col, int style, QByteArrayView formula, QByteArrayView value)
{
    open(col, style);
    m_out += "><f>";
    appendEscaped(m_out, formula);
    m_out += "</f>";
    if (!value.isEmpty()) {
        m_out += "<v>";
        // The value goes in without escaping, so it must already be the plain text of a number.
        m_out.append(value.data(), value.size());
        m_out += "</v>";
    }
    m_out += "</c>";
}

} // namespace tabulo::exporting::sheetxml
