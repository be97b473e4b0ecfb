/*
 * Reads numbers and dates from text and writes them back through patterns. The decimal and group
 * separators live in one process-wide cache, filled from the system locale on first use or by
 * setSeparators, and both reading and writing consult it. Number text goes through a fast path and
 * then the full parser, whose digits become a double or go straight to the formatter. The UTF-16
 * overloads pass their text to the UTF-8 code through withUtf8. At the top, displayText picks a
 * formatter by data type and falls back to the stored text.
 */
#include "text/values.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tabulo::values {

namespace {

// A separator as the UTF-8 bytes the hot paths compare against.
struct Utf8Sep
{
    char bytes[4] = {};
    int size = 0;
    bool matches(const char *p, const char *end) const
    {
        // An unset separator has size 0 and so matches nowhere. The length check keeps the later
        // reads inside the text.
        if (size == 0 || end - p < size || *p != bytes[0])
            return false;
        for (int i = 1; i < size; ++i)
            if (p[i] != bytes[i])
                return false;
        return true;
    }
};

// A QChar is one UTF-16 unit, so three bytes suffice: U+00A0 becomes C2 A0 and U+202F becomes E2
// 80 AF. A null character gives size 0, which stands for no separator.
Utf8Sep encode(QChar c)
{
    Utf8Sep sep;
    if (c.isNull())
        return sep;
    const char16_t u = c.unicode();
    if (u < 0x80) {
        sep.bytes[0] = char(u);
        sep.size = 1;
    } else if (u < 0x800) {
        sep.bytes[0] = char(0xC0 | (u >> 6));
        sep.bytes[1] = char(0x80 | (u & 0x3F));
        sep.size = 2;
    } else {
        sep.bytes[0] = char(0xE0 | (u >> 12));
        sep.bytes[1] = char(0x80 | ((u >> 6) & 0x3F));
        sep.bytes[2] = char(0x80 | (u & 0x3F));
        sep.size = 3;
    }
    return sep;
}

struct SeparatorCache
{
    bool ready = false;
    NumberSeparators chars;
    Utf8Sep decimal;
    Utf8Sep group;
    // Locales that group with a no-break space: a typed plain space groups too.
    bool spaceGroups = false;
};

// One instance for the whole process. Readers go through seps(), which makes sure it is filled;
// the fields are written in install().
SeparatorCache &cache()
{
    static SeparatorCache c;
    return c;
}

void install(NumberSeparators s)
{
    SeparatorCache &c = cache();
    // The default is set before the comparison below, so a group of '.' with no decimal given is
    // dropped as well. Afterwards the two separators differ, which parseDecimal relies on to tell
    // a group from a fraction.
    if (s.decimal.isNull())
        s.decimal = QLatin1Char('.');
    if (s.group == s.decimal)
        s.group = QChar();
    c.chars = s;
    c.decimal = encode(s.decimal);
    c.group = encode(s.group);
    const char16_t g = s.group.unicode();
    c.spaceGroups = g == 0x00A0 || g == 0x202F || g == 0x2009 || g == u' ';
    c.ready = true;
}

// Asks the system locale only while nothing has been installed, so an earlier call to
// setSeparators takes its place. Only the first character of each locale separator is kept.
const SeparatorCache &seps()
{
    SeparatorCache &c = cache();
    if (!c.ready) {
        const QLocale locale = QLocale::system();
        NumberSeparators s;
        const QString dec = locale.decimalPoint();
        const QString grp = locale.groupSeparator();
        s.decimal = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
        s.group = grp.isEmpty() ? QChar() : grp.at(0);
        install(s);
    }
    return c;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Moves both pointers inward. Blank text ends with p == end, which the callers then reject.
void trim(const char *&p, const char *&end)
{
    while (p < end && isSpace(*p))
        ++p;
    while (end > p && isSpace(end[-1]))
        --end;
}

// Digits collected without separators: inline for every ordinary number, on the heap
// only for absurdly long ones.
class DigitBuffer
{
public:
    // The first 120 characters stay inline. The next one copies them into the string, which from
    // then on holds the whole run, so data() is one contiguous block either way.
    void push(char c)
    {
        if (m_size < sizeof m_inline) {
            m_inline[m_size++] = c;
            return;
        }
        if (m_heap.empty())
            m_heap.assign(m_inline, m_size);
        m_heap.push_back(c);
        ++m_size;
    }
    const char *data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    std::size_t size() const { return m_size; }

private:
    char m_inline[120]; // only the first m_size are ever read
    std::string m_heap;
    std::size_t m_size = 0;
};

// A number read from its text: sign, integer digits and fraction digits.
struct Decimal
{
    bool negative = false;
    DigitBuffer digits; // integer digits followed by fraction digits
    // Splits digits: this many characters are the integer part, the rest the fraction. 12.5 is
    // held as "125" with intDigits 2.
    std::size_t intDigits = 0;
};

// Reads the whole of [p, end) as a number; see readNumber.
bool parseDecimal(const char *p, const char *end, Decimal &out)
{
    const SeparatorCache &s = seps();
    trim(p, end);
    if (p < end && (*p == '+' || *p == '-')) {
        out.negative = *p == '-';
        ++p;
    }
    // Integer part: digits, optionally grouped in threes after the first group.
    int groupLen = 0; // digits since the last separator (or the start)
    bool grouped = false;
    std::size_t intDigits = 0;
    while (p < end) {
        if (isDigit(*p)) {
            out.digits.push(*p);
            ++intDigits;
            ++groupLen;
            ++p;
            continue;
        }
        int sepSize = 0;
        if (s.group.matches(p, end))
            sepSize = s.group.size;
        else if (s.spaceGroups && *p == ' ')
            sepSize = 1;
        // Whatever is neither digit nor group separator ends the integer part; the decimal
        // separator and trailing text are judged after the loop.
        if (sepSize == 0)
            break;
        // A separator sits between digits and closes a group of one to three digits
        // (three after an earlier separator).
        if (groupLen == 0 || groupLen > 3 || (grouped && groupLen != 3))
            return false;
        grouped = true;
        groupLen = 0;
        p += sepSize;
        // Rejects a separator at the end or before another one, as in "1," and "1,,234".
        if (p >= end || !isDigit(*p))
            return false;
    }
    if (grouped && groupLen != 3)
        return false;
    out.intDigits = intDigits;
    std::size_t fracDigits = 0;
    if (p < end && s.decimal.matches(p, end)) {
        p += s.decimal.size;
        while (p < end && isDigit(*p)) {
            out.digits.push(*p);
            ++fracDigits;
            ++p;
        }
        if (fracDigits == 0)
            return false;
    }
    // Leftover text fails the whole reading: "12 kg" is no number here, while leadingNumber gives
    // 12 for it.
    return p == end && intDigits + fracDigits > 0;
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

double toDouble(const Decimal &d)
{
    const std::size_t n = d.digits.size();
    // Up to 2^53 with at most 22 decimals, the quotient of two exact doubles is the
    // correctly rounded value: no conversion through text needed.
    if (n <= 19) {
        // Nineteen digits stay below 2^64, so the mantissa cannot overflow.
        std::uint64_t mantissa = 0;
        const char *digits = d.digits.data();
        for (std::size_t i = 0; i < n; ++i)
            mantissa = mantissa * 10 + std::uint64_t(digits[i] - '0');
        // For 12.34 the mantissa is 1234 and decimals is 2, which gives 1234 / 100.
        const std::size_t decimals = n - d.intDigits;
        if (mantissa <= (std::uint64_t(1) << 53) && decimals <= 22) {
            const double value = double(mantissa) / kPow10[decimals];
            return d.negative ? -value : value;
        }
    }
    // "-ddd.ddd" for from_chars, which reads the C locale's format.
    auto convert = [&](char *buf) {
        char *w = buf;
        if (d.negative)
            *w++ = '-';
        if (d.intDigits == 0)
            *w++ = '0';
        std::memcpy(w, d.digits.data(), d.intDigits);
        w += d.intDigits;
        if (n > d.intDigits) {
            *w++ = '.';
            std::memcpy(w, d.digits.data() + d.intDigits, n - d.intDigits);
            w += n - d.intDigits;
        }
        double value = 0;
        const auto result = std::from_chars(buf, w, value);
        if (result.ec == std::errc::result_out_of_range)
            return d.negative ? -HUGE_VAL : HUGE_VAL;
        return value;
    };
    // Besides the n digits, convert writes at most a sign, a leading zero and a point, so n + 4
    // bytes are enough. from_chars gets an explicit end and needs no terminator.
    if (n + 4 <= 160) {
        char buf[160];
        return convert(buf);
    }
    std::string buf(n + 4, '\0');
    return convert(buf.data());
}

// Runs f on the UTF-8 form of a UTF-16 text, on the stack for short ASCII texts.
template <typename F> auto withUtf8(QStringView text, F f)
{
    // ASCII characters have the same value in UTF-8 and can be copied one to one; at the first
    // other character the buffer is given up and Qt converts the whole text. The view handed to f
    // ends with this call, so f must not return it.
    if (text.size() <= 256) {
        char buf[256];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            buf[i] = char(u);
        }
        if (ascii)
            return f(QByteArrayView(buf, text.size()));
    }
    const QByteArray utf8 = text.toUtf8();
    return f(QByteArrayView(utf8));
}

// ---- dates ----

constexpr std::array<const char *, 12> kMonthNames = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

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
        // Only the full name or exactly three letters match: "Jan" and "January" give 1, "Janu"
        // gives 0. The table is in upper case, so only the input is folded.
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
    // Built once, so a change of system locale while the program runs is not picked up. Names and
    // input are case-folded alike and can be compared directly.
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
    // Each call drops one dot, so the recursion ends once none is left at the end.
    if (folded.endsWith(QLatin1Char('.')))
        return localMonth(QStringView(folded).chopped(1));
    // Whole long and short names match at any length; a mere beginning of a name counts only at
    // exactly three characters.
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
    // English names come first, so they are understood under any system language.
    if (const int m = englishMonth(p, n))
        return m;
    bool ascii = true;
    for (std::size_t i = 0; i < n && ascii; ++i)
        ascii = (unsigned char)p[i] < 0x80;
    if (ascii && n <= 16) {
        // Only the system locale can know more names; skip the conversion for the
        // ordinary English-speaking case.
        static const bool english = QLocale::system().language() == QLocale::English ||
                                    QLocale::system().language() == QLocale::C;
        if (english)
            return 0;
    }
    // Reached for non-ASCII words, for words over 16 bytes and for words under another system
    // language.
    return localMonth(QString::fromUtf8(p, qsizetype(n)));
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters, so accented month names stay whole.
// The dot keeps the abbreviation in "5 Mar. 2024" in one piece.
bool isLetterByte(char c)
{
    const unsigned char u = (unsigned char)c;
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u >= 0x80 || c == '.';
}

// Reads up to maxDigits digits; returns the count read.
int readDigits(const char *&p, const char *end, int maxDigits, int &value)
{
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
    // The day has to be checked before the conversion, because the formula would turn 30 February
    // into a day in March.
    if (y < 1 || m < 1 || m > 12 || d < 1)
        return std::nullopt;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return std::nullopt;
    // Counts the year from March, so that the leap day falls at its end; January and February have
    // a = 1 and belong to the year before. For 2000-01-01, a is 1, yy is 6799 and mm is 10, and jd
    // comes to 2451545.
    const int a = (14 - m) / 12;
    const qint64 yy = qint64(y) + 4800 - a;
    const qint64 mm = m + 12 * a - 3;
    const qint64 jd = d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
    return QDate::fromJulianDay(jd);
}

// Accepts yyyy-mm-dd, or the day first with a month number or name, as in 5/3/2024, 5-Mar-24 and 5
// March 2024. The order does not depend on the locale: 5/3/2024 is the fifth of March. Leftover
// text means no date.
std::optional<QDate> parseDate(const char *p, const char *end)
{
    trim(p, end);
    if (p >= end || !isDigit(*p))
        return std::nullopt;
    int first = 0;
    const int firstLen = readDigits(p, end, 4, first);
    // readDigits stops after four digits; a fifth means that the run is neither a year nor a day.
    if (p < end && isDigit(*p))
        return std::nullopt;
    // yyyy-mm-dd
    if (firstLen == 4) {
        if (p >= end || *p != '-')
            return std::nullopt;
        ++p;
        int m = 0;
        int d = 0;
        if (readDigits(p, end, 2, m) == 0 || p >= end || *p != '-')
            return std::nullopt;
        ++p;
        if (readDigits(p, end, 2, d) == 0 || p != end)
            return std::nullopt;
        return makeDate(first, m, d);
    }
    // Three digits fit neither form, and a day alone has no separator to read.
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
        // With spaces the month must be a name: "5 3 2024" is refused.
        if (sep == ' ')
            return std::nullopt;
        if (readDigits(p, end, 2, month) == 0 || p >= end || *p != sep)
            return std::nullopt;
        ++p;
    } else {
        const char *word = p;
        while (p < end && isLetterByte(*p))
            ++p;
        // An empty word gives 0 too, so a stray character at this place is rejected by the same
        // test.
        month = monthByName(word, std::size_t(p - word));
        if (month == 0 || p >= end)
            return std::nullopt;
        if (sep == ' ') {
            if (*p != ' ')
                return std::nullopt;
            while (p < end && *p == ' ')
                ++p;
        } else {
            // The second separator must repeat the first: "5/Mar-2024" is refused.
            if (*p != sep)
                return std::nullopt;
            ++p;
        }
    }
    int year = 0;
    const int yearLen = readDigits(p, end, 4, year);
    if (p != end || (yearLen != 2 && yearLen != 4))
        return std::nullopt;
    // 00 to 49 become 2000 to 2049, and 50 to 99 become 1950 to 1999. The test is on the count of
    // digits, so "0024" stays year 24.
    if (yearLen == 2)
        year += year < 50 ? 2000 : 1900;
    return makeDate(year, month, day);
}

// ---- number formats ----

struct NumberPattern
{
    QString prefix;
    QString suffix;
    int minInt = 0; // "0" placeholders before the decimal point
    int minDec = 0; // "0" placeholders after it
    int maxDec = 0; // "0" and "#" placeholders after it
    bool grouping = false;
    bool percent = false;
    bool valid = false; // holds at least one placeholder
};

// The number runs from the first placeholder to the last, and the text around it becomes prefix
// and suffix. "#,##0.00" sets grouping, with minInt 1 and both minDec and maxDec 2. Without a
// placeholder, valid stays false and the other fields keep their defaults.
NumberPattern parsePattern(QStringView pattern)
{
    NumberPattern p;
    qsizetype firstPh = -1;
    qsizetype lastPh = -1;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (firstPh < 0)
                firstPh = i;
            lastPh = i;
        }
    }
    if (firstPh < 0)
        return p;
    p.valid = true;
    // A decimal point right after the last placeholder still belongs to the number.
    qsizetype numEnd = lastPh + 1;
    // Otherwise the point in "0." would land in the suffix and be printed after the number.
    if (numEnd < pattern.size() && pattern[numEnd] == QLatin1Char('.'))
        ++numEnd;
    bool afterPoint = false;
    for (qsizetype i = firstPh; i < numEnd; ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            if (!afterPoint)
                p.grouping = true;
        } else if (c == QLatin1Char('0')) {
            if (afterPoint)
                ++p.minDec;
            else
                ++p.minInt;
        } else if (c == QLatin1Char('#') && afterPoint) {
            // A '#' before the point needs no counter, since integer digits are printed in full
            // whatever the pattern.
            ++p.maxDec;
        }
    }
    // Up to here maxDec counts only the '#' places. For "0.0##" it goes from 2 to 3 while minDec
    // is 1.
    p.maxDec += p.minDec;
    auto literal = [](QStringView part) {
        QString out;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QChar c = part[i];
            // Quotation marks vanish and their contents stay. A backslash keeps the next character
            // as it is, even a quotation mark; a backslash at the very end is printed.
            if (c == QLatin1Char('"'))
                continue;
            if (c == QLatin1Char('\\') && i + 1 < part.size()) {
                out += part[++i];
                continue;
            }
            out += c;
        }
        return out;
    };
    p.prefix = literal(pattern.left(firstPh));
    p.suffix = literal(pattern.mid(numEnd));
    p.percent = p.prefix.contains(QLatin1Char('%')) || p.suffix.contains(QLatin1Char('%'));
    return p;
}

