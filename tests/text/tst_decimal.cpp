// Exact amounts: the reading agrees with readNumber text for text, sums never drift,
// and the formatting writes what was added up.
#include "text/decimal.h"
#include "text/values.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>

using namespace tabulo;
using text::Amount;
using text::AmountRead;

// Lets the verdict be a column type of the test tables, whose cells are stored by meta-type; the
// macro has to stand outside every namespace.
Q_DECLARE_METATYPE(text::AmountRead)

namespace {

// The decimal separator comes first and the group separator second, the order that setSeparators
// takes.
text::NumberSeparators englishSeparators()
{
    return {QLatin1Char('.'), QLatin1Char(',')};
}

// Reads under the separators in force at the call. A text that isn't read as a number gives -999,
// so a mistyped literal shows up as a wrong total instead of passing as zero.
Amount amountOf(const char *text)
{
    Amount amount;
    const AmountRead read = text::readAmount(QByteArrayView(text), &amount);
    return read == AmountRead::Number ? amount : Amount{-999, 0};
}

} // namespace

class TestDecimal final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test and each row of its table. The separators are shared state that
    // readAmount_otherSeparators and formatAmount change, so without this reset the tests after
    // them would read English texts wrongly.
    void init() { text::setSeparators(englishSeparators()); }

    void readAmount_data();
    void readAmount();
    void readAmount_otherSeparators_data();
    void readAmount_otherSeparators();
    void readAmount_agreesWithReadNumber();
    void sum_isTheExactSumOfTheTexts();
    void sum_overflowStays();
    void compare_data();
    void compare();
    void formatAmount_data();
    void formatAmount();
};

// An amount is its units divided by ten to the power of its scale: "1,234.50" is 123450 units at
// scale 2. For verdicts other than Number the units and scale columns are fillers that
// readAmount() does not compare.
void TestDecimal::readAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<AmountRead>("read");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("scale");

    QTest::newRow("grouped with cents") << "1,234.50" << AmountRead::Number << 123450LL << 2;
    QTest::newRow("negative") << "-12.5" << AmountRead::Number << -125LL << 1;
    QTest::newRow("plus and spaces") << "  +7 " << AmountRead::Number << 7LL << 0;
    QTest::newRow("fraction only") << ".25" << AmountRead::Number << 25LL << 2;
    QTest::newRow("millions") << "-1,234,567.891" << AmountRead::Number << -1234567891LL << 3;
    // Trailing zeros count towards the scale, so 3.00 is 300 at scale 2 and not 3 at scale 0.
    // Equal values may therefore differ in both fields and must be compared with compareAmounts.
    QTest::newRow("the scale as written") << "3.00" << AmountRead::Number << 300LL << 2;
    QTest::newRow("minus zero") << "-0.00" << AmountRead::Number << 0LL << 2;
    // Zeros past the eighteenth decimal are dropped instead of making the text too long. At scale
    // 18, 1.5 takes 1500000000000000000 units, which still fits a qint64 (up to about 9.22 x
    // 10^18).
    QTest::newRow("long fraction of zeros")
        << "1.50000000000000000000000" << AmountRead::Number << 1500000000000000000LL << 18;
    QTest::newRow("eighteen digits")
        << "999999999999999999" << AmountRead::Number << 999999999999999999LL << 0;
    QTest::newRow("too many digits")
        << "123456789012345678901234567890" << AmountRead::TooLong << 0LL << 0;
    // Unlike the surplus zeros above, the last digit here cannot be dropped without changing the
    // value, so the text is refused rather than rounded to zero.
    QTest::newRow("too fine") << "0.0000000000000000001" << AmountRead::TooLong << 0LL << 0;
    QTest::newRow("empty") << "" << AmountRead::Blank << 0LL << 0;
    // Blank is kept for the empty text; spaces alone are a failed number.
    QTest::newRow("spaces only") << "   " << AmountRead::NotANumber << 0LL << 0;
    QTest::newRow("percent") << "12.5%" << AmountRead::Percent << 0LL << 0;
    // The closing percent sign decides the verdict even when what stands before it is no number.
    QTest::newRow("percent in a word") << "n/a %" << AmountRead::Percent << 0LL << 0;
    QTest::newRow("word") << "n/a" << AmountRead::NotANumber << 0LL << 0;
    QTest::newRow("trailing letter") << "12x" << AmountRead::NotANumber << 0LL << 0;
    QTest::newRow("sign only") << "-" << AmountRead::NotANumber << 0LL << 0;
    QTest::newRow("two points") << "1.2.3" << AmountRead::NotANumber << 0LL << 0;
    QTest::newRow("point without digits") << "5." << AmountRead::NotANumber << 0LL << 0;
    QTest::newRow("bad grouping") << "12,34" << AmountRead::NotANumber << 0LL << 0;
    QTest::newRow("braces") << "(12.00)" << AmountRead::NotANumber << 0LL << 0;
}

