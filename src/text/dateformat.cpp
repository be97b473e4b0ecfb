// Formatting dates with patterns of day, month and year parts.
#include "text/values_p.h"

namespace tabulo::text {

using namespace detail;

// Runs of d, m and y in either case are replaced by parts of the date, and other characters are
// copied. For 5 March 2024, "dddd d/m/yy" gives "Tuesday 5/3/24". An invalid date gives an empty
// string.
QString formatDate(const QDate &date, QStringView pattern)
{
    if (!date.isValid())
        return QString();
    static constexpr std::array<const char *, 7> kDays = {
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    QString out;
    out.reserve(pattern.size() + 8);
    // Writes exactly two digits, so 7 becomes 07.
    auto two = [&out](int v) {
        out += QLatin1Char(char('0' + (v / 10) % 10));
        out += QLatin1Char(char('0' + v % 10));
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const char16_t lc = c.toLower().unicode();
        if (lc == u'd' || lc == u'm' || lc == u'y') {
            // The length of the run picks the form, and case is ignored while counting, so "Dd" is
            // one run of two.
            qsizetype run = 1;
            while (i + run < pattern.size() && pattern[i + run].toLower() == c.toLower())
                ++run;
            i += run;
            if (lc == u'd') {
                if (run == 1)
                    out += QString::number(date.day());
                else if (run == 2)
                    two(date.day());
                else {
                    // QDate counts Monday as 1 and Sunday as 7, hence the subtraction for the
                    // array index.
                    const QString name = QLatin1String(kDays[std::size_t(date.dayOfWeek() - 1)]);
                    out += run == 3 ? name.left(3) : name;
                }
            } else if (lc == u'm') {
                if (run == 1)
                    out += QString::number(date.month());
                else if (run == 2)
                    two(date.month());
                else {
                    const char *upperName = kMonthNames[std::size_t(date.month() - 1)];
                    QString name = QString::fromLatin1(upperName).toLower();
                    name[0] = name[0].toUpper();
                    out += run == 3 ? name.left(3) : name;
                }
            } else {
                // One or two letters give the last two digits of the year; three or more give the
                // full year, padded to four digits, so 987 becomes 0987.
                if (run <= 2) {
                    two(date.year() % 100);
                } else {
                    out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
                }
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            // Quoted text is copied without its quotes, and a backslash inside has no special
            // meaning. Without a closing quote, the rest of the pattern is taken literally.
            ++i;
            while (i < pattern.size() && pattern[i] != QLatin1Char('"'))
                out += pattern[i++];
            ++i;
            continue;
        }
        // The character after a backslash is copied as it stands, so \d writes a plain d. A
        // backslash at the very end has nothing to escape and is copied itself.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            out += pattern[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace tabulo::text
