#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The XML of one worksheet of an .xlsx workbook (SpreadsheetML): the part before the
// rows, the rows and their cells, and the part after them. Rows, columns and style
// indexes are 0-based here as in the workbook library; the XML counts from 1.
namespace tabulo::exporting::sheetxml {

// The cell's name in A1 form ("B5" for row 4, column 1).
QByteArray cellName(int row, int col);
void appendColumnName(QByteArray &out, int col);

// The shortest decimal text that reads back as exactly this double: every reader that
// rounds correctly, as strtod does, gets the same number back ("-93.6", "0.1", "1e+21").
void appendNumber(QByteArray &out, double value);
// An exact decimal, units of 10^-scale, in its shortest form: no trailing zeros of the
// decimals, no point without decimals, no "-0" ("12427.25", "0.3", "-100").
void appendDecimal(QByteArray &out, std::int64_t units, int scale);

// Text for an XML element or attribute: &, <, > and " as entities; characters XML
// cannot carry (U+0000 to U+001F but tab and line feed, U+FFFE, U+FFFF) and a carriage
// return, which XML would turn into a line feed, as the spreadsheet's _xHHHH_ escapes;
// the underscore of every literal "_x" and four hex digits as _x005F_, whatever
// follows them (and of "_x", one to three hex digits and "_", which LibreOffice reads
// as an escape), so that a reader's unescaping gives back exactly the text.
void appendEscaped(QByteArray &out, QByteArrayView utf8);

// Whether the character is one an XML document cannot carry at all, and that every text
// outside the cells (document properties, sheet names, defined names) has replaced:
// U+0000 to U+0008, U+000B, U+000C, U+000E to U+001F, U+FFFE and U+FFFF.
constexpr bool isNonXmlCharacter(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}
// The text with each such character, and each half of a surrogate pair standing alone,
// replaced by U+FFFD.
QString replaceNonXmlCharacters(const QString &text);

struct Rectangle
{
    int row1 = 0;
    int col1 = 0;
    int row2 = 0;
    int col2 = 0;
};
// "A3:F101"
QByteArray rangeName(const Rectangle &range);

struct SheetFrame
{
    std::optional<Rectangle> used;    // the dimension; none for an empty sheet
    int frozenRows = 0;               // rows kept in view at the top
    bool selected = false;            // the tab shown when the workbook opens
    int outlineLevels = 0;            // the deepest outline level of any row
    std::vector<double> columnWidths; // in characters; 0 keeps the default width
    std::optional<Rectangle> autoFilter;
    // The printed pages: the orientation, the pages the sheet is shrunk to fit (0: as
    // many as it takes; both 0: no fitting), and the footer in header codes.
    bool landscape = false;
    int fitToWidth = 0;
    int fitToHeight = 0;
    QByteArray footer;
};

// From the XML declaration to the opening of the rows.
QByteArray sheetHead(const SheetFrame &frame);
// From the close of the rows to the end of the sheet.
QByteArray sheetTail(const SheetFrame &frame);

// Appends rows and their cells. Rows must come in ascending order and the cells of a
// row in ascending columns; style 0 is the workbook's default format.
class RowWriter final
{
public:
    explicit RowWriter(QByteArray &out) : m_out(out) {}
    void beginRow(int row, int outlineLevel);
    void endRow();
    void blank(int col, int style);
    void number(int col, int style, double value);
    void text(int col, int style, QByteArrayView utf8);
    // The program's own formula, without the leading "=", with the value it gives as
    // the text of a number (none when empty).
    void formula(int col, int style, QByteArrayView formula, QByteArrayView value);

private:
    void open(int col, int style);

    QByteArray &m_out;
    QByteArray m_rowNumber; // the row's number as written, for the cells' names
};

} // namespace tabulo::exporting::sheetxml
