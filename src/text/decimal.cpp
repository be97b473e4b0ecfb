#include "text/decimal.h"

#include "text/values.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tabulo::text {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Amounts stay within [-kMax, kMax], so that every one has an absolute value.
bool scaledUp(std::int64_t units, int by, std::int64_t *out)
{
    const std::int64_t factor = kPowersOfTen[by];
    if (units > kMax / factor || units < -(kMax / factor))
        return false;
    *out = units * factor;
    return true;
}

bool added(std::int64_t a, std::int64_t b, std::int64_t *out)
{
    if ((b > 0 && a > kMax - b) || (b < 0 && a < -kMax - b))
        return false;
    *out = a + b;
    return true;
}

// Both amounts at the larger of their scales; false when one does not fit there.
bool aligned(Amount &a, Amount &b)
{
    if (a.scale < b.scale) {
        if (!scaledUp(a.units, b.scale - a.scale, &a.units))
            return false;
        a.scale = b.scale;
    } else if (b.scale < a.scale) {
        if (!scaledUp(b.units, a.scale - b.scale, &b.units))
            return false;
        b.scale = a.scale;
    }
    return true;
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool startsWith(const char *p, const char *end, const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    if (n == 0 || end - p < n || *p != bytes.front())
        return false;
    return n == 1 || std::memcmp(p, bytes.constData(), std::size_t(n)) == 0;
}

// Digits gathered into a magnitude. Eighteen digits always fit, so only a longer run
// of digits is checked.
struct Digits
{
    std::int64_t magnitude = 0;
    int count = 0;
    bool fits = true;

    void push(char digit)
    {
        const int d = digit - '0';
        if (++count <= kMaxAmountScale) {
            magnitude = magnitude * 10 + d;
            return;
        }
        if (!fits || magnitude > (kMax - d) / 10) {
            fits = false;
            return;
        }
        magnitude = magnitude * 10 + d;
    }
};

} // namespace

AmountReader::AmountReader()
{
    const NumberSeparators s = separators();
    m_decimal = QString(s.decimal).toUtf8();
    if (!s.group.isNull())
        m_group = QString(s.group).toUtf8();
    // Locales that group with a no-break space: a typed plain space groups too.
    const char16_t g = s.group.unicode();
    m_spaceGroups = g == 0x00A0 || g == 0x202F || g == 0x2009 || g == u' ';
}

AmountRead AmountReader::read(QByteArrayView utf8, Amount *out) const
{
    if (utf8.isEmpty())
        return AmountRead::Blank;
    const AmountRead read = readNumberText(utf8, out);
    // A text holding "%" is never a number: it is told apart only when the reading
    // fails, which keeps the search for it off the way of every number.
    if (read == AmountRead::NotANumber && std::memchr(utf8.data(), '%', std::size_t(utf8.size())))
        return AmountRead::Percent;
    return read;
}

AmountRead AmountReader::readNumberText(QByteArrayView utf8, Amount *out) const
{
    const char *p = utf8.data();
    const char *end = p + utf8.size();
    while (p < end && isSpace(*p))
        ++p;
    while (end > p && isSpace(end[-1]))
        --end;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    // The same grammar as readNumber: digits grouped in threes after the first group,
    // then an optional decimal separator with at least one digit.
    Digits digits;
    int groupLen = 0;
    bool grouped = false;
    int intDigits = 0;
    while (p < end) {
        if (isDigit(*p)) {
            digits.push(*p);
            ++intDigits;
            ++groupLen;
            ++p;
            continue;
        }
        qsizetype sepSize = 0;
        if (startsWith(p, end, m_group))
            sepSize = m_group.size();
        else if (m_spaceGroups && *p == ' ')
            sepSize = 1;
        if (sepSize == 0)
            break;
        if (groupLen == 0 || groupLen > 3 || (grouped && groupLen != 3))
            return AmountRead::NotANumber;
        grouped = true;
        groupLen = 0;
        p += sepSize;
        if (p >= end || !isDigit(*p))
            return AmountRead::NotANumber;
    }
    if (grouped && groupLen != 3)
        return AmountRead::NotANumber;
    const char *fraction = p;
    const char *fractionEnd = p;
    if (startsWith(p, end, m_decimal)) {
        p += m_decimal.size();
        fraction = p;
        while (p < end && isDigit(*p))
            ++p;
        fractionEnd = p;
        if (fraction == fractionEnd)
            return AmountRead::NotANumber;
    }
    if (p != end || intDigits + (fractionEnd - fraction) == 0)
        return AmountRead::NotANumber;
    // Zeros at the end of a long fraction add no precision: dropped only where the
    // fraction is longer than an amount keeps.
    while (fractionEnd - fraction > kMaxAmountScale && fractionEnd[-1] == '0')
        --fractionEnd;
    if (fractionEnd - fraction > kMaxAmountScale)
        return AmountRead::TooLong;
    for (const char *q = fraction; q < fractionEnd; ++q)
        digits.push(*q);
    if (!digits.fits)
        return AmountRead::TooLong;
    if (out) {
        out->units = negative ? -digits.magnitude : digits.magnitude;
        out->scale = int(fractionEnd - fraction);
    }
    return AmountRead::Number;
}

