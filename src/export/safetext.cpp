/*
 * Keeps text from being run as a formula.
 */
#include "safetext.h"

#include "grid/values.h"

namespace tabulo::exporting {

QString spreadsheetSafeText(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    const bool formulaLike = first == QLatin1Char('=') || first == QLatin1Char('+') ||
                             first == QLatin1Char('-') || first == QLatin1Char('@') ||
                             first == QLatin1Char('\t') || first == QLatin1Char('\r');
    // A signed number that readsAsNumber accepts stays unquoted, while "=A1" becomes "'=A1" with
    // one quote in front.
    if (!formulaLike || values::readsAsNumber(text))
        return text;
    return QLatin1Char('\'') + text;
}

} // namespace tabulo::exporting
