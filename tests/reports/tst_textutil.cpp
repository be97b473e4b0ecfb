// How the report and ledger files' whole numbers (levels, group numbers, widths) read.
#include "reports/textutil.h"

#include <QTest>

#include <optional>

using namespace tabulo;
using namespace tabulo::reports;

class TestTextUtil final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<int>("number");
        QTest::newRow("digits") << QStringLiteral("12") << true << 12;
        QTest::newRow("spaces around") << QStringLiteral("  12 ") << true << 12;
        QTest::newRow("signs") << QStringLiteral(" -3") << true << -3;
        QTest::newRow("plus") << QStringLiteral("+7 ") << true << 7;
        QTest::newRow("largest") << QStringLiteral("2147483647") << true << 2147483647;
        // Only spaces are trimmed: a tab, a line break or a no-break space is part of
        // the text, which then is no whole number.
        QTest::newRow("tab after") << QStringLiteral("12\t") << false << 0;
        QTest::newRow("tab before") << QStringLiteral("\t12") << false << 0;
        QTest::newRow("tab and spaces") << QStringLiteral(" \t 12 ") << false << 0;
        QTest::newRow("line feed") << QStringLiteral("12\n") << false << 0;
        QTest::newRow("no-break space") << QStringLiteral("12\u00a0") << false << 0;
        QTest::newRow("space inside") << QStringLiteral("1 2") << false << 0;
        QTest::newRow("space after sign") << QStringLiteral("- 3") << false << 0;
        QTest::newRow("empty") << QString() << false << 0;
        QTest::newRow("spaces only") << QStringLiteral("   ") << false << 0;
        QTest::newRow("sign only") << QStringLiteral(" - ") << false << 0;
        QTest::newRow("decimal") << QStringLiteral("1.5") << false << 0;
        QTest::newRow("letter") << QStringLiteral("2x") << false << 0;
        QTest::newRow("too large") << QStringLiteral("2147483648") << false << 0;
        QTest::newRow("arabic digit") << QStringLiteral("\u0663") << false << 0;
    }

    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(int, number);
        const std::optional<int> expected = isNumber ? std::optional<int>(number) : std::nullopt;
        // The cells' texts (levels, group numbers) and the width fields read alike.
        QCOMPARE(reports::wholeNumber(QStringView(text)), expected);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(reports::wholeNumber(QByteArrayView(utf8)), expected);
    }
};

QTEST_GUILESS_MAIN(TestTextUtil)
#include "tst_textutil.moc"