// The named formats of the suite's older reports.
QStringView namedPattern(QStringView pattern)
{
    if (pattern.compare(u"Standard", Qt::CaseInsensitive) == 0)
        return u"#,##0.00";
    if (pattern.compare(u"Fixed", Qt::CaseInsensitive) == 0)
        return u"0.00";
    if (pattern.compare(u"Percent", Qt::CaseInsensitive) == 0)
        return u"0.00%";
    return pattern;
}

// Formats sign and digits (integer digits then fraction digits, ASCII) with a pattern.
QString formatDigits(bool negative, std::string_view intPart, std::string_view fracPart,
                     QStringView patternText)
{
    // The value stays decimal text from here on, so rounding follows the written digits: 1.005
    // with "0.00" gives 1.01, although the nearest double lies slightly below 1.005. Named formats
    // are resolved first, because the sections are cut from the resulting pattern.
    patternText = namedPattern(patternText);
    // Sections: positive;negative;zero. A negative section shows the value without
    // its sign.
    QStringView sections[3];
    int sectionCount = 0;
    {
        qsizetype from = 0;
        bool quoted = false;
        // Runs one step past the last character so that the end of the text closes the final
        // section; even an empty pattern therefore has one section. A quoted semicolon does not
        // split, and text after the third section is ignored.
        for (qsizetype i = 0; i <= patternText.size() && sectionCount < 3; ++i) {
            if (i < patternText.size() && patternText[i] == QLatin1Char('"'))
                quoted = !quoted;
            if (i == patternText.size() || (!quoted && patternText[i] == QLatin1Char(';'))) {
                sections[sectionCount++] = patternText.mid(from, i - from);
                from = i + 1;
            }
        }
    }
    QStringView sectionText = sections[0];
    bool showSign = true;
    // A missing or empty negative section falls back to the first one, with the sign shown.
    if (negative && sectionCount >= 2 && !sections[1].isEmpty()) {
        sectionText = sections[1];
        showSign = false;
    }
    const NumberPattern pat = parsePattern(sectionText);

    std::string digits;
    digits.reserve(intPart.size() + fracPart.size() + 4);
    digits.append(intPart);
    std::size_t intLen = intPart.size();
    std::string frac(fracPart);
    if (pat.percent) {
        // Multiply by 100: move two fraction digits into the integer part.
        while (frac.size() < 2)
            frac.push_back('0');
        // The padding above guarantees the two characters taken here. For 0.125, digits becomes
        // "012", intLen 3 and frac "5", which is later shown as 12.5.
        digits.append(frac, 0, 2);
        intLen += 2;
        frac.erase(0, 2);
    }
    digits.append(frac);

    if (!pat.valid) {
        // A pattern without placeholders: the number as written.
        std::string plain(digits, 0, intLen);
        // Text such as ".5" has no integer digits. The digits are unscaled here, as parsePattern
        // leaves percent false when it finds no placeholder.
        if (plain.empty())
            plain.push_back('0');
        QString out = QString::fromLatin1(plain.data(), qsizetype(plain.size()));
        if (digits.size() > intLen)
            out += seps().chars.decimal +
                   QString::fromLatin1(digits.data() + intLen, qsizetype(digits.size() - intLen));
        return (negative ? QStringLiteral("-") : QString()) + out;
    }

    // Round half away from zero at maxDec fraction digits.
    const std::size_t keep = intLen + std::size_t(pat.maxDec);
    // For 1234.567 and two decimals, keep is 6, and the dropped '7' rounds "123456" up to
    // "123457". With no more digits than keep there is nothing to round.
    if (digits.size() > keep) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            // Carries leftward through nines. 999.995 at two decimals keeps "99999", which turns
            // into "00000" and gains a leading '1'; intLen grows from 3 to 4 and the result reads
            // 1000.00.
            std::size_t i = keep;
            while (i > 0) {
                --i;
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    ++digits[i];
                    break;
                }
                if (i == 0) {
                    digits.insert(digits.begin(), '1');
                    ++intLen;
                    break;
                }
            }
            // No digit was kept, as for ".5" without decimals: the loop above did not run, and the
            // carry alone makes the number 1.
            if (keep == 0) {
                digits.insert(digits.begin(), '1');
                ++intLen;
            }
        }
    }
    std::string fracOut(digits, intLen);
    // The cut above already enforced maxDec. Here zeros fill up to minDec, and trailing zeros
    // beyond it are dropped: with "0.0##", 2 shows as 2.0 and 1.250 as 1.25.
    while (int(fracOut.size()) < pat.minDec)
        fracOut.push_back('0');
    while (int(fracOut.size()) > pat.minDec && !fracOut.empty() && fracOut.back() == '0')
        fracOut.pop_back();
    std::string intOut(digits, 0, intLen);
    std::size_t lead = 0;
    // Zeros from the source text or the percent shift go first, then minInt puts back those the
    // pattern asks for: 7 with "000" gives 007, and 0.5 with "#.00" gives .50.
    while (lead < intOut.size() && intOut[lead] == '0')
        ++lead;
    intOut.erase(0, lead);
    while (int(intOut.size()) < pat.minInt)
        intOut.insert(intOut.begin(), '0');

    // Judged on the rounded digits, so 0.004 with "0.00" counts as zero. Empty strings count as
    // zero too.
    const bool zero = intOut.find_first_not_of('0') == std::string::npos &&
                      fracOut.find_first_not_of('0') == std::string::npos;
    if (zero && sectionCount >= 3 && !sections[2].isEmpty()) {
        const NumberPattern zp = parsePattern(sections[2]);
        if (!zp.valid)
            return zp.prefix + zp.suffix;
        // The third section holds no unquoted semicolon, so the nested call sees a single section
        // and cannot recurse again.
        return formatDigits(false, "0", "", sections[2]);
    }

    const SeparatorCache &s = seps();
    QString out;
    out.reserve(qsizetype(intOut.size() + intOut.size() / 3 + fracOut.size() + 8));
    out += pat.prefix;
    // "-0.00" reads badly: a value that rounds to zero shows no sign.
    if (negative && showSign && !zero)
        out += QLatin1Char('-');
    for (std::size_t i = 0; i < intOut.size(); ++i) {
        // Counted from the right: in "1234567" six digits remain at index 1 and three at index 4,
        // which gives 1,234,567 with ',' as the group separator.
        if (pat.grouping && !s.chars.group.isNull() && i > 0 && (intOut.size() - i) % 3 == 0)
            out += s.chars.group;
        out += QLatin1Char(intOut[i]);
    }
    if (!fracOut.empty()) {
        out += s.chars.decimal;
        out += QLatin1String(fracOut.data(), qsizetype(fracOut.size()));
    }
    out += pat.suffix;
    return out;
}

