// Reading numbers: the whole text as a number, or the number at its start.
#include "text/values_p.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace tabulo::text {
namespace detail {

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
        if (sepSize == 0)
            break;
        // A separator sits between digits and closes a group of one to three digits
        // (three after an earlier separator).
        if (groupLen == 0 || groupLen > 3 || (grouped && groupLen != 3))
            return false;
        grouped = true;
        groupLen = 0;
        p += sepSize;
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
        std::uint64_t mantissa = 0;
        const char *digits = d.digits.data();
        for (std::size_t i = 0; i < n; ++i)
            mantissa = mantissa * 10 + std::uint64_t(digits[i] - '0');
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
    if (n + 4 <= 160) {
        char buf[160];
        return convert(buf);
    }
    std::string buf(n + 4, '\0');
    return convert(buf.data());
}

} // namespace detail

using namespace detail;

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
    if (s.decimal.size != 1)
        return false;
    const char decimal = s.decimal.bytes[0];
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
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + std::uint64_t(c - '0');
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
    if (double fast; readPlainNumber(utf8.data(), utf8.data() + utf8.size(), &fast))
        return fast;
    Decimal d;
    if (!parseDecimal(utf8.data(), utf8.data() + utf8.size(), d))
        return std::nullopt;
    return toDouble(d);
}

std::optional<double> readNumber(QStringView text)
{
    return withUtf8(text, [](QByteArrayView utf8) { return readNumber(utf8); });
}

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

} // namespace tabulo::text
