#pragma once

#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>

// The one module that reads texts as numbers and dates and formats them, so that
// sorting, filtering, totals, printing and export agree. It is the only user of the
// system locale in the program.
namespace tabulo::text {

// The separators of the user's locale: read from QLocale::system() once, on the first
// use from whichever thread comes first, so that threads reading numbers side by side
// need no preparation.
struct NumberSeparators
{
    QChar decimal = QLatin1Char('.');
    QChar group = QLatin1Char(',');
};
NumberSeparators separators();
// Tests pin the separators so that they do not depend on the machine's locale; they
// replace the ones in use, so no other thread may be reading numbers meanwhile.
void setSeparators(NumberSeparators separators);

// A text reads as a number when, after leading and trailing spaces, it is an optional
// sign, digits with optional thousands separators, an optional decimal point with
// digits, and nothing else (at least one digit). "1,234.50" and "-12.5" read as
// numbers; "12x", "", "-" and "1.2.3" do not.
std::optional<double> readNumber(QStringView text);
std::optional<double> readNumber(QByteArrayView utf8);
inline bool readsAsNumber(QStringView text)
{
    return readNumber(text).has_value();
}

// The number at the start of a text: optional spaces, a sign, digits and one decimal
// point; a text that does not begin with a number reads as 0.
double leadingNumber(QStringView text);
double leadingNumber(QByteArrayView utf8);

// A text reads as a date when it names a valid day, month and year, day first:
// d/m/yy, d/m/yyyy (with "/", "-" or "." between), d-mmm-yyyy and d mmm yyyy (month
// names or their first three letters, any case), and yyyy-mm-dd. A two-digit year of
// 00 to 49 is 20xx, of 50 to 99 19xx.
std::optional<QDate> readDate(QStringView text);
std::optional<QDate> readDate(QByteArrayView utf8);
inline bool readsAsDate(QStringView text)
{
    return readDate(text).has_value();
}

// Formats a number with a display pattern such as "#,##0.00", "0.00", "#,##0" or
// "0": the locale's thousands separator where the pattern groups, as many decimals
// as the pattern has, rounding half away from zero on the decimal value.
QString formatNumber(double value, QStringView pattern);
// The same, from the number's text, so that the decimal digits as written decide the
// rounding ("0.005" gives "0.01"). A text that does not read as a number comes back
// unchanged.
QString formatNumberText(QStringView text, QStringView pattern);

// Formats a date with a pattern of d, dd, m, mm, mmm, mmmm, yy and yyyy parts and
// literal separators ("dd/mm/yy", "dd/mm/yyyy", "d-mmm-yyyy").
QString formatDate(const QDate &date, QStringView pattern);

// The shortest decimal text of a number: no thousands separators and no trailing
// zeros ("100.5", "-3", "0.25").
QString shortestNumber(double value);

// What a grid cell shows for its stored text in a column of the given data type code
// (DataType in columntype.h: numeric and currency columns format numbers, date columns
// dates, other columns show the text as stored) and display format. Texts that do not
// read as numbers or dates are shown as stored.
QString displayText(QStringView stored, int dataType, QStringView format);

} // namespace tabulo::text