void TestDecimal::readAmount()
{
    QFETCH(QString, text);
    QFETCH(AmountRead, read);
    QFETCH(qint64, units);
    QFETCH(int, scale);
    // Values that no row expects from a successful read, so that an amount left untouched can be
    // told from one that was written.
    Amount amount{-1, -1};
    QCOMPARE(text::readAmount(QStringView(text), &amount), read);
    if (read == AmountRead::Number) {
        QCOMPARE(amount.units, units);
        QCOMPARE(amount.scale, scale);
    } else {
        QCOMPARE(amount.units, -1); // left as it was
    }
}

void TestDecimal::readAmount_otherSeparators_data()
{
    QTest::addColumn<QChar>("decimal");
    QTest::addColumn<QChar>("group");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units"); // -1: not a number

    QTest::newRow("german") << QChar(u',') << QChar(u'.') << "1.234,50" << 123450LL;
    // With the point as group separator, a single digit after it is not a full group of three; the
    // text is refused rather than read as 15.
    QTest::newRow("german point is a group") << QChar(u',') << QChar(u'.') << "1.5" << -1LL;
    QTest::newRow("french narrow space")
        << QChar(u',') << QChar(0x202F) << "1\u202F234,5" << 12345LL;
    // A plain space typed from the keyboard is taken for the narrow no-break space set as the
    // group separator.
    QTest::newRow("french typed space") << QChar(u',') << QChar(0x202F) << "1 234,5" << 12345LL;
    // A null character means that there is no group separator, so the comma is a foreign character
    // here.
    QTest::newRow("no group") << QChar(u'.') << QChar() << "1,234" << -1LL;
}

void TestDecimal::readAmount_otherSeparators()
{
    QFETCH(QChar, decimal);
    QFETCH(QChar, group);
    QFETCH(QString, text);
    QFETCH(qint64, units);
    // Replaces what init() set, and must come before the read; init() puts the English separators
    // back for the next row.
    text::setSeparators({decimal, group});
    Amount amount;
    const AmountRead read = text::readAmount(QStringView(text), &amount);
    QCOMPARE(read == AmountRead::Number ? amount.units : -1, units);
    // The same verdict as readNumber's.
    QCOMPARE(read == AmountRead::Number, text::readNumber(QStringView(text)).has_value());
}

// Texts made of the characters numbers are written with, at random: whatever
// readNumber reads as a number reads as the same amount, and nothing else does.
void TestDecimal::readAmount_agreesWithReadNumber()
{
    static const char kAlphabet[] = "0123456789,.-+ x";
    // The fixed seed gives the same texts on each run, so a failure can be repeated.
    QRandomGenerator random(20260630);
    int numbers = 0;
    for (int i = 0; i < 200000; ++i) {
        QByteArray text;
        // One to nine characters: too few digits for TooLong, a verdict that could part the two
        // readers over a text that is still a number.
        const int length = 1 + int(random.bounded(9));
        for (int k = 0; k < length; ++k)
            text += kAlphabet[random.bounded(int(sizeof kAlphabet) - 1)];
        const std::optional<double> number = text::readNumber(QByteArrayView(text));
        Amount amount;
        const AmountRead read = text::readAmount(QByteArrayView(text), &amount);
        QVERIFY2((read == AmountRead::Number) == number.has_value(), text.constData());
        if (!number)
            continue;
        ++numbers;
        // The division is done in doubles and may round, so the check allows 1e-9 up to a value of
        // 1 and the same share of larger values.
        const double exact = double(amount.units) / std::pow(10.0, amount.scale);
        QVERIFY2(qAbs(exact - *number) <= 1e-9 * qMax(1.0, qAbs(*number)), text.constData());
    }
    QVERIFY(numbers > 1000); // the alphabet makes enough numbers to mean something
}