// The shortest round-trip decimal text of a finite double, in fixed notation.
std::size_t shortestChars(double value, char *buf, std::size_t size)
{
    // Fixed notation spells out the zeros, so very large and very small doubles take more than 300
    // characters; the callers' buffers of 512 allow for that.
    const auto r = std::to_chars(buf, buf + size, value, std::chars_format::fixed);
    return std::size_t(r.ptr - buf);
}

} // namespace

NumberSeparators separators()
{
    return seps().chars;
}

void setSeparators(NumberSeparators separators)
{
    // Applies to all later reading and writing. It also marks the cache ready, so the system
    // locale is not asked afterwards.
    install(separators);
}

namespace {

// The common case, read without a copy: an optional sign, up to fifteen digits and an
// optional single-byte decimal separator, with no thousands separators. Such a number
// and its power of ten are exact doubles, so one division rounds it correctly.
// Returns false when the text needs the full reading.
bool readPlainNumber(const char *p, const char *end, double *value)
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const SeparatorCache &s = seps();
    // The loop compares single bytes, so a multi-byte decimal separator has to go to the full
    // reader.
    if (s.decimal.size != 1)
        return false;
    const char decimal = s.decimal.bytes[0];
    // Blanks at the ends need trimming, which parseDecimal does. Tabs and line breaks fail in the
    // loop below, with the same outcome.
    if (p < end && (*p == ' ' || end[-1] == ' '))
        return false;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool seenDecimal = false;
    for (; p < end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            // Fifteen digits keep the mantissa below 2^53 and the fraction count inside the table.
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
            // Adds 1 only once the separator has been seen. "-12.5" ends with mantissa 125 and
            // fraction 1, so 125 / 10 gives 12.5 before the sign is applied.
            fraction += seenDecimal;
        } else if (c == decimal && !seenDecimal) {
            seenDecimal = true;
        } else {
            return false;
        }
    }
    if (digits == 0 || (seenDecimal && fraction == 0))
        return false;
    const double v = double(mantissa) / kPow10[fraction];
    *value = negative ? -v : v;
    return true;
}

} // namespace

