// Texts put together glyph by glyph come out as the shaper shapes them: the same glyphs
// at the same places and the same width, for figures, references, words whose letters
// the font joins, letters beyond ASCII and texts seen before.
#include "printing/textshaper.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QTextLayout>

using namespace tabulo::printing;

namespace {

// A page at the resolution of a printer, as the preview paints it.
QImage printerPage()
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.setDotsPerMeterX(int(1200 / 0.0254));
    image.setDotsPerMeterY(int(1200 / 0.0254));
    return image;
}

} // namespace

class TextShaperTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void shapesAsTheShaper_data();
    void shapesAsTheShaper();
};

void TextShaperTest::shapesAsTheShaper_data()
{
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("texts");
    const QStringList texts{"12,345.67 ",        "(1,234.50)",  "-0.00",  "INV0001417",
                            "AVAWAY To Ty 11.1", "Pig feed 12", "office", "fluffier",
                            "Café crème",        "01/02/2026",  "%:+ ",   "WAVE",
                            "12,345.67 "}; // the last seen before
    QTest::newRow("plain") << false << texts;
    QTest::newRow("bold") << true << texts;
}

void TextShaperTest::shapesAsTheShaper()
{
    QFETCH(bool, bold);
    QFETCH(QStringList, texts);
    QImage page = printerPage();
    QFont font;
    font.setPointSizeF(8);
    font.setBold(bold);
    TextShaper shaper(font, &page);
    const QFont onPage(font, &page);
    for (const QString &text : texts) {
        QTextLayout layout(text, onPage, &page);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> expected = line.glyphRuns();

        const ShapedText &shaped = shaper.shape(text);
        QVERIFY2(qAbs(shaped.width - line.horizontalAdvance()) < 0.05, qPrintable(text));
        QCOMPARE(shaped.ascent, line.ascent());
        QList<quint32> glyphs = shaped.glyphs, wanted;
        QList<QPointF> at = shaped.positions, wantedAt;
        for (const QGlyphRun &run : shaped.runs) {
            glyphs << run.glyphIndexes();
            at << run.positions();
        }
        for (const QGlyphRun &run : expected) {
            wanted << run.glyphIndexes();
            wantedAt << run.positions();
        }
        QCOMPARE(glyphs, wanted);
        QCOMPARE(at.size(), wantedAt.size());
        for (qsizetype k = 0; k < at.size(); ++k) {
            QVERIFY2(qAbs(at[k].x() - wantedAt[k].x()) < 0.05, qPrintable(text));
            QVERIFY2(qAbs(at[k].y() - wantedAt[k].y()) < 0.05, qPrintable(text));
        }
    }
}

QTEST_MAIN(TextShaperTest)
#include "tst_textshaper.moc"
