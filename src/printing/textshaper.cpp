/*
 * Turns texts into positioned glyphs and paints them gathered by font. TextShaper puts a text
 * together from tables of glyphs, advances and kerning when its characters and neighbouring pairs
 * have proved simple; other texts go through QTextLayout and are kept in a store. The tables fill
 * on demand, and sample texts checked at construction can switch the quick way off. GlyphBatch
 * collects shaped texts at their origins until paint draws one glyph run per font.
 */
#include "printing/textshaper.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <cmath>
#include <utility>

namespace tabulo::printing {

namespace {

// The characters of figures, references and codes that may be put together glyph by
// glyph where the font lets them.
constexpr char kCandidates[] =
    "0123456789.,-+()%/: ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Texts seen once (references, amounts) would fill the store: when it is full it
// becomes the older store, and a text found only there comes back into the new one.
constexpr qsizetype kShapedAtMost = 20000;
// The pen positions of the shaper are exact to 1/64 of a device pixel.
constexpr double kSamePosition = 1.0 / 32;

} // namespace

// Later calls to shape still measure on the device, so it must outlive the shaper.
TextShaper::TextShaper(const QFont &font, const QPaintDevice *device)
    : m_font(font, device), m_device(const_cast<QPaintDevice *>(device))
{
    learnSimpleCharacters();
}

// No line width is set, so endLayout lays the text out on a line without a limit; the line is read
// only after that.
ShapedText TextShaper::shapeByLayout(const QString &text) const
{
    QTextLayout layout(text, m_font, m_device);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    ShapedText shaped;
    if (line.isValid()) {
        shaped.runs = line.glyphRuns();
        shaped.width = line.horizontalAdvance();
        shaped.ascent = line.ascent();
    }
    return shaped;
}

void TextShaper::learnSimpleCharacters()
{
    m_raw = QRawFont::fromFont(m_font);
    if (!m_raw.isValid())
        return;
    m_ascent = QFontMetricsF(m_font, m_device).ascent();
    // Unknown means not measured yet: simpleCharacter and simplePair do that at first use.
    for (const char *c = kCandidates; *c; ++c)
        m_character[static_cast<unsigned char>(*c)] = Unknown;
    for (std::array<std::uint8_t, 128> &pairs : m_pair)
        pairs.fill(Unknown);
    // Texts of many characters put together must come out as the shaper shapes them;
    // where one does not, nothing is put together.
    for (const char *sample : {"12,345.67 ", "(1,234.50)", "-10,011.00", "INV0001417", "41,-7.)",
                               "Pig feed 12", "Contract hire 96", "Office 7/8: Wavy"}) {
        const QString text = QString::fromLatin1(sample);
        // A sample that is not simple would go through the layout anyway, so it proves nothing
        // here. The call also fills the tables that putTogether reads.
        if (!isSimple(text))
            continue;
        const ShapedText byLayout = shapeByLayout(text);
        ShapedText together;
        putTogether(text, together);
        bool same = byLayout.runs.size() == 1 &&
                    byLayout.runs[0].glyphIndexes() == together.glyphs &&
                    std::abs(byLayout.width - together.width) < kSamePosition;
        // Equal glyph lists mean one glyph per character, which keeps index k in range for both
        // position lists.
        for (qsizetype k = 0; same && k < text.size(); ++k)
            same = std::abs(byLayout.runs[0].positions()[k].x() - together.positions[k].x()) <
                   kSamePosition;
        if (!same) {
            // With no simple character left, isSimple refuses every text and shape always uses the
            // layout.
            m_character.fill(NotSimple);
            return;
        }
    }
}

bool TextShaper::simpleCharacter(char16_t c)
{
    // The limit guards the tables of 128 entries: a broken bar, U+00A6 or 166, goes to the layout.
    if (c >= 128 || m_character[c] == NotSimple)
        return false;
    if (m_character[c] == Simple)
        return true;
    const ShapedText alone = shapeByLayout(QString(QChar(c)));
    // A character taken from a substitute font has another raw font, and its glyph index would
    // mean nothing in m_raw.
    const bool simple = alone.runs.size() == 1 && alone.runs[0].glyphIndexes().size() == 1 &&
                        alone.runs[0].rawFont() == m_raw &&
                        std::abs(alone.ascent - m_ascent) < kSamePosition;
    if (simple) {
        m_glyph[c] = alone.runs[0].glyphIndexes()[0];
        m_advance[c] = alone.width;
    }
    m_character[c] = simple ? Simple : NotSimple;
    return simple;
}

// A pair as the shaper puts it must be the glyphs of each alone, the second moved by
// the pair's kerning; a pair that the shaper changes otherwise leaves both out.
bool TextShaper::simplePair(char16_t a, char16_t b)
{
    // Both characters must have passed simpleCharacter, since their glyphs and advances are read
    // below.
    std::uint8_t &state = m_pair[a][b];
    if (state != Unknown)
        return state == Simple;
    const ShapedText pair = shapeByLayout(QString(QChar(a)) + QChar(b));
    bool simple = pair.runs.size() == 1 && pair.runs[0].glyphIndexes().size() == 2 &&
                  pair.runs[0].glyphIndexes()[0] == m_glyph[a] &&
                  pair.runs[0].glyphIndexes()[1] == m_glyph[b];
    if (simple) {
        const QList<QPointF> at = pair.runs[0].positions();
        // With advances of 10 each and the second glyph at 9.5, the kerning is -0.5; a pair width
        // of 19.5 then leaves no remainder in the check below.
        const double kern = at[1].x() - at[0].x() - m_advance[a];
        simple = std::abs(at[0].x()) < kSamePosition &&
                 std::abs(pair.width - m_advance[a] - kern - m_advance[b]) < kSamePosition;
        m_kerning[a][b] = float(kern);
    }
    state = simple ? Simple : NotSimple;
    // If f and i merged into one glyph, both letters would be barred, and later texts with either
    // would go to the layout.
    if (!simple) {
        m_character[a] = NotSimple;
        m_character[b] = NotSimple;
    }
    return simple;
}

bool TextShaper::isSimple(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (!simpleCharacter(text[k].unicode()))
            return false;
    }
    // Runs after the character loop, which catches a pair still marked Simple although another
    // pair has since barred one of its characters.
    for (qsizetype k = 0; k + 1 < text.size(); ++k) {
        if (!simplePair(text[k].unicode(), text[k + 1].unicode()))
            return false;
    }
    return true;
}

