#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

class QPaintDevice;
class QPainter;

// The texts of printed cells turned into glyphs once for the device a document is laid
// out on, so that a text that comes again on page after page (a date, a description, a
// code) is not shaped again, and a text of plain figures is put together from the
// glyphs of its characters and the kerning of its pairs without a run of the shaper.
namespace tabulo::printing {

// A text's glyphs, from the text's left end and the line's top, and its width with
// any spaces at its end: the shaper's runs, or glyphs of one font put together.
struct ShapedText
{
    QList<QGlyphRun> runs;
    const QRawFont *font = nullptr; // of the glyphs put together
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double width = 0;
    double ascent = 0;
};

class TextShaper final
{
public:
    TextShaper(const QFont &font, const QPaintDevice *device);

    // The text shaped; the result stays valid until the next call. The texts the shaper
    // shapes are kept; those put together are put together again when they come back.
    const ShapedText &shape(const QString &text);

private:
    ShapedText shapeByLayout(const QString &text) const;
    // Which characters may be put together glyph by glyph, learnt as they come: those
    // the shaper gives one glyph of the font for, in pairs of which it gives the glyphs
    // of each alone, the second at the first one's advance and the pair's kerning,
    // which is kept.
    void learnSimpleCharacters();
    bool simpleCharacter(char16_t c);
    bool simplePair(char16_t a, char16_t b);
    bool isSimple(const QString &text);
    // Into together, whose lists keep their room from one text to the next.
    void putTogether(const QString &text, ShapedText &together) const;

    enum : std::uint8_t { NotSimple, Unknown, Simple };

    QFont m_font;
    QPaintDevice *m_device;
    QHash<QString, ShapedText> m_shaped;
    QHash<QString, ShapedText> m_older;
    ShapedText m_together;
    QRawFont m_raw;
    std::array<std::uint8_t, 128> m_character{}; // NotSimple until a candidate
    std::array<std::array<std::uint8_t, 128>, 128> m_pair{};
    std::array<quint32, 128> m_glyph{};
    std::array<double, 128> m_advance{};
    std::array<std::array<float, 128>, 128> m_kerning{};
    double m_ascent = 0;
};

// The glyphs of the cells of a table, gathered so that each font's are painted at
// once: a PDF file then writes a few text objects for a page rather than one for every
// cell.
class GlyphBatch final
{
public:
    void add(const ShapedText &shaped, QPointF origin);
    void paint(QPainter &painter);

private:
    struct Glyphs
    {
        QRawFont font;
        QList<quint32> indexes;
        QList<QPointF> positions;
    };
    Glyphs &glyphsOf(const QRawFont &font);
    std::vector<Glyphs> m_fonts;
};

} // namespace tabulo::printing
