/*
 * Checks how the text functions read numbers and dates and write them back as text. Most tests are
 * Qt Test pairs: a function ending in _data fills a table, and the function of the same name runs
 * once for each row. The decimal and group separators are shared state set through
 * text::setSeparators, so init() restores the English pair first and a test for another locale
 * sets its own before it reads or formats. The tests named after the readers pass the same text as
 * a QStringView and as UTF-8 bytes and expect one answer from both.
 */
#include "text/values.h"

#include <QTest>

using namespace tabulo;
using text::NumberSeparators;

namespace {

// The decimal separator comes first and the group separator second. Swapping them would turn
// "1,234.50" into a rejected text.
NumberSeparators englishSeparators()
{
    return {QLatin1Char('.'), QLatin1Char(',')};
}
NumberSeparators germanSeparators()
{
    return {QLatin1Char(','), QLatin1Char('.')};
}
NumberSeparators frenchSeparators()
{
    // The group separator is U+202F, the narrow no-break space. It takes three bytes in UTF-8, so
    // the byte version of a reader has to match a sequence here, not a single character.
    return {QLatin1Char(','), QChar(0x202F)};
}

} // namespace

// Qt Test finds the tests through the private slots: init() and names ending in _data are helpers,
// the other slots run as tests. A new table is picked up only if its slot is named exactly like
// its test plus _data.
class TestValues final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and again before each row of a table, so separators set by
    // one test do not leak into the next.
    void init() { text::setSeparators(englishSeparators()); }

    void readNumber_data();
    void readNumber();
    void readNumber_otherLocales_data();
    void readNumber_otherLocales();
    void leadingNumber_data();
    void leadingNumber();
    void readDate_data();
    void readDate();
    void readDate_everyDayOfTwoCenturies();
    void formatNumberText_data();
    void formatNumberText();
    void formatNumber_data();
    void formatNumber();
    void formatNumber_decimalCommaLocale();
    void formatDate_data();
    void formatDate();
    void shortestNumber_roundTrips_data();
    void shortestNumber_roundTrips();
    void displayText_data();
    void displayText();
};

// A text counts as a number only if all of it fits, apart from spaces around it. The 0.0 in the
// rejected rows is not compared, because readNumber() looks at the value only when isNumber is
// true.
void TestValues::readNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");

    QTest::newRow("grouped with decimals") << "1,234.50" << true << 1234.5;
    QTest::newRow("negative") << "-12.5" << true << -12.5;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("spaces around") << "  42  " << true << 42.0;
    QTest::newRow("fraction only") << ".25" << true << 0.25;
    QTest::newRow("millions") << "-1,234,567.891" << true << -1234567.891;
    QTest::newRow("zero") << "0" << true << 0.0;
    // Thirty digits are far more than a 64-bit integer or a double can hold exactly. The reader
    // must still accept them and return the close double instead of overflowing.
    QTest::newRow("long digits") << "123456789012345678901234567890" << true
                                 << 1.2345678901234568e29;
    QTest::newRow("trailing letter") << "12x" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("spaces only") << "   " << false << 0.0;
    QTest::newRow("sign only") << "-" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    // The two sides of the point are not treated alike: ".25" is a number, but "5." is not.
    QTest::newRow("point without digits") << "5." << false << 0.0;
    QTest::newRow("space inside") << "1 234" << false << 0.0;
    // A group separator must be followed by exactly three digits. Here only two follow, so the
    // text is refused and not read as 1234.
    QTest::newRow("bad grouping") << "12,34" << false << 0.0;
    QTest::newRow("group after point") << "1.234,5" << false << 0.0;
    QTest::newRow("leading separator") << ",123" << false << 0.0;
    QTest::newRow("exponent") << "1e5" << false << 0.0;
    QTest::newRow("sign after spaces inside") << "- 5" << false << 0.0;
    QTest::newRow("date") << "12/03/2026" << false << 0.0;
}

