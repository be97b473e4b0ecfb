// Formatting numbers with display patterns, and their shortest texts.
#include "text/values_p.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace tabulo::text {

using namespace detail;

namespace {

// One section of a display pattern: the literal text around the number and the counts that shape
// its digits. "#,##0.00" gives minInt 1, minDec 2, maxDec 2 and grouping.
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

NumberPattern parsePattern(QStringView pattern)
{
    NumberPattern p;
    qsizetype firstPh = -1;
    qsizetype lastPh = -1;
    // The first and last placeholders bound the number; what lies outside them becomes prefix and
    // suffix.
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
    // Otherwise the point of "0." would land in the suffix. As it is, 5 shows as "5", since a
    // point is written only before fraction digits.
    if (numEnd < pattern.size() && pattern[numEnd] == QLatin1Char('.'))
        ++numEnd;
    bool afterPoint = false;
    for (qsizetype i = firstPh; i < numEnd; ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            // One comma before the point is enough, wherever it stands: groups are always of
            // three.
            if (!afterPoint)
                p.grouping = true;
        } else if (c == QLatin1Char('0')) {
            if (afterPoint)
                ++p.minDec;
            else
                ++p.minInt;
        } else if (c == QLatin1Char('#') && afterPoint) {
            // A "#" before the point needs no count, because integer digits are never cut off.
            ++p.maxDec;
        }
    }
    // Up to here maxDec counted only "#": "0.0##" has 1 and 2, so at most 3 decimals.
    p.maxDec += p.minDec;
    auto literal = [](QStringView part) {
        QString out;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QChar c = part[i];
            if (c == QLatin1Char('"'))
                continue;
            // A backslash keeps the next character, even a quote; one at the very end stands for
            // itself.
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
    // The sign stays in the text and also scales the value: 0.5 with "0.00%" shows as "50.00%".
    p.percent = p.prefix.contains(QLatin1Char('%')) || p.suffix.contains(QLatin1Char('%'));
    return p;
}

// The named formats of the suite's older reports.
QStringView namedPattern(QStringView pattern)
{
    // The views returned here point at string literals, so they outlive the call.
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
    patternText = namedPattern(patternText);
    // Sections: positive;negative;zero. A negative section shows the value without
    // its sign.
    QStringView sections[3];
    int sectionCount = 0;
    {
        qsizetype from = 0;
        bool quoted = false;
        // i runs one past the last character so that the end of the text closes the last section.
        // A semicolon inside quotes does not split, and text after a third section is ignored.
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
    // With "0.00;(0.00)", -5 shows as "(5.00)". If the negative section is empty, the first one is
    // used and the sign is kept.
    if (negative && sectionCount >= 2 && !sections[1].isEmpty()) {
        sectionText = sections[1];
        showSign = false;
    }
    const NumberPattern pat = parsePattern(sectionText);

    // Integer and fraction digits share one string, with intLen marking the point, so that a
    // rounding carry can run across it.
    std::string digits;
    digits.reserve(intPart.size() + fracPart.size() + 4);
    digits.append(intPart);
    std::size_t intLen = intPart.size();
    std::string frac(fracPart);
    if (pat.percent) {
        // Multiply by 100: move two fraction digits into the integer part.
        while (frac.size() < 2)
            frac.push_back('0');
        digits.append(frac, 0, 2);
        intLen += 2;
        frac.erase(0, 2);
    }
    digits.append(frac);

    if (!pat.valid) {
        // A pattern without placeholders: the number as written.
        std::string plain(digits, 0, intLen);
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
    // Rounding works on decimal digits, so no binary error enters: 1.995 at two decimals is
    // "1995", is cut to "199" and goes up to "200", shown as 2.00. The sign is held apart, so
    // negative values round the same way.
    if (digits.size() > keep) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            std::size_t i = keep;
            while (i > 0) {
                --i;
                if (digits[i] == '9') {
                    digits[i] = '0';
                } else {
                    ++digits[i];
                    break;
                }
                // Reached only when every kept digit was a 9: 9.99 at one decimal goes from "99"
                // to "00" and then "100", with intLen grown to 2, giving 10.0.
                if (i == 0) {
                    digits.insert(digits.begin(), '1');
                    ++intLen;
                    break;
                }
            }
            // With no integer digits and no decimals kept, the loop above has nothing to raise:
            // ".5" becomes "1".
            if (keep == 0) {
                digits.insert(digits.begin(), '1');
                ++intLen;
            }
        }
    }
    std::string fracOut(digits, intLen);
    while (int(fracOut.size()) < pat.minDec)
        fracOut.push_back('0');
    // Only zeros beyond minDec go: 1.50 shows as 1.5 with "0.0##" and stays 1.50 with "0.00".
    while (int(fracOut.size()) > pat.minDec && !fracOut.empty() && fracOut.back() == '0')
        fracOut.pop_back();
    std::string intOut(digits, 0, intLen);
    std::size_t lead = 0;
    while (lead < intOut.size() && intOut[lead] == '0')
        ++lead;
    // Zeros are stripped before padding, so the pattern alone decides on them: 0.5 is ".50" with
    // "#.00" and "0.50" with "0.00", and 7 is "007" with "000".
    intOut.erase(0, lead);
    while (int(intOut.size()) < pat.minInt)
        intOut.insert(intOut.begin(), '0');

    // Tested on the rounded digits, so 0.004 with two decimals counts as zero and takes the zero
    // section.
    const bool zero = intOut.find_first_not_of('0') == std::string::npos &&
                      fracOut.find_first_not_of('0') == std::string::npos;
    if (zero && sectionCount >= 3 && !sections[2].isEmpty()) {
        const NumberPattern zp = parsePattern(sections[2]);
        if (!zp.valid)
            return zp.prefix + zp.suffix;
        // The zero section holds no further unquoted semicolon, so this call sees a single section
        // and cannot recurse again.
        return formatDigits(false, "0", "", sections[2]);
    }

    const SeparatorCache &s = seps();
    QString out;
    const std::size_t capacity = intOut.size() + intOut.size() / 3 + fracOut.size() + 8;
    out.reserve(qsizetype(capacity));
    // The prefix comes before the sign: -5 with "$ 0.00" shows as "$ -5.00".
    out += pat.prefix;
    // "-0.00" reads badly: a value that rounds to zero shows no sign.
    if (negative && showSign && !zero)
        out += QLatin1Char('-');
    // Groups are counted from the right: 1234567 gets separators before its second and fifth
    // digits. Padding zeros are grouped too, so 5 with "0,000" has one after the first zero.
    for (std::size_t i = 0; i < intOut.size(); ++i) {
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
    // Fixed notation of a double in its shortest form takes fewer than 400 characters, so the
    // callers' 512 suffice. The point is "." in every locale, and no terminating null is written,
    // so the length has to be used.
    const auto r = std::to_chars(buf, buf + size, value, std::chars_format::fixed);
    return std::size_t(r.ptr - buf);
}

} // namespace

QString formatNumber(double value, QStringView pattern)
{
    // Infinities and NaN have no digits to lay out, so the pattern is not applied.
    if (!std::isfinite(value))
        return QString::number(value);
    char buf[512];
    const std::size_t n = shortestChars(value, buf, sizeof buf);
    std::string_view text(buf, n);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    const std::size_t point = text.find('.');
    // Without a point, the position is npos and substr takes the whole text.
    const std::string_view intPart = text.substr(0, point);
    const std::string_view fracPart =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (pattern.isEmpty())
        return shortestNumber(value);
    return formatDigits(negative, intPart, fracPart, pattern);
}

QString formatNumberText(QStringView text, QStringView pattern)
{
    return withUtf8(text, [&](QByteArrayView utf8) {
        Decimal d;
        // Text that does not parse as a number comes back unchanged.
        if (!parseDecimal(utf8.data(), utf8.data() + utf8.size(), d))
            return text.toString();
        if (pattern.isEmpty())
            return text.toString();
        // The digits go straight from the text to the pattern without passing through a double, so
        // long numbers lose none. The views point into d, which has to live until formatDigits
        // returns.
        const std::string_view all(d.digits.data(), d.digits.size());
        return formatDigits(d.negative, all.substr(0, d.intDigits), all.substr(d.intDigits),
                            pattern);
    });
}

QString shortestNumber(double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    // Negative zero compares equal to 0 as well, so it never shows as "-0".
    if (value == 0)
        return QStringLiteral("0");
    char buf[512];
    const std::size_t n = shortestChars(value, buf, sizeof buf);
    QString out = QString::fromLatin1(buf, qsizetype(n));
    const QChar decimal = seps().chars.decimal;
    // Fixed notation holds at most one point and no grouping, so the replacement touches nothing
    // else.
    if (decimal != QLatin1Char('.'))
        out.replace(QLatin1Char('.'), decimal);
    return out;
}

} // namespace tabulo::text