std::optional<double> readNumber(QByteArrayView utf8)
{
    // A false result only means that the fast path does not apply; parseDecimal then decides
    // whether the text is a number at all.
    if (double fast; readPlainNumber(utf8.data(), utf8.data() + utf8.size(), &fast))
        return fast;
    Decimal d;
    if (!parseDecimal(utf8.data(), utf8.data() + utf8.size(), d))
        return std::nullopt;
    return toDouble(d);
}

std::optional<double> readNumber(QStringView text)
{
    // The lambda's QByteArrayView argument selects the UTF-8 overload, so this does not call
    // itself.
    return withUtf8(text, [](QByteArrayView utf8) { return readNumber(utf8); });
}

// Reads a number at the start and ignores the rest: "12abc" gives 12. Group separators are not
// accepted, so "1,234" gives 1 where ',' groups. Text with no number at its start gives 0, which a
// caller cannot tell from a real zero.
double leadingNumber(QByteArrayView utf8)
{
    const SeparatorCache &s = seps();
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end && isSpace(*p))
        ++p;
    Decimal d;
    if (p < end && (*p == '+' || *p == '-')) {
        d.negative = *p == '-';
        ++p;
    }
    while (p < end && isDigit(*p)) {
        d.digits.push(*p++);
        ++d.intDigits;
    }
    if (p < end && s.decimal.matches(p, end)) {
        p += s.decimal.size;
        while (p < end && isDigit(*p))
            d.digits.push(*p++);
    }
    if (d.digits.size() == 0)
        return 0.0;
    return toDouble(d);
}