void TestValues::readNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const auto fromText = text::readNumber(QStringView(text));
    const QByteArray utf8 = text.toUtf8();
    const auto fromUtf8 = text::readNumber(QByteArrayView(utf8));
    // QCOMPARE leaves the function when it fails, so the values below are dereferenced only once
    // both results are known to be present.
    QCOMPARE(fromText.has_value(), isNumber);
    QCOMPARE(fromUtf8.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(*fromText, value);
        QCOMPARE(*fromUtf8, value);
    }
}

void TestValues::readNumber_otherLocales_data()
{
    QTest::addColumn<int>("locale"); // 0 German, 1 French
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");

    QTest::newRow("de grouped") << 0 << "1.234,50" << true << 1234.5;
    QTest::newRow("de negative") << 0 << "-0,75" << true << -0.75;
    // With German separators the point marks a group and needs three digits after it. "1.5" has
    // one, so it must give neither 1.5 nor 15.
    QTest::newRow("de point is a group, not a decimal") << 0 << "1.5" << false << 0.0;
    QTest::newRow("de english text") << 0 << "1,234.50" << false << 0.0;
    QTest::newRow("fr narrow no-break space")
        << 1 << QString::fromUtf8("1\u202F234,5") << true << 1234.5;
    // A plain space from the keyboard is accepted in place of U+202F. The next row shows that this
    // does not extend to U+00A0, the ordinary no-break space.
    QTest::newRow("fr typed plain space") << 1 << "12 345 678,9" << true << 12345678.9;
    QTest::newRow("fr other space char") << 1 << QString::fromUtf8("1\u00A0234") << false << 0.0;
}

void TestValues::readNumber_otherLocales()
{
    QFETCH(int, locale);
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    // Must come before the reads, since init() has just put the English pair in force.
    text::setSeparators(locale == 0 ? germanSeparators() : frenchSeparators());
    const QByteArray utf8 = text.toUtf8();
    const auto fromUtf8 = text::readNumber(QByteArrayView(utf8));
    const auto fromText = text::readNumber(QStringView(text));
    QCOMPARE(fromUtf8.has_value(), isNumber);
    QCOMPARE(fromText.has_value(), isNumber);
    if (isNumber) {
        QCOMPARE(*fromUtf8, value);
        QCOMPARE(*fromText, value);
    }
}

// Unlike readNumber(), leadingNumber() takes the number at the start of the text and ignores the
// rest. It returns a plain double, so a text without a leading number gives 0, the same as a
// written zero.
void TestValues::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("whole number") << "12" << 12.0;
    QTest::newRow("number then text") << "  -3.5abc" << -3.5;
    QTest::newRow("text") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    // Group separators are not understood here: reading stops at the comma and gives 1, where
    // readNumber() gives 1234 for the same text.
    QTest::newRow("stops at group separator") << "1,234" << 1.0;
    QTest::newRow("stops at second point") << "1.2.3" << 1.2;
    QTest::newRow("sign alone") << "-x" << 0.0;
}

void TestValues::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(text::leadingNumber(QStringView(text)), value);
    const QByteArray utf8 = text.toUtf8();
    QCOMPARE(text::leadingNumber(QByteArrayView(utf8)), value);
}

