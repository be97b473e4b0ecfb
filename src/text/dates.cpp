// Reading dates, day first, with month numbers or names.
#include "text/ascii.h"
#include "text/values_p.h"

#include <QLocale>

#include <cstring>

namespace tabulo::text {

using namespace detail;

namespace {

// Only a to z change. Other bytes, those of UTF-8 sequences included, come back as they are,
// whatever the locale.
char upper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// The month an English name or its first three letters names, or 0.
int englishMonth(const char *p, std::size_t n)
{
    if (n < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const char *name = kMonthNames[std::size_t(m)];
        const std::size_t len = std::strlen(name);
        // "Mar" and "March" can match but "Marc" cannot, and name[i] below stays inside the name.
        // The input is compared in capitals, so kMonthNames has to hold capitals.
        if (n != 3 && n != len)
            continue;
        bool same = true;
        for (std::size_t i = 0; i < n && same; ++i)
            same = upper(p[i]) == name[i];
        if (same)
            return m + 1;
    }
    // "Sept" is written often enough to be worth reading.
    if (n == 4 && upper(p[0]) == 'S' && upper(p[1]) == 'E' && upper(p[2]) == 'P' &&
        upper(p[3]) == 'T')
        return 9;
    return 0;
}

// The month a name in the user's own language names, or 0.
int localMonth(QStringView word)
{
    // Built on the first call and kept, so a later change of the system locale is not seen.
    static const auto names = [] {
        std::array<std::array<QString, 2>, 12> n;
        const QLocale locale = QLocale::system();
        for (int m = 0; m < 12; ++m) {
            n[std::size_t(m)][0] = locale.monthName(m + 1, QLocale::LongFormat).toCaseFolded();
            n[std::size_t(m)][1] = locale.monthName(m + 1, QLocale::ShortFormat).toCaseFolded();
        }
        return n;
    }();
    const QString folded = word.toString().toCaseFolded();
    // Each call drops one dot, so the recursion ends once no trailing dot is left.
    if (folded.endsWith(QLatin1Char('.')))
        return localMonth(QStringView(folded).chopped(1));
    // Months are tried in calendar order, so three letters that begin two names give the earlier
    // month. Empty names are skipped because an empty word would equal them.
    for (int m = 0; m < 12; ++m)
        for (const QString &name : names[std::size_t(m)])
            if (!name.isEmpty() &&
                (name == folded ||
                 (folded.size() >= 3 && name.startsWith(folded) && folded.size() == 3)))
                return m + 1;
    return 0;
}

int monthByName(const char *p, std::size_t n)
{
    if (n > 0 && p[n - 1] == '.') // "Mar." and "Sept." are abbreviations too
        --n;
    // English is tried first in every locale, so an English reading wins over a local one.
    if (const int m = englishMonth(p, n))
        return m;
    if (n <= 16 && isAscii(QByteArrayView(p, qsizetype(n)))) {
        // Only the system locale can know more names; skip the conversion for the
        // ordinary English-speaking case.
        static const bool english = QLocale::system().language() == QLocale::English ||
                                    QLocale::system().language() == QLocale::C;
        if (english)
            return 0;
    }
    return localMonth(QString::fromUtf8(p, qsizetype(n)));
}

// Bytes from 0x80 up count as letters so that a UTF-8 name such as "März" stays one word, and the
// dot so that "Mar." does.
bool isLetterByte(char c)
{
    const unsigned char u = (unsigned char)c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80 || c == '.';
}

// Reads up to maxDigits digits; returns the count read.
int readDigits(const char *&p, const char *end, int maxDigits, int &value)
{
    // p ends just after the last digit taken. Without a digit it does not move and value is 0.
    // Callers ask for four digits at most, so value cannot overflow.
    int n = 0;
    value = 0;
    while (p < end && n < maxDigits && isDigit(*p)) {
        value = value * 10 + (*p - '0');
        ++p;
        ++n;
    }
    return n;
}

std::optional<QDate> makeDate(int y, int m, int d)
{
    // Checked and converted here rather than through QDate's calendar: this runs for
    // every cell of a date column that is sorted or filtered.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it indexes kDays.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    // 2000 is a leap year and 1900 is not, so 29 February 1900 is refused.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    // The year is counted from March, which puts the leap day at its end: a is 1 for January and
    // February, making them months 10 and 11 of the year before.
    const int a = (14 - m) / 12;
    const qint64 yy = qint64(y) + 4800 - a;
    const qint64 mm = m + 12 * a - 3;
    // For 1 January 2000, yy is 6799 and mm is 10: 1 + 306 + 2481635 + 1699 - 67 + 16 - 32045 =
    // 2451545.
    const qint64 jd = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return QDate::fromJulianDay(jd);
}

std::optional<QDate> parseDate(const char *p, const char *end)
{
    trim(p, end);
    if (p >= end || !isDigit(*p))
        return std::nullopt;
    int first = 0;
    const int firstLen = readDigits(p, end, 4, first);
    // A fifth digit refuses the text, so "20240-1-1" is not cut to the year 2024.
    if (p < end && isDigit(*p))
        return std::nullopt;
    // yyyy-mm-dd
    if (firstLen == 4) {
        if (p >= end || *p != '-')
            return std::nullopt;
        ++p;
        int m = 0;
        int d = 0;
        // Month and day may have one or two digits, as in "2024-3-5". Nothing may follow the day,
        // not even a time.
        if (readDigits(p, end, 2, m) == 0 || p >= end || *p != '-')
            return std::nullopt;
        ++p;
        if (readDigits(p, end, 2, d) == 0 || p != end)
            return std::nullopt;
        return makeDate(first, m, d);
    }
    if (firstLen > 2 || p >= end)
        return std::nullopt;
    const int day = first;
    const char sep = *p;
    int month = 0;
    if (sep == '/' || sep == '-' || sep == '.') {
        ++p;
    } else if (sep == ' ') {
        while (p < end && *p == ' ')
            ++p;
    } else {
        return std::nullopt;
    }
    if (p < end && isDigit(*p)) {
        // Spaces go only with a month name: "5 March 2024" reads, "5 3 2024" does not.
        if (sep == ' ')
            return std::nullopt;
        // The second separator has to repeat the first, so "5/3-2024" is refused. A month such as
        // 13 passes here and is refused by makeDate.
        if (readDigits(p, end, 2, month) == 0 || p >= end || *p != sep)
            return std::nullopt;
        ++p;
    } else {
        const char *word = p;
        while (p < end && isLetterByte(*p))
            ++p;
        month = monthByName(word, std::size_t(p - word));
        if (month == 0 || p >= end)
            return std::nullopt;
        if (sep == ' ') {
            if (*p != ' ')
                return std::nullopt;
            while (p < end && *p == ' ')
                ++p;
        } else {
            if (*p != sep)
                return std::nullopt;
            ++p;
        }
    }
    int year = 0;
    const int yearLen = readDigits(p, end, 4, year);
    if (p != end || (yearLen != 2 && yearLen != 4))
        return std::nullopt;
    // 49 becomes 2049 and 50 becomes 1950.
    if (yearLen == 2)
        year += year < 50 ? 2000 : 1900;
    return makeDate(year, month, day);
}

} // namespace

std::optional<QDate> readDate(QByteArrayView utf8)
{
    return parseDate(utf8.data(), utf8.data() + utf8.size());
}

std::optional<QDate> readDate(QStringView text)
{
    // Both overloads end in the same parser, so a text reads alike in either encoding.
    return withUtf8(text, [](QByteArrayView utf8) { return readDate(utf8); });
}

} // namespace tabulo::text
