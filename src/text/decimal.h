#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// Exact decimal amounts: a cell's text read as a whole number of the smallest unit the
// text uses ("1,234.50" is 123450 hundredths), and sums of them that never drift the
// way binary floating point does. A text reads as an amount exactly when readNumber
// (values.h) reads it as a number, with the same separators; cells are told apart as
// the ledger totals tell them apart: empty, holding "%", a number, or anything else.
namespace tabulo::text {

// The most decimals an amount keeps.
constexpr int kMaxAmountScale = 18;

// 10^scale for every scale an amount can have.
inline constexpr std::array<std::int64_t, kMaxAmountScale + 1> kPowersOfTen = [] {
    std::array<std::int64_t, kMaxAmountScale + 1> powers{1};
    for (std::size_t k = 1; k < powers.size(); ++k)
        powers[k] = powers[k - 1] * 10;
    return powers;
}();

struct Amount
{
    std::int64_t units = 0; // the amount in units of 10^-scale
    int scale = 0;          // decimals, 0 to kMaxAmountScale
};

// How a text reads as an amount.
enum class AmountRead {
    Number,     // an amount
    Blank,      // the empty text: no amount, and nothing wrong with it
    Percent,    // holds "%" (the ledger totals stop at such a cell)
    NotANumber, // does not read as a number
    TooLong,    // reads as a number, but has more digits than an exact amount keeps
};

// Reads texts with the locale's separators as they stand when it is made. One reader
// serves a whole scan and may be shared by threads.
class AmountReader final
{
public:
    AmountReader();
    // *out is set only for AmountRead::Number.
    AmountRead read(QByteArrayView utf8, Amount *out) const;
    AmountRead read(QStringView text, Amount *out) const;

private:
    AmountRead readNumberText(QByteArrayView utf8, Amount *out) const;

    QByteArray m_decimal; // UTF-8 of the decimal separator
    QByteArray m_group;   // UTF-8 of the thousands separator; empty when there is none
    bool m_spaceGroups = false;
};

// A reading with a reader made for it.
AmountRead readAmount(QByteArrayView utf8, Amount *out);
AmountRead readAmount(QStringView text, Amount *out);

// Exact arithmetic: the result takes the larger scale; nullopt when it does not fit.
std::optional<Amount> addAmounts(Amount a, Amount b);
std::optional<Amount> subtractAmounts(Amount a, Amount b);
// Exact for every pair: negative, zero or positive as a is below, equal to or above b.
int compareAmounts(Amount a, Amount b);
inline bool isZero(Amount a)
{
    return a.units == 0;
}
Amount absolute(Amount a);

// A running exact sum, in any order of its terms. Once a term does not fit, the sum
// stays overflowed.
class AmountSum final
{
public:
    void add(const Amount &amount);
    void add(const AmountSum &other);
    bool overflowed() const { return m_overflow; }
    Amount value() const { return m_total; }

private:
    Amount m_total;
    bool m_overflow = false;
};

// The amount with the locale's separators, grouped in thousands, with at least
// minDecimals decimals and all of its own ("1,234.50", "-0.01", "0.125").
QString formatAmount(const Amount &amount, int minDecimals = 2);
// The amount as a plain text that reads back as the same amount: the locale's decimal
// separator, no thousands separators, and exactly its scale's decimals ("-1234.50",
// "123", "0.125").
QString plainAmount(const Amount &amount);

} // namespace tabulo::text