// Numeric dates are read day first, except for the ISO form with the year in front. The whole text
// must be a date, so a time after it or a missing year makes it invalid.
void TestValues::readDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: not a date

    QTest::newRow("dd/mm/yyyy") << "05/03/2026" << QDate(2026, 3, 5);
    QTest::newRow("d/m/yy") << "5/3/26" << QDate(2026, 3, 5);
    // This row and the next fix where the century changes for two-digit years: 49 becomes 2049 and
    // 50 becomes 1950.
    QTest::newRow("yy 49 is 2049") << "1/1/49" << QDate(2049, 1, 1);
    QTest::newRow("yy 50 is 1950") << "1/1/50" << QDate(1950, 1, 1);
    QTest::newRow("dashes") << "31-12-2025" << QDate(2025, 12, 31);
    QTest::newRow("dots") << "1.2.2026" << QDate(2026, 2, 1);
    QTest::newRow("d-mmm-yyyy") << "7-Mar-2026" << QDate(2026, 3, 7);
    QTest::newRow("d mmm yyyy lower case") << "7 mar 2026" << QDate(2026, 3, 7);
    QTest::newRow("full month name") << "29 February 2028" << QDate(2028, 2, 29);
    QTest::newRow("upper case name") << "1-JAN-2026" << QDate(2026, 1, 1);
    QTest::newRow("abbreviation with a point") << "3 Sept. 2026" << QDate(2026, 9, 3);
    QTest::newRow("iso") << "2026-03-05" << QDate(2026, 3, 5);
    QTest::newRow("spaces around") << "  05/03/2026 " << QDate(2026, 3, 5);
    // A day that the month does not have is refused; it must not roll over into 3 March.
    QTest::newRow("31 February") << "31/02/2026" << QDate();
    QTest::newRow("29 February, not a leap year") << "29/02/2026" << QDate();
    QTest::newRow("month 13") << "01/13/2026" << QDate();
    QTest::newRow("day and month only") << "05/03" << QDate();
    QTest::newRow("time alone") << "12:30" << QDate();
    QTest::newRow("mixed separators") << "05/03-2026" << QDate();
    QTest::newRow("three-digit year") << "05/03/202" << QDate();
    QTest::newRow("unknown month") << "5-Foo-2026" << QDate();
    // A month name needs at least three letters. "Ma" could be March or May.
    QTest::newRow("two letters of a month") << "5-Ma-2026" << QDate();
    QTest::newRow("number") << "12345" << QDate();
    QTest::newRow("date and time") << "05/03/2026 10:00" << QDate();
    QTest::newRow("empty") << "" << QDate();
}

void TestValues::readDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto fromText = text::readDate(QStringView(text));
    const QByteArray utf8 = text.toUtf8();
    const auto fromUtf8 = text::readDate(QByteArrayView(utf8));
    // An empty result is turned into the invalid QDate(), which equals the invalid date in the
    // table, so one comparison serves valid and refused texts.
    QCOMPARE(fromText.value_or(QDate()), date);
    QCOMPARE(fromUtf8.value_or(QDate()), date);
}

// Writes and reads back each day from 1 January 1900 to 31 December 2099, which is 73,049 dates.
// The four-digit year keeps the two-digit century rule out of it.
void TestValues::readDate_everyDayOfTwoCenturies()
{
    for (QDate d(1900, 1, 1); d.year() < 2100; d = d.addDays(1)) {
        const QByteArray text = text::formatDate(d, u"d/m/yyyy").toLatin1();
        const auto read = text::readDate(QByteArrayView(text));
        // The optional is tested before it is dereferenced, and the date's text is the failure
        // message, so a failing day can be told from the log.
        QVERIFY2(read && *read == d, text.constData());
    }
    // Years divisible by 100 are leap years only if 400 divides them too: 1900 is not one, 2000
    // is.
    QVERIFY(!text::readDate(u"29/02/1900")); // not a leap year
    QCOMPARE(text::readDate(u"29/02/2000").value_or(QDate()), QDate(2000, 2, 29));
}

