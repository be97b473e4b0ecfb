/*
 * Decides whether a text would be taken as a formula and, if so, puts a single quote in front of
 * it, with a UTF-8 and a QString variant that apply the same test. The grid is handed the UTF-8
 * appender to write its selection with.
 */
#include "spreadsheettext.h"

#include "grid/gridmodel.h"
#include "text/values.h"

namespace tabulo::exporting {
namespace {

bool startsAFormula(char c)
{
    return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

} // namespace

bool readsAsFormula(QByteArrayView utf8)
{
    qsizetype i = 0;
    while (i < utf8.size() && utf8[i] == ' ')
        ++i;
    // The number test reads the whole text: only texts that could be formulas pay for it.
    return i < utf8.size() && startsAFormula(utf8[i]) && !text::readNumber(utf8);
}

bool readsAsFormula(QStringView text)
{
    // Only spaces are skipped, since a tab counts as a start; an empty or all-space text ends the
    // loop at its size and is no formula.
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    // Without the check below 0x80 the cast would cut U+013D to 0x3D, which is "=".
    return i < text.size() && text[i].unicode() < 0x80 && startsAFormula(char(text[i].unicode())) &&
           !text::readNumber(text);
}

void appendSpreadsheetSafe(QByteArray &out, QByteArrayView utf8)
{
    if (readsAsFormula(utf8))
        out.append('\'');
    out.append(utf8);
}

QString spreadsheetSafeText(QStringView text)
{
    if (!readsAsFormula(text))
        return text.toString();
    return QLatin1Char('\'') + text.toString();
}

QString spreadsheetSafeSelectionText(const GridModel &grid)
{
    return grid.SelectionText(&appendSpreadsheetSafe);
}

} // namespace tabulo::exporting