double leadingNumber(QStringView text)
{
    return withUtf8(text, [](QByteArrayView utf8) { return leadingNumber(utf8); });
}

std::optional<QDate> readDate(QByteArrayView utf8)
{
    return parseDate(utf8.data(), utf8.data() + utf8.size());
}

std::optional<QDate> readDate(QStringView text)
{
    return withUtf8(text, [](QByteArrayView utf8) { return readDate(utf8); });
}

QString formatNumber(double value, QStringView pattern)
{
    // Infinity and NaN have no digits to lay out, so the pattern is not applied to them.
    if (!std::isfinite(value))
        return QString::number(value);
    char buf[512];
    // The pattern is applied to the shortest text that reads back as the same double, so 0.1 is
    // formatted from "0.1" and not from its long binary expansion.
    const std::size_t n = shortestChars(value, buf, sizeof buf);
    std::string_view text(buf, n);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    // Without a point, find returns npos and substr takes the entire text.
    const std::string_view intPart = text.substr(0, point);
    const std::string_view fracPart =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (pattern.isEmpty())
        return shortestNumber(value);
    return formatDigits(negative, intPart, fracPart, pattern);
}

QString formatNumberText(QStringView text, QStringView pattern)
{
    // Formats the parsed digits without going through a double, so a long number loses none of
    // them to conversion. Text that is not a number comes back unchanged.
    return withUtf8(text, [&](QByteArrayView utf8) {
        Decimal d;
        if (!parseDecimal(utf8.data(), utf8.data() + utf8.size(), d))
            return text.toString();
        if (pattern.isEmpty())
            return text.toString();
        // This view points into d and must not outlive it; the QString made from it owns its
        // characters.
        const std::string_view all(d.digits.data(), d.digits.size());
        return formatDigits(d.negative, all.substr(0, d.intDigits), all.substr(d.intDigits),
                            pattern);
    });
}