// Rounding works on the decimal digits as written, with halves going away from zero. Text that is
// no number, or an empty pattern, leaves the input as it is.
void TestValues::formatNumberText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half up from the written digits") << "0.005"
                                                     << "#,##0.00"
                                                     << "0.01";
    QTest::newRow("negative grouped") << "-1234.5"
                                      << "#,##0.00"
                                      << "-1,234.50";
    QTest::newRow("half away from zero, negative") << "-2.345"
                                                   << "0.00"
                                                   << "-2.35";
    QTest::newRow("below half") << "2.3449999"
                                << "0.00"
                                << "2.34";
    // Rounding has to come before grouping: 999.995 carries through to 1000.00, and only then is
    // it known that a group separator is needed.
    QTest::newRow("carry into a new digit") << "999.995"
                                            << "#,##0.00"
                                            << "1,000.00";
    QTest::newRow("no decimals") << "1234567.5"
                                 << "#,##0"
                                 << "1,234,568";
    QTest::newRow("plain zero pattern") << "12.49"
                                        << "0"
                                        << "12";
    QTest::newRow("grouped input") << "1,234.5"
                                   << "0.00"
                                   << "1234.50";
    QTest::newRow("fraction only") << ".5"
                                   << "0.00"
                                   << "0.50";
    // The sign depends on the rounded result. Taking it from the input would show "-0.00".
    QTest::newRow("rounds to zero has no sign") << "-0.001"
                                                << "0.00"
                                                << "0.00";
    QTest::newRow("optional decimals") << "3.10"
                                       << "0.##"
                                       << "3.1";
    // The section after the semicolon is used for negative numbers and brings its own marks, so
    // the parentheses replace the minus sign.
    QTest::newRow("negative section") << "-1234.5"
                                      << "#,##0.00;(#,##0.00)"
                                      << "(1,234.50)";
    QTest::newRow("percent") << "0.125"
                             << "0.0%"
                             << "12.5%";
    QTest::newRow("not a number unchanged") << "n/a"
                                            << "#,##0.00"
                                            << "n/a";
    QTest::newRow("empty pattern unchanged") << "1234.5"
                                             << ""
                                             << "1234.5";
    // Doubles near 1.2e19 lie 2048 apart, so a detour through double would change the last digits.
    // The exact result shows that the text's own digits are rounded, .125 to .13.
    QTest::newRow("long number") << "12345678901234567890.125"
                                 << "#,##0.00"
                                 << "12,345,678,901,234,567,890.13";
}

void TestValues::formatNumberText()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(text::formatNumberText(text, pattern), expected);
}

void TestValues::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // 1.005 is 1.00499999999999989... in binary; its shortest text decides.
    QTest::newRow("1.005") << 1.005 << "0.00"
                           << "1.01";
    QTest::newRow("0.005") << 0.005 << "#,##0.00"
                           << "0.01";
    QTest::newRow("-1234.5") << -1234.5 << "#,##0.00"
                             << "-1,234.50";
    // In binary this is slightly below 2.675, so rounding the stored value would give 2.67.
    // Rounding the shortest text gives 2.68.
    QTest::newRow("2.675") << 2.675 << "0.00"
                           << "2.68";
    QTest::newRow("big") << 1234567890.0 << "#,##0"
                         << "1,234,567,890";
    QTest::newRow("zero") << 0.0 << "#,##0.00"
                          << "0.00";
    QTest::newRow("negative zero") << -0.0 << "0.00"
                                   << "0.00";
    QTest::newRow("tiny") << 1e-9 << "0.00"
                          << "0.00";
    // The value is beyond 64-bit integers, and all its zeros must be written out and grouped, with
    // no exponent left in the text.
    QTest::newRow("huge") << 1e21 << "#,##0"
                          << "1,000,000,000,000,000,000,000";
}

void TestValues::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(text::formatNumber(value, pattern), expected);
}

// Patterns keep the comma for groups and the point for decimals in each locale. Only the text read
// and the text produced follow the separators in force.
void TestValues::formatNumber_decimalCommaLocale()
{
    text::setSeparators(germanSeparators());
    QCOMPARE(text::formatNumber(-1234.5, u"#,##0.00"), QStringLiteral("-1.234,50"));
    // The input is read with German separators as 1234.565, and the half rounds up to 1.234,57.
    QCOMPARE(text::formatNumberText(u"1.234,565", u"#,##0.00"), QStringLiteral("1.234,57"));
    QCOMPARE(text::shortestNumber(100.5), QStringLiteral("100,5"));
    text::setSeparators(frenchSeparators());
    QCOMPARE(text::formatNumber(1234567.0, u"#,##0"), QString::fromUtf8("1\u202F234\u202F567"));
}