AmountRead AmountReader::read(QStringView text, Amount *out) const
{
    const QByteArray utf8 = text.toUtf8();
    return read(QByteArrayView(utf8), out);
}

AmountRead readAmount(QByteArrayView utf8, Amount *out)
{
    return AmountReader().read(utf8, out);
}

AmountRead readAmount(QStringView text, Amount *out)
{
    return AmountReader().read(text, out);
}

std::optional<Amount> addAmounts(Amount a, Amount b)
{
    if (!aligned(a, b))
        return std::nullopt;
    Amount sum{0, a.scale};
    if (!added(a.units, b.units, &sum.units))
        return std::nullopt;
    return sum;
}

std::optional<Amount> subtractAmounts(Amount a, Amount b)
{
    b.units = -b.units;
    return addAmounts(a, b);
}

int compareAmounts(Amount a, Amount b)
{
    if (!aligned(a, b)) {
        // The amount that could not be scaled up is larger in size than any amount:
        // its sign decides.
        const Amount &big = a.scale < b.scale ? a : b;
        const int sign = big.units > 0 ? 1 : -1;
        return &big == &a ? sign : -sign;
    }
    return a.units < b.units ? -1 : (a.units > b.units ? 1 : 0);
}

Amount absolute(Amount a)
{
    a.units = a.units < 0 ? -a.units : a.units;
    return a;
}

void AmountSum::add(const Amount &amount)
{
    if (m_overflow)
        return;
    if (const std::optional<Amount> sum = addAmounts(m_total, amount))
        m_total = *sum;
    else
        m_overflow = true;
}

void AmountSum::add(const AmountSum &other)
{
    if (other.m_overflow)
        m_overflow = true;
    add(other.m_total);
}

namespace {

QString amountText(const Amount &amount, int minDecimals, bool grouped)
{
    const int scale = std::clamp(amount.scale, 0, kMaxAmountScale);
    const bool negative = amount.units < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t(-(amount.units + 1)) + 1 : std::uint64_t(amount.units);
    const std::uint64_t unit = std::uint64_t(kPowersOfTen[scale]);
    const QByteArray whole = QByteArray::number(quint64(magnitude / unit));
    QByteArray fraction = QByteArray::number(quint64(magnitude % unit));
    fraction = QByteArray(scale - fraction.size(), '0') + fraction;
    if (scale == 0)
        fraction.clear();
    if (fraction.size() < minDecimals)
        fraction.append(QByteArray(minDecimals - fraction.size(), '0'));

    const NumberSeparators s = separators();
    QString text;
    if (negative && magnitude != 0)
        text += QLatin1Char('-');
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (grouped && i > 0 && (whole.size() - i) % 3 == 0 && !s.group.isNull())
            text += s.group;
        text += QLatin1Char(whole[i]);
    }
    if (!fraction.isEmpty())
        text += s.decimal + QString::fromLatin1(fraction);
    return text;
}

} // namespace

QString formatAmount(const Amount &amount, int minDecimals)
{
    return amountText(amount, minDecimals, true);
}

QString plainAmount(const Amount &amount)
{
    return amountText(amount, 0, false);
}

} // namespace tabulo::text
