/*
 * Hands Qt string views to the header's wildcard templates as UTF-16 views of the same memory,
 * without copying; no case is folded here.
 */
#include "filtering/wildcards.h"

namespace tabulo::filtering {

bool charMatch(QStringView pattern, QStringView text)
{
    return wildcard::charMatchIn(wildcard::u16(pattern), wildcard::u16(text));
}

bool starMatch(QStringView pattern, QStringView text)
{
    return wildcard::starMatchIn(wildcard::u16(pattern), wildcard::u16(text));
}

bool valueMatches(QStringView value, QStringView cellText)
{
    return wildcard::valueMatchesIn(wildcard::u16(value), wildcard::u16(cellText));
}

// "#" or "?" alone is enough, though valueMatches turns to starMatchIn only for "*".
bool hasWildcard(QStringView value)
{
    return value.contains(QLatin1Char('*')) || value.contains(QLatin1Char('#')) ||
           value.contains(QLatin1Char('?'));
}

} // namespace tabulo::filtering
