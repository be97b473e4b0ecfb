// Arbitrary texts through the readers and formatters of numbers and dates, under
// several locales' separators: the UTF-8 and UTF-16 forms must agree, a number's
// shortest text must read back as the same number, a formatted number must read back
// within its rounding, a formatted date must read back as the same date, and exact
// amounts must read the same texts as numbers and read their own formatting back.
#include "fuzzcheck.h"
#include "text/columntype.h"
#include "text/decimal.h"
#include "text/textcodec.h"
#include "text/values.h"

#include <cmath>
#include <cstring>

using namespace tabulo;
using namespace tabulo::text;

namespace {

const NumberSeparators kLocales[] = {
    {QLatin1Char('.'), QLatin1Char(',')},  // English
    {QLatin1Char(','), QLatin1Char('.')},  // German
    {QLatin1Char(','), QChar(0x00A0)},     // French: a no-break space groups
    {QLatin1Char('.'), QLatin1Char('\'')}, // Swiss
    {QLatin1Char(','), QChar(0x202F)},     // a narrow no-break space
    {QChar(0x066B), QChar(0x066C)},        // Arabic separators, two bytes in UTF-8
};

QString show(QByteArrayView bytes)
{
    return QString::fromLatin1(bytes.toByteArray().toHex());
}

void checkShortest(double x)
{
    if (!std::isfinite(x))
        return;
    const QString text = shortestNumber(x);
    const auto back = readNumber(text);
    FUZZ_CHECK(
        back.has_value(),
        QStringLiteral("shortestNumber(%1) = %2 does not read back").arg(x, 0, 'g', 17).arg(text));
    FUZZ_CHECK(
        *back == x || (x == 0 && *back == 0),
        QStringLiteral("%1 -> %2 -> %3").arg(x, 0, 'g', 17).arg(text).arg(*back, 0, 'g', 17));
}

// A standard pattern's decimals, or -1.
int decimalsOf(QStringView pattern)
{
    if (pattern == u"#,##0.00" || pattern == u"0.00")
        return 2;
    if (pattern == u"#,##0" || pattern == u"0")
        return 0;
    return -1;
}

void checkFormatted(double x, const QString &formatted, int decimals, const QString &what)
{
    const auto back = readNumber(formatted);
    FUZZ_CHECK(back.has_value(), QStringLiteral("%1: [%2] does not read").arg(what, formatted));
    const double step = decimals == 2 ? 0.01 : 1.0;
    const double tolerance = step / 2 * (1 + 1e-9) + std::abs(x) * 1e-15;
    FUZZ_CHECK(
        std::abs(*back - x) <= tolerance,
        QStringLiteral("%1: %2 formatted as %3").arg(what).arg(x, 0, 'g', 17).arg(formatted));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    fuzz::Input in(data, size);
    const std::uint8_t options = in.byte();
    setSeparators(kLocales[options % std::size(kLocales)]);
    const QByteArrayView bytes = in.until('\x01');
    const QString pattern = QString::fromUtf8(in.until('\x01'));
    constexpr int kTypes[] = {text::DataType::Numeric, text::DataType::Date, text::DataType::Text};
    const int dataType = kTypes[(options >> 4) % 3];

    const QString text = QString::fromUtf8(bytes);
    const auto number = readNumber(bytes);
    const double leading = leadingNumber(bytes);
    const auto date = readDate(bytes);
    FUZZ_CHECK(!std::isnan(leading), show(bytes));
    if (text::isValidUtf8(bytes)) {
        // The UTF-16 overloads read the same texts the same way.
        FUZZ_CHECK(readNumber(text) == number, show(bytes));
        FUZZ_CHECK(leadingNumber(text) == leading || (std::isnan(leading)), show(bytes));
        FUZZ_CHECK(readDate(text) == date, show(bytes));
    }

    Amount amount;
    const AmountRead amountRead = readAmount(bytes, &amount);
    FUZZ_CHECK((amountRead == AmountRead::Number || amountRead == AmountRead::TooLong) ==
                   number.has_value(),
               show(bytes));
    if (amountRead == AmountRead::Number) {
        const double exact = double(amount.units) / std::pow(10.0, amount.scale);
        FUZZ_CHECK(std::abs(exact - *number) <= 1e-12 * std::max(1.0, std::abs(*number)),
                   show(bytes));
        Amount back;
        const QString formatted = formatAmount(amount, 0);
        FUZZ_CHECK(readAmount(QStringView(formatted), &back) == AmountRead::Number &&
                       compareAmounts(back, amount) == 0,
                   show(bytes) + QStringLiteral(" formatted as ") + formatted);
    }

    if (number) {
        FUZZ_CHECK(!std::isnan(*number), show(bytes));
        checkShortest(*number);
        for (const QString &p :
             {QStringLiteral("#,##0.00"), QStringLiteral("0"), QStringLiteral("#,##0")}) {
            if (std::isfinite(*number)) {
                checkFormatted(*number, formatNumberText(text, p), decimalsOf(p),
                               QStringLiteral("formatNumberText ") + p);
                checkFormatted(*number, formatNumber(*number, p), decimalsOf(p),
                               QStringLiteral("formatNumber ") + p);
            }
        }
    }
    if (date) {
        FUZZ_CHECK(date->isValid(), show(bytes));
        for (const QString &p : {QStringLiteral("dd/mm/yyyy"), QStringLiteral("d-mmm-yyyy"),
                                 QStringLiteral("yyyy-mm-dd"), QStringLiteral("d mmmm yyyy")}) {
            const QString formatted = formatDate(*date, p);
            FUZZ_CHECK(
                readDate(formatted) == date,
                QStringLiteral("%1 as %2 gives %3").arg(date->toString(Qt::ISODate), p, formatted));
        }
    }

    // Arbitrary patterns and types: anything goes but a crash or a hang.
    const QString shown = displayText(text, dataType, pattern);
    FUZZ_CHECK(shown.size() <= text.size() + pattern.size() * 4 + 1024 || !number,
               QStringLiteral("displayText grew to %1").arg(shown.size()));
    (void)formatNumberText(text, pattern);
    if (date)
        (void)formatDate(*date, pattern);

    // The remaining bytes as a double.
    const QByteArrayView tail = in.rest();
    if (tail.size() >= 8) {
        double x;
        std::memcpy(&x, tail.data(), sizeof x);
        checkShortest(x);
        if (std::isfinite(x)) {
            const int decimals = decimalsOf(pattern);
            if (decimals >= 0)
                checkFormatted(x, formatNumber(x, pattern), decimals,
                               QStringLiteral("formatNumber"));
            (void)formatNumber(x, pattern);
        }
    }
    return 0;
}