// Letters count in runs and in either case. 2024-03-05 gives "5 Mar 24" with "d mmm yy" and
// "05/03/2024" with "dd/mm/yyyy". Names are English whatever the locale, and an invalid date gives
// an empty string.
QString formatDate(const QDate &date, QStringView pattern)
{
    if (!date.isValid())
        return QString();
    static constexpr std::array<const char *, 7> kDays = {
        "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    QString out;
    out.reserve(pattern.size() + 8);
    auto two = [&out](int v) {
        out += QLatin1Char(char('0' + (v / 10) % 10));
        out += QLatin1Char(char('0' + v % 10));
    };
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        const char16_t lc = c.toLower().unicode();
        if (lc == u'd' || lc == u'm' || lc == u'y') {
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
                    // dayOfWeek runs from 1 for Monday to 7 for Sunday, hence the shift by one.
                    const QString name = QLatin1String(kDays[std::size_t(date.dayOfWeek() - 1)]);
                    out += run == 3 ? name.left(3) : name;
                }
            } else if (lc == u'm') {
                if (run == 1)
                    out += QString::number(date.month());
                else if (run == 2)
                    two(date.month());
                else {
                    // The table is shared with englishMonth and kept in upper case, so the name is
                    // turned into the form "March" here.
                    const char *upperName = kMonthNames[std::size_t(date.month() - 1)];
                    QString name = QString::fromLatin1(upperName).toLower();
                    name[0] = name[0].toUpper();
                    out += run == 3 ? name.left(3) : name;
                }
            } else {
                if (run <= 2) {
                    two(date.year() % 100);
                } else {
                    // Years below 1000 are padded: year 24 prints as 0024.
                    out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
                }
            }
            continue;
        }
        if (c == QLatin1Char('"')) {
            ++i;
            // Copies quoted text as it is, so that its letters are not taken for date parts. An
            // unclosed quotation mark runs to the end of the pattern; the step after it leaves i
            // beyond the end, which stops the outer loop.
            while (i < pattern.size() && pattern[i] != QLatin1Char('"'))
                out += pattern[i++];
            ++i;
            continue;
        }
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

