/*
 * Prepares the decimal and group separators as UTF-8 bytes for the number readers, passing both
 * the system's pair and a caller's through separatorCache, so that separators() returns the
 * adjusted pair.
 */
#include "text/ascii.h"
#include "text/values_p.h"

#include <QLocale>

namespace tabulo::text {
namespace detail {
namespace {

Utf8Sep encode(QChar c)
{
    Utf8Sep sep;
    if (!c.isNull())
        sep.size = encodeUtf8(c.unicode(), sep.bytes);
    return sep;
}

} // namespace

SeparatorCache separatorCache(NumberSeparators s)
{
    // The default comes before the comparison: a null decimal with '.' as group becomes decimal
    // '.' and no group.
    if (s.decimal.isNull())
        s.decimal = QLatin1Char('.');
    if (s.group == s.decimal)
        s.group = QChar();
    SeparatorCache c;
    c.chars = s;
    c.decimal = encode(s.decimal);
    c.group = encode(s.group);
    const char16_t g = s.group.unicode();
    // With any of these as group, parseDecimal also takes a plain space between groups.
    c.spaceGroups = g == 0x00A0 || g == 0x202F || g == 0x2009 || g == u' ';
    return c;
}

SeparatorCache systemSeparators()
{
    const QLocale locale = QLocale::system();
    NumberSeparators s;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    s.decimal = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    s.group = grp.isEmpty() ? QChar() : grp.at(0);
    return separatorCache(s);
}

} // namespace detail

NumberSeparators separators()
{
    return detail::seps().chars;
}

void setSeparators(NumberSeparators separators)
{
    detail::currentSeparators() = detail::separatorCache(separators);
}

} // namespace tabulo::text