void TestValues::formatDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("dd/mm/yy") << QDate(2026, 3, 5) << "dd/mm/yy"
                              << "05/03/26";
    QTest::newRow("dd/mm/yyyy") << QDate(2026, 3, 5) << "dd/mm/yyyy"
                                << "05/03/2026";
    QTest::newRow("d-mmm-yyyy") << QDate(2026, 3, 5) << "d-mmm-yyyy"
                                << "5-Mar-2026";
    QTest::newRow("mmmm") << QDate(2026, 12, 25) << "d mmmm yyyy"
                          << "25 December 2026";
    // Upper-case letters mean the same as lower-case ones, so MM is still the month: 9 January
    // gives 09.01.
    QTest::newRow("upper-case parts") << QDate(2001, 1, 9) << "DD.MM.YYYY"
                                      << "09.01.2001";
    QTest::newRow("day name") << QDate(2026, 3, 5) << "ddd d/m"
                              << "Thu 5/3";
}

void TestValues::formatDate()
{
    QFETCH(QDate, date);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(text::formatDate(date, pattern), expected);
}

// The text must be as short as possible and still read back as the same double. It also has to
// stay in a form readNumber() accepts, which rules out an exponent for 1e20.
void TestValues::shortestNumber_roundTrips_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("100.5") << 100.5 << "100.5";
    QTest::newRow("-3") << -3.0 << "-3";
    QTest::newRow("0.25") << 0.25 << "0.25";
    // The sum is not the double nearest to 0.3, so "0.3" would read back as a different value. All
    // 17 digits are needed.
    QTest::newRow("sum of tenths") << 0.1 + 0.2 << "0.30000000000000004";
    // The sign is dropped in the text, yet the way back still matches because 0.0 and -0.0 compare
    // equal.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("large") << 1e20 << "100000000000000000000";
}

void TestValues::shortestNumber_roundTrips()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    const QString text = text::shortestNumber(value);
    QCOMPARE(text, expected);
    // No row holds -999, so a text that cannot be read fails the comparison.
    QCOMPARE(text::readNumber(QStringView(text)).value_or(-999), value);
}

// The data type decides how the format is used: in these rows 3 formats as a number, 7 as a date,
// and 8 leaves the stored text alone. Whatever cannot be read as its type is shown as stored.
void TestValues::displayText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("dataType");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");

    QTest::newRow("numeric") << "-1234.5" << 3 << "#,##0.00"
                             << "-1,234.50";
    QTest::newRow("numeric, text shown as stored") << "n/a" << 3 << "#,##0.00"
                                                   << "n/a";
    QTest::newRow("numeric, empty format") << "1234.5" << 3 << ""
                                           << "1234.5";
    QTest::newRow("date reformatted") << "5/3/26" << 7 << "dd/mm/yyyy"
                                      << "05/03/2026";
    QTest::newRow("date to short year") << "2026-03-05" << 7 << "dd/mm/yy"
                                        << "05/03/26";
    QTest::newRow("date, not a date") << "31/02/2026" << 7 << "dd/mm/yyyy"
                                      << "31/02/2026";
    // The stored text is a readable date, but the pattern is one for numbers, so the cell keeps
    // its stored text.
    QTest::newRow("date, number pattern") << "5/3/26" << 7 << "#,##0"
                                          << "5/3/26";
    QTest::newRow("text column never formatted") << "1234.5" << 8 << "#,##0.00"
                                                 << "1234.5";
    QTest::newRow("empty cell") << "" << 3 << "#,##0.00"
                                << "";
}

void TestValues::displayText()
{
    QFETCH(QString, stored);
    QFETCH(int, dataType);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(text::displayText(stored, dataType, format), expected);
}

// Creates only a QCoreApplication, so the tests need no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestValues)
#include "tst_values.moc"