// A ledger's amounts added one by one come to exactly the sum of their texts.
void TestDecimal::sum_isTheExactSumOfTheTexts()
{
    text::AmountSum exact;
    // Indices 0 to 8512 give 4256 odd ones and 4257 even ones. Neither text has an exact double,
    // so a sum kept in doubles could drift.
    for (int i = 0; i < 8513; ++i) {
        const QByteArray text = i % 2 ? "1,562.91" : "0.10";
        exact.add(amountOf(text.constData()));
    }
    QVERIFY(!exact.overflowed());
    // 4256 x 1,562.91 + 4257 x 0.10
    QCOMPARE(exact.value().units, 4256LL * 156291 + 4257LL * 10);
    QCOMPARE(text::formatAmount(exact.value()), QStringLiteral("6,652,170.66"));

    // Scales mix: the sum takes the finest.
    text::AmountSum mixed;
    // At scale 3 these are 1500 + 125 - 2000 = -375 units, which is -0.375.
    mixed.add(amountOf("1.5"));
    mixed.add(amountOf("0.125"));
    mixed.add(amountOf("-2"));
    QCOMPARE(text::formatAmount(mixed.value()), QStringLiteral("-0.375"));
    // Sums of parts add up to the sum of the whole.
    text::AmountSum whole, left, right;
    // Both sums reach 30.00 here; the 0.004 then goes straight into one and by way of another sum
    // into the other, and both end at 30.004.
    for (const char *text : {"10.01", "20.02", "-0.03"}) {
        whole.add(amountOf(text));
        left.add(amountOf(text));
    }
    right.add(amountOf("0.004"));
    whole.add(amountOf("0.004"));
    left.add(right);
    QCOMPARE(text::compareAmounts(left.value(), whole.value()), 0);
}

void TestDecimal::sum_overflowStays()
{
    text::AmountSum sum;
    // Ten of these come to 9999999999999999990, more than a qint64 holds.
    for (int i = 0; i < 10; ++i)
        sum.add(amountOf("999999999999999999"));
    QVERIFY(sum.overflowed());
    // This would bring the total back into range, but a sum that has overflowed once stays marked.
    sum.add(amountOf("-999999999999999999"));
    QVERIFY(sum.overflowed());
    // A fine scale that a large amount cannot be brought to does not fit either.
    QVERIFY(!text::addAmounts(amountOf("99999999999999999"), amountOf("0.01")).has_value());
}

void TestDecimal::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    QTest::newRow("same value, other scale") << "1.50"
                                             << "1.5" << 0;
    QTest::newRow("a cent apart") << "1,012.49"
                                  << "1,012.50" << -1;
    QTest::newRow("negatives") << "-0.01"
                               << "-0.02" << 1;
    // Bringing the large value to scale 3 would overflow, yet the order must still come out right.
    QTest::newRow("beyond a common scale") << "99999999999999999"
                                           << "0.001" << 1;
    QTest::newRow("beyond, negative") << "-99999999999999999"
                                      << "0.001" << -1;
}

void TestDecimal::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    Amount x, y;
    QCOMPARE(text::readAmount(QStringView(a), &x), AmountRead::Number);
    QCOMPARE(text::readAmount(QStringView(b), &y), AmountRead::Number);
    QCOMPARE(text::compareAmounts(x, y), order);
    // Swapping the arguments must turn the sign round, which also checks each row from its other
    // side.
    QCOMPARE(text::compareAmounts(y, x), -order);
}

void TestDecimal::formatAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minDecimals");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("cents") << "1234.5" << 2 << "1,234.50";
    // The whole part is 0 and carries no sign, so the minus has to come from the amount itself.
    QTest::newRow("a cent below zero") << "-0.01" << 2 << "-0.01";
    QTest::newRow("minus zero") << "-0.00" << 2 << "0.00";
    // The minimum pads short fractions, as in 1234.5 to 1,234.50, but never cuts longer ones.
    QTest::newRow("own decimals kept") << "0.125" << 2 << "0.125";
    QTest::newRow("whole") << "1000000" << 0 << "1,000,000";
    QTest::newRow("largest") << "-999999999999999999" << 0 << "-999,999,999,999,999,999";
}

void TestDecimal::formatAmount()
{
    QFETCH(QString, text);
    QFETCH(int, minDecimals);
    QFETCH(QString, formatted);
    Amount amount;
    QCOMPARE(text::readAmount(QStringView(text), &amount), AmountRead::Number);
    QCOMPARE(text::formatAmount(amount, minDecimals), formatted);
    // German separators write the same amount their way.
    text::setSeparators({QLatin1Char(','), QLatin1Char('.')});
    QString german = formatted;
    // The swap goes through a third character, since replacing commas by points directly would mix
    // them with the points already there: 1,234.50 becomes 1#234.50, then 1#234,50, then 1.234,50.
    german.replace(QLatin1Char(','), QLatin1Char('#'))
        .replace(QLatin1Char('.'), QLatin1Char(','))
        .replace(QLatin1Char('#'), QLatin1Char('.'));
    QCOMPARE(text::formatAmount(amount, minDecimals), german);
}

QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"
