#include "grid/colournumbers.h"
#include "grid/gridmodel.h"

#include <QtTest>

using namespace tabulo;

// Colour numbers as the view paints them and the export writes them: red in the low
// byte, and a number with the top bit set standing for a system colour of the palette.
class TestColourNumbers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colourFromNumber_data();
    void colourFromNumber();
};

namespace {

// A palette in which each colour the system colours map to is told apart.
QPalette distinctPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Mid, QColor(1, 2, 3));
    palette.setColor(QPalette::Text, QColor(4, 5, 6));
    palette.setColor(QPalette::Base, QColor(7, 8, 9));
    palette.setColor(QPalette::Highlight, QColor(10, 11, 12));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(13, 14, 15));
    return palette;
}

constexpr int systemColour(int index)
{
    return int(0x80000000u | unsigned(index));
}

} // namespace

void TestColourNumbers::colourFromNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("white") << Colour::White << QColor(255, 255, 255);
    QTest::newRow("yellow") << Colour::Yellow << QColor(255, 255, 0);
    QTest::newRow("light red") << Colour::LightRed << QColor(255, 128, 128);
    QTest::newRow("green") << Colour::Green << QColor(0, 255, 0);
    QTest::newRow("light grey") << Colour::LightGrey << QColor(224, 224, 224);
    QTest::newRow("red") << Colour::Red << QColor(255, 0, 0);
    QTest::newRow("blue in the third byte") << 0xFF0000 << QColor(0, 0, 255);
    // System colours by their index in the low byte.
    QTest::newRow("inactive border") << Colour::InactiveBorder << QColor(1, 2, 3);
    QTest::newRow("window") << systemColour(5) << QColor(7, 8, 9);
    QTest::newRow("window text") << systemColour(8) << QColor(4, 5, 6);
    QTest::newRow("highlight") << systemColour(13) << QColor(10, 11, 12);
    QTest::newRow("grey text") << systemColour(17) << QColor(13, 14, 15);
    QTest::newRow("index without a colour") << systemColour(25) << QColor(1, 2, 3);
    QTest::newRow("index past the table") << systemColour(200) << QColor(1, 2, 3);
}

void TestColourNumbers::colourFromNumber()
{
    QFETCH(int, number);
    QFETCH(QColor, colour);
    QCOMPARE(tabulo::colourFromNumber(number, distinctPalette()), colour);
}

QTEST_GUILESS_MAIN(TestColourNumbers)
#include "tst_colournumbers.moc"