QString shortestNumber(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Also catches negative zero, which would otherwise be written as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[512];
    const std::size_t n = shortestChars(value, buf, sizeof buf);
    QString out = QString::fromLatin1(buf, qsizetype(n));
    // to_chars writes '.', so the point is exchanged for the current separator, the one readNumber
    // expects.
    const QChar decimal = seps().chars.decimal;
    if (decimal != QLatin1Char('.'))
        out.replace(QLatin1Char('.'), decimal);
    return out;
}

// Types 3 and 6 go through the number formatter and type 7 through the date formatter. For another
// type, an empty format or text that cannot be read, the stored text is shown unchanged.
QString displayText(QStringView stored, int dataType, QStringView format)
{
    if (format.isEmpty() || stored.isEmpty())
        return stored.toString();
    if (dataType == 3 || dataType == 6)
        return formatNumberText(stored, format);
    if (dataType == 7) {
        // A pattern without day, month or year parts would replace the date by itself.
        const bool datePattern = std::any_of(format.begin(), format.end(), [](QChar c) {
            const char16_t l = c.toLower().unicode();
            return l == u'd' || l == u'm' || l == u'y';
        });
        if (!datePattern)
            return stored.toString();
        if (const auto date = readDate(stored))
            return formatDate(*date, format);
        return stored.toString();
    }
    return stored.toString();
}

} // namespace tabulo::values