// Needs a text that isSimple has accepted. The font pointer refers to m_raw, so the result must
// not outlive the shaper.
void TextShaper::putTogether(const QString &text, ShapedText &together) const
{
    together.runs.clear();
    together.font = &m_raw;
    together.glyphs.clear();
    together.positions.clear();
    double x = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t c = text[k].unicode();
        together.glyphs.append(m_glyph[c]);
        // The baseline lies one ascent below the top of the line, so a text's origin is its top
        // left corner.
        together.positions.append(QPointF(x, m_ascent));
        x += m_advance[c];
        if (k + 1 < text.size())
            x += m_kerning[c][text[k + 1].unicode()];
    }
    together.width = x;
    together.ascent = m_ascent;
}

// Use the returned reference before the next call, which may overwrite m_together or rearrange the
// store.
const ShapedText &TextShaper::shape(const QString &text)
{
    if (isSimple(text)) {
        putTogether(text, m_together);
        return m_together;
    }
    const auto found = m_shaped.constFind(text);
    if (found != m_shaped.constEnd())
        return *found;
    // Must precede the search of m_older, which it replaces. The previous older store is dropped,
    // so its texts are shaped again when needed.
    if (m_shaped.size() >= kShapedAtMost)
        m_older = std::exchange(m_shaped, {});
    const auto older = m_older.constFind(text);
    if (older != m_older.constEnd())
        return *m_shaped.insert(text, *older);
    return *m_shaped.insert(text, shapeByLayout(text));
}

GlyphBatch::Glyphs &GlyphBatch::glyphsOf(const QRawFont &font)
{
    for (Glyphs &glyphs : m_fonts) {
        if (glyphs.font == font)
            return glyphs;
    }
    return m_fonts.emplace_back(Glyphs{font, {}, {}});
}

// Copies the glyphs, so the shaped text may be overwritten afterwards. A glyph at (9.5, 12) with
// origin (100, 200) is stored at (109.5, 212).
void GlyphBatch::add(const ShapedText &shaped, QPointF origin)
{
    if (shaped.font) {
        Glyphs &to = glyphsOf(*shaped.font);
        to.indexes.append(shaped.glyphs);
        for (const QPointF &at : shaped.positions)
            to.positions.append(at + origin);
    }
    // putTogether leaves no runs, so a text added above adds nothing here.
    for (const QGlyphRun &run : shaped.runs) {
        Glyphs &to = glyphsOf(run.rawFont());
        to.indexes.append(run.glyphIndexes());
        for (const QPointF &at : run.positions())
            to.positions.append(at + origin);
    }
}

void GlyphBatch::paint(QPainter &painter)
{
    for (const Glyphs &glyphs : m_fonts) {
        QGlyphRun run;
        run.setRawFont(glyphs.font);
        run.setGlyphIndexes(glyphs.indexes);
        run.setPositions(glyphs.positions);
        // Drawn at the zero point because the positions already include the origins. The painter's
        // current pen colours the whole batch, so texts of another colour need a separate paint.
        painter.drawGlyphRun(QPointF(), run);
    }
    // Emptied so that the next batch does not draw these texts again.
    m_fonts.clear();
}

} // namespace tabulo::printing
