#include "grid/colournumbers.h"
#include "gridview/gridview.h"
#include "text/values.h"

#include <QGlyphRun>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace tabulo {

namespace {

constexpr int kTextMargin = 2; // pixels between a cell's edge and its text

const QColor kCellBack(255, 255, 255);
const QColor kCellText(0, 0, 0);
const QColor kCellLine(192, 192, 192);

// The two overloads let layoutPrintable read a QString and raw UTF-8 with the same code.
unsigned codeOf(QChar ch)
{
    return ch.unicode();
}
unsigned codeOf(char ch)
{
    // Bytes of a multi-byte character come out as 128 or more, which layoutPrintable turns down.
    return static_cast<unsigned char>(ch);
}

// The part of a long text that can show in a cell of the given size, so that a text of
// millions of characters costs a paint no more than a screenful: no glyph is narrower
// than a pixel, so a line holds at most width + 2 characters, each at most four bytes.
// A wrapped text shows its first lines; a one-line text shows its start, or its end when
// it is aligned right, or its middle when centred. Cuts fall between UTF-8 characters.
QByteArrayView visiblePart(QByteArrayView utf8, int width, int lines, Qt::Alignment horizontal)
{
    const qsizetype budget = qsizetype(std::max(width, 0) + 2) * std::max(lines, 1) * 4;
    if (utf8.size() <= budget)
        return utf8;
    // UTF-8 continuation bytes have 10 as their top two bits. The size test allows asking about
    // the position just past the end.
    const auto continuation = [&](qsizetype i) {
        return i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80;
    };
    qsizetype begin = 0;
    if (lines == 1 && horizontal == Qt::AlignRight)
        begin = utf8.size() - budget;
    else if (lines == 1 && horizontal == Qt::AlignHCenter)
        begin = (utf8.size() - budget) / 2;
    // The start moves forward and the end moves back, so a character cut by either limit is
    // dropped whole and the part never grows beyond the budget.
    while (continuation(begin))
        ++begin;
    qsizetype end = std::min(utf8.size(), begin + budget);
    while (continuation(end))
        --end;
    return utf8.sliced(begin, end - begin);
}

} // namespace

QColor GridView::backColourOf(const CellLook &look, bool heading) const
{
    // Without a colour of its own a heading follows the palette, while a data cell is white under
    // any palette.
    if (look.backColour == Colour::None)
        return heading ? m_palette.color(QPalette::Button) : kCellBack;
    return colourFromNumber(look.backColour, m_palette);
}

QColor GridView::foreColourOf(const CellLook &look, bool heading) const
{
    if (look.foreColour == Colour::None)
        return heading ? m_palette.color(QPalette::ButtonText) : kCellText;
    return colourFromNumber(look.foreColour, m_palette);
}

// The result refers to the model's font or to the one shared m_cellFont, which a later call with
// another size or weight overwrites.
const QFont &GridView::fontFor(const CellLook &look)
{
    if (look.fontSize == 0.f && !look.bold)
        return m_model->font();
    // Only the latest size and weight are remembered; cells that alternate between two looks
    // rebuild the font each time.
    if (m_cellFontSize != look.fontSize || m_cellFontBold != look.bold) {
        m_cellFont = m_model->font();
        if (look.fontSize > 0.f)
            m_cellFont.setPointSizeF(look.fontSize);
        m_cellFont.setBold(look.bold);
        m_cellFontSize = look.fontSize;
        m_cellFontBold = look.bold;
    }
    return m_cellFont;
}

// Keeps one entry for each size and weight, made on first use and kept across paints until the
// model's font changes.
const GridView::GlyphFont &GridView::glyphFontFor(const CellLook &look)
{
    for (const GlyphFont &known : m_glyphFonts) {
        if (known.size == look.fontSize && known.bold == look.bold)
            return known;
    }
    // The entry is added before it is known to work, so a font that can't be used is not tried
    // again for every cell.
    GlyphFont &made = m_glyphFonts.emplace_back();
    made.size = look.fontSize;
    made.bold = look.bold;
    const QFont &font = fontFor(look);
    made.raw = QRawFont::fromFont(font);
    const QFontMetrics metrics(font);
    made.ascent = metrics.ascent();
    made.height = metrics.height();
    made.usable = made.raw.isValid();
    if (made.usable) {
        QString printable;
        for (int ch = 32; ch < 127; ++ch)
            printable.append(QChar(ch));
        const QList<quint32> glyphs = made.raw.glyphIndexesForString(printable);
        const QList<QPointF> advances = made.raw.advancesForGlyphIndexes(glyphs);
        // The tables are usable if there is exactly one glyph and one advance per character.
        // Otherwise text in this look is drawn through drawText.
        made.usable = glyphs.size() == printable.size() && advances.size() == glyphs.size();
        for (qsizetype i = 0; made.usable && i < glyphs.size(); ++i) {
            // The tables are indexed by character code: i = 33 fills entry 65, the letter A.
            made.glyphs[32 + i] = glyphs[i];
            made.advances[32 + i] = advances[i].x();
        }
    }
    return made;
}

template <typename Text> bool GridView::layoutPrintable(const Text &text, const GlyphFont &font)
{
    // Printable ASCII maps one character to one glyph; anything else is shaped by Qt.
    const qsizetype n = text.size();
    m_glyphIndexes.resize(n);
    m_glyphPositions.resize(n);
    qreal x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned ch = codeOf(text[i]);
        // Glyph 0 means that the font lacks the character; Qt's own drawing can then fall back on
        // another font.
        if (ch < 32 || ch > 126 || font.glyphs[ch] == 0)
            return false;
        // These members are reused from text to text. After a false result they are partly filled,
        // so they may be drawn only after a true one.
        m_glyphIndexes[i] = font.glyphs[ch];
        m_glyphPositions[i] = QPointF(x, 0);
        x += font.advances[ch];
    }
    // Rounded up, so the width used for placing and clipping is never less than the text's.
    m_glyphAdvance = int(std::ceil(x));
    return true;
}

Qt::Alignment GridView::horizontalAlignment(const CellLook &look, QByteArrayView stored) const
{
    switch (look.alignment) {
    case Alignment::LeftCenter:
        return Qt::AlignLeft;
    case Alignment::CenterCenter:
        return Qt::AlignHCenter;
    case Alignment::RightCenter:
        return Qt::AlignRight;
    case Alignment::General:
        break;
    }
    return text::readNumber(stored) ? Qt::AlignRight : Qt::AlignLeft;
}

void GridView::paintText(QPainter &painter, const QRect &rect, QByteArrayView utf8,
                         const QString *shown, const CellLook &look, bool heading,
                         Qt::Alignment horizontal)
{
    // The extra pixel at the right and at the bottom belongs to the grid line. A cell of 100 by 20
    // at the origin leaves text the columns 2 to 96 and the rows 0 to 18.
    const QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin - 1, -1);
    const QRect visible = textRect & m_areaClip;
    // Leaves before any font work for cells that have no visible text area.
    if (visible.isEmpty())
        return;
    const QColor pen = foreColourOf(look, heading);
    // m_painterPen mirrors the painter's pen, so runs of cells in one colour set it once. Code
    // that sets the pen between cells must update it too.
    if (pen != m_painterPen) {
        painter.setPen(pen);
        m_painterPen = pen;
    }
    const auto useFont = [&] {
        // Works like the pen: the font and its metrics change when the look does. paintCells
        // clears m_painterFontSet, because restoring the painter brings back an older font.
        if (!m_painterFontSet || look.fontSize != m_painterFontSize || look.bold != m_painterBold) {
            painter.setFont(fontFor(look));
            m_metrics = QFontMetrics(painter.font());
            m_painterFontSet = true;
            m_painterFontSize = look.fontSize;
            m_painterBold = look.bold;
        }
    };

    if (m_model->WrapText()) {
        useFont();
        // Two lines more than fit, to allow for partly visible ones: a height of 40 with a spacing
        // of 16 gives 2 + 2 = 4. The maximum guards against dividing by 0.
        const int lines = textRect.height() / std::max(1, m_metrics.lineSpacing()) + 2;
        // Just the stored text is cut; a formatted text is used whole.
        const QString text =
            shown ? *shown
                  : QString::fromUtf8(visiblePart(utf8, textRect.width(), lines, horizontal));
        int flags = int(horizontal) | Qt::AlignVCenter | Qt::TextWordWrap;
        const QRect needed = m_metrics.boundingRect(textRect, flags, text);
        // A text too tall for the cell starts at the top, since centring it would cut off its
        // first lines.
        if (needed.height() > textRect.height())
            flags = int(horizontal) | Qt::AlignTop | Qt::TextWordWrap;
        painter.setClipRect(visible);
        painter.drawText(textRect, flags, text);
        // Later cells count on the area's clip, so it has to be put back.
        painter.setClipRect(m_areaClip);
        return;
    }

    // One line, placed by hand: a screenful holds a thousand cells, and laying each
    // text out in a rectangle would cost more than the rest of the paint together.
    utf8 = visiblePart(utf8, textRect.width(), 1, horizontal);
    const GlyphFont &glyphs = glyphFontFor(look);
    // When true, the glyph members hold this text and the font of the painter is not touched at
    // all.
    const bool printable =
        glyphs.usable && (shown ? layoutPrintable(*shown, glyphs) : layoutPrintable(utf8, glyphs));
    QString text;
    // Meaningful after a successful layout; the branch below replaces it, as m_glyphAdvance may
    // still belong to an earlier text.
    int advance = m_glyphAdvance;
    int ascent = glyphs.ascent;
    int height = glyphs.height;
    if (!printable) {
        useFont();
        text = shown ? *shown : QString::fromUtf8(utf8);
        advance = m_metrics.horizontalAdvance(text);
        ascent = m_metrics.ascent();
        height = m_metrics.height();
    }
    int x = textRect.left();
    // With a text area from 2 to 96 and an advance of 30, x is 67 and the text ends at 96. A text
    // that is too wide starts left of the area and keeps its end in view.
    if (horizontal == Qt::AlignRight)
        x = textRect.right() + 1 - advance;
    else if (horizontal == Qt::AlignHCenter)
        x = textRect.left() + (textRect.width() - advance) / 2;
    // This is the baseline, not the top: a text area 19 high with a font height of 15 and an
    // ascent of 12 gives 2 + 12 = 14 below the top.
    const int y = textRect.top() + (textRect.height() - height) / 2 + ascent;
    // The clip is changed just for text that leaves its visible area or a cell that is partly out
    // of view, which spares most short texts two clip changes.
    const bool overflows = x < visible.left() || x + advance > visible.right() + 1 ||
                           height > textRect.height() || visible != textRect;
    if (overflows)
        painter.setClipRect(visible);
    if (printable) {
        QGlyphRun run;
        run.setRawFont(glyphs.raw);
        run.setGlyphIndexes(m_glyphIndexes);
        run.setPositions(m_glyphPositions);
        painter.drawGlyphRun(QPointF(x, y), run);
    } else {
        painter.drawText(QPoint(x, y), text);
    }
    if (overflows)
        painter.setClipRect(m_areaClip);
}

void GridView::paintCell(QPainter &painter, int row, int col, const QRect &rect, bool heading)
{
    const CellLook &look = m_model->look(row, col);
    if (look.backColour != Colour::None)
        painter.fillRect(rect, backColourOf(look, heading));
    const QByteArrayView utf8 = m_model->textUtf8(row, col);
    if (utf8.isEmpty())
        return;
    const Qt::Alignment horizontal = horizontalAlignment(look, utf8);
    if (!heading) {
        // Numbers and dates are drawn in their column's display format.
        const int type = m_model->ColDataType(col);
        if (type == text::DataType::Numeric || type == text::DataType::Date) {
            const QString format = m_model->ColumnFormat(col);
            if (!format.isEmpty()) {
                const QString shown = text::displayText(QString::fromUtf8(utf8), type, format);
                paintText(painter, rect, utf8, &shown, look, heading, horizontal);
                return;
            }
        }
    }
    paintText(painter, rect, utf8, nullptr, look, heading, horizontal);
}

QString GridView::cutText(int row, int col) const
{
    if (!m_model || row < 0 || col < 0 || row >= m_model->Rows() || col >= m_model->Cols() ||
        m_model->RowHidden(row) || m_model->colWidthPx(col) <= 0)
        return {};
    const QByteArrayView utf8 = m_model->textUtf8(row, col);
    if (utf8.isEmpty())
        return {};
    const int fixedCols = std::min(m_model->FixedColCount(), m_model->Cols());
    const bool heading = row < m_model->FixedRowCount() || col < fixedCols;
    // The run of equal heading cells drawn as one, within the area the cell is painted in.
    int first = col;
    int last = col;
    if (heading && m_model->MergeHeaderCells() && m_model->MergeRowCells(row)) {
        const int areaBegin = col < fixedCols ? 0 : fixedCols;
        const int areaEnd = col < fixedCols ? fixedCols : m_model->Cols();
        const auto sameText = [&](int c) {
            return m_model->ColHidden(c) || m_model->textUtf8(row, c) == utf8;
        };
        while (first > areaBegin && sameText(first - 1))
            --first;
        while (last + 1 < areaEnd && sameText(last + 1))
            ++last;
    }
    int width = 0;
    for (int c = first; c <= last; ++c)
        width += m_model->ColHidden(c) ? 0 : m_model->colWidthPx(c);
    const int room = width - 2 * kTextMargin - 1;
    const int height = m_model->rowHeightPx(row) - 1;

    QString text = QString::fromUtf8(utf8);
    if (!heading && first == last) {
        const int type = m_model->ColDataType(col);
        const QString format = m_model->ColumnFormat(col);
        if ((type == text::DataType::Numeric || type == text::DataType::Date) && !format.isEmpty())
            text = text::displayText(text, type, format);
    }
    // No glyph is narrower than a pixel: a longer text cannot fit on one line.
    bool fits = m_model->WrapText() || text.size() <= qsizetype(std::max(room, 0)) + 2;
    if (fits) {
        const CellLook &look = m_model->look(row, col);
        QFont font = m_model->font();
        if (look.fontSize > 0.f)
            font.setPointSizeF(look.fontSize);
        font.setBold(look.bold);
        const QFontMetrics metrics(font);
        if (m_model->WrapText()) {
            // A word longer than the line runs past it as a line too many would.
            const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(room, 1), 1 << 20),
                                                      Qt::TextWordWrap, text.left(1 << 16));
            fits = needed.height() <= height && needed.width() <= room && text.size() <= (1 << 16);
        } else {
            fits = metrics.horizontalAdvance(text) <= room && metrics.height() <= height;
        }
    }
    if (fits)
        return {};
    constexpr qsizetype kLongestTip = 4000;
    if (text.size() > kLongestTip) {
        text.truncate(kLongestTip);
        if (text.back().isHighSurrogate())
            text.chop(1);
        text += QStringLiteral(" \u2026");
    }
    return text;
}

void GridView::paintMergedRow(QPainter &painter, int row, const QRect &area, int col1, int col2)
{
    // Runs of adjacent shown cells with equal non-empty text are drawn as one cell, the
    // text centred across the whole run (parts of it may be scrolled away).
    const int top = rowTop(row);
    const int height = m_model->rowHeightPx(row);
    int c = col1;
    while (c < col2) {
        // Hidden columns neither start nor end a run: equal texts on both sides of one still
        // merge.
        if (m_model->ColHidden(c)) {
            ++c;
            continue;
        }
        const QByteArrayView text = m_model->textUtf8(row, c);
        int end = c + 1; // one past the run's last column
        int last = c;
        if (!text.isEmpty()) {
            for (int n = c + 1; n < col2; ++n) {
                if (m_model->ColHidden(n))
                    continue;
                // For the texts A, A, B the run from column 0 stops here with last = 1 and end =
                // 2, and B starts the next run.
                if (m_model->textUtf8(row, n) != text)
                    break;
                last = n;
                end = n + 1;
            }
        }
        const int left = m_lefts[c];
        const int right = m_lefts[last] + m_model->colWidthPx(last);
        const QRect span(left, top, right - left, height);
        // Runs outside the area are measured but not drawn; they must be walked through to find
        // where the next one starts.
        if (span.right() >= area.left() && span.left() <= area.right()) {
            if (last > c) {
                // The first column of a run decides the colour and font for the whole of it.
                const CellLook &look = m_model->look(row, c);
                if (look.backColour != Colour::None)
                    painter.fillRect(span, backColourOf(look, true));
                paintText(painter, span, text, nullptr, look, true, Qt::AlignHCenter);
            } else {
                paintCell(painter, row, c, span, true);
            }
            // A run gets its right and bottom lines here and none between its columns.
            m_lines.emplace_back(span.right(), span.top(), 1, span.height());
            m_lines.emplace_back(span.left(), span.bottom(), span.width(), 1);
        }
        c = end;
    }
}

void GridView::paintCells(QPainter &painter, const QRect &clip, const std::vector<int> &rows,
                          int col1, int col2, bool headingArea)
{
    if (clip.isEmpty() || rows.empty() || col1 >= col2)
        return;
    painter.save();
    m_areaClip = clip;
    m_painterFontSet = false;
    m_painterPen = painter.pen().color();
    m_lines.clear();
    painter.setClipRect(clip);
    painter.fillRect(clip, headingArea ? m_palette.color(QPalette::Button) : kCellBack);

    // The shown columns of this area that reach into the clip.
    int first = -1;
    int last = -1;
    for (int c = col1; c < col2; ++c) {
        const int w = m_model->colWidthPx(c);
        if (w <= 0)
            continue;
        if (m_lefts[c] + w <= clip.left())
            continue;
        if (m_lefts[c] > clip.right())
            break;
        if (first < 0)
            first = c;
        last = c;
    }
    if (first < 0) {
        painter.restore();
        return;
    }

    const bool merging = headingArea && m_model->MergeHeaderCells();
    const int fixedRows = m_model->FixedRowCount();
    const int gridLeft = m_lefts[first];
    const int gridRight = m_lefts[last] + m_model->colWidthPx(last) - 1;
    // Grid lines run the length of each stretch of rows drawn cell by cell: a few
    // dozen long lines rather than two short ones per cell.
    int stretchTop = -1;
    int stretchBottom = -1;
    const auto closeStretch = [&] {
        if (stretchTop < 0)
            return;
        for (int c = first; c <= last; ++c) {
            const int w = m_model->colWidthPx(c);
            if (w > 0)
                m_lines.emplace_back(m_lefts[c] + w - 1, stretchTop, 1,
                                     stretchBottom - stretchTop + 1);
        }
        stretchTop = -1;
    };
    for (int row : rows) {
        const int top = rowTop(row);
        const int height = m_model->rowHeightPx(row);
        if (top > clip.bottom() || top + height <= clip.top()) {
            closeStretch(); // a row outside a partial repaint
            continue;
        }
        if (merging && m_model->MergeRowCells(row)) {
            // Merge across the area's columns, not only the ones reaching the clip, so
            // that a run's text stays centred on the whole run.
            closeStretch();
            paintMergedRow(painter, row, clip, col1, col2);
            continue;
        }
        const bool heading = headingArea || row < fixedRows;
        for (int c = first; c <= last; ++c) {
            const int w = m_model->colWidthPx(c);
            if (w > 0)
                paintCell(painter, row, c, QRect(m_lefts[c], top, w, height), heading);
        }
        if (stretchTop < 0)
            stretchTop = top;
        stretchBottom = top + height - 1;
        m_lines.emplace_back(gridLeft, stretchBottom, gridRight - gridLeft + 1, 1);
    }
    closeStretch();
    // Lines as one-pixel rectangles: solid fills go straight to memory, where drawn
    // lines would be rasterised span by span.
    const QColor lineColour = headingArea ? m_palette.color(QPalette::Dark) : kCellLine;
    for (const QRect &line : m_lines)
        painter.fillRect(line, lineColour);
    painter.restore();
}

void GridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    m_palette = palette();
    m_cellFontSize = -1.f;
    if (m_model && !(m_glyphBaseFont == m_model->font())) {
        m_glyphFonts.clear();
        m_glyphBaseFont = m_model->font();
    }
    // With drawing off the model may be half-way through a change: nothing of it is
    // read until drawing is on again, which repaints.
    if (!m_model || !m_model->DrawingEnabled()) {
        painter.fillRect(event->rect(), m_palette.color(QPalette::Window));
        return;
    }
    const QRect area = viewport()->rect();
    columnLefts(m_lefts);
    collectPaintedRows(area.height());
    const PaintAreas areas = paintAreasFor(area);
    paintWorkspace(painter, area, areas);

    // Only the cells of the part to be painted (a moved cursor repaints two cells).
    const QRect dirty = event->rect();
    const int fixedCols = std::min(m_model->FixedColCount(), m_model->Cols());
    paintCells(painter, areas.body & dirty, m_bodyRowList, fixedCols, m_model->Cols(), false);
    paintCells(painter, areas.rowHeads & dirty, m_bodyRowList, 0, fixedCols, true);
    paintCells(painter, areas.colHeads & dirty, m_fixedRowList, fixedCols, m_model->Cols(), true);
    paintCells(painter, areas.corner & dirty, m_fixedRowList, 0, fixedCols, true);

    paintSelectionWash(painter, areas.body);
    paintCursorFrame(painter, areas.body);
    paintDropMarker(painter, area, areas.gridBottom);
    m_shownCursorRow = m_model->CursorRow();
    m_shownCursorCol = m_model->CursorCol();
    m_model->markPainted();
}

void GridView::collectPaintedRows(int height)
{
    const int rows = m_model->Rows();
    const int fixedRows = std::min(m_model->FixedRowCount(), rows);
    m_fixedRowList.clear();
    for (int r = 0; r < fixedRows; ++r) {
        if (m_model->rowHeightPx(r) > 0)
            m_fixedRowList.push_back(r);
    }
    // The screenful of scrolled rows: from the row at the scroll position on, the
    // hidden ones stepped over through the prefix sum.
    m_bodyRowList.clear();
    // The row that covers the scroll position may be partly above the body; it still has to be
    // painted. Without scrolled rows this is -1 and the list stays empty.
    int row = rowAtBodyOffset(verticalScrollBar()->value());
    if (row >= 0 && m_model->RowHidden(row))
        row = nextVisibleRow(row);
    while (row >= 0 && row < rows) {
        // With a viewport 100 high and rows starting at 20, 50, 80 and 110, the first three are
        // kept; the last of them may be cut off.
        if (rowTop(row) >= height)
            break;
        m_bodyRowList.push_back(row);
        row = nextVisibleRow(row);
    }
}

GridView::PaintAreas GridView::paintAreasFor(const QRect &area) const
{
    const int fixedHeight = fixedRowsHeight();
    const int fixedWidth = fixedColsWidth();
    PaintAreas areas;
    // The grid ends at the viewport's edge or after its last column, whichever comes first:
    // columns ending at 500 in a viewport of 800 give 500, and with 60 of fixed width a body of
    // 440.
    areas.gridRight = std::min(area.width(), m_lefts[m_model->Cols()]);
    areas.gridBottom =
        m_bodyRowList.empty()
            ? fixedHeight
            : std::min(area.height(),
                       rowTop(m_bodyRowList.back()) + m_model->rowHeightPx(m_bodyRowList.back()));
    // Fixed columns wider than the viewport would make this negative; 0 gives an empty area, which
    // paintCells skips.
    const int bodyWidth = std::max(0, areas.gridRight - fixedWidth);
    const int bodyHeight = std::max(0, areas.gridBottom - fixedHeight);
    const int headsWidth = std::min(fixedWidth, area.width());
    const int headsHeight = std::min(fixedHeight, area.height());
    areas.body = QRect(fixedWidth, fixedHeight, bodyWidth, bodyHeight);
    areas.rowHeads = QRect(0, fixedHeight, headsWidth, bodyHeight);
    areas.colHeads = QRect(fixedWidth, 0, bodyWidth, headsHeight);
    areas.corner = QRect(0, 0, headsWidth, headsHeight);
    return areas;
}

void GridView::paintWorkspace(QPainter &painter, const QRect &area, const PaintAreas &areas) const
{
    // Beyond the last row and column: an empty workspace colour.
    const QColor workspace = m_palette.color(QPalette::Dark).lighter(150);
    // These rectangles reach past the viewport, where the painter cuts them off.
    if (areas.gridRight < area.width())
        painter.fillRect(QRect(std::max(0, areas.gridRight), 0, area.width(), area.height()),
                         workspace);
    if (areas.gridBottom < area.height())
        painter.fillRect(QRect(0, areas.gridBottom, area.width(), area.height()), workspace);
}

void GridView::paintSelectionWash(QPainter &painter, const QRect &body) const
{
    // The selection as a translucent wash over the scrolled cells, so that the cells'
    // own colours (the yellow of a cursor cell) still show; the cursor cell itself is
    // left unwashed (paintCursorFrame frames it).
    const CellRange sel = m_model->ReadSelection();
    // A single selected cell gets no wash.
    const bool single = sel.row1 == sel.row2 && sel.col1 == sel.col2;
    if (single || m_bodyRowList.empty())
        return;
    const int cols = m_model->Cols();
    // Limits the wash to scrolled columns, even if the selection includes fixed ones.
    const int c1 = std::max(sel.col1, std::min(m_model->FixedColCount(), cols));
    const int c2 = std::min(sel.col2, cols - 1);
    if (c1 > c2)
        return;
    const int curRow = m_model->CursorRow();
    const int curCol = m_model->CursorCol();
    painter.save();
    // The first selected column may be partly scrolled under the headings; the clip keeps the wash
    // off them.
    painter.setClipRect(body);
    QColor wash = m_palette.color(QPalette::Highlight);
    wash.setAlpha(70);
    const int left = m_lefts[c1];
    const int right = m_lefts[c2] + m_model->colWidthPx(c2);
    for (int r : m_bodyRowList) {
        if (r < sel.row1 || r > sel.row2)
            continue;
        const QRect band(left, rowTop(r), right - left, m_model->rowHeightPx(r));
        // The band is split around the cursor cell: for a band from 100 to 300 and a cursor from
        // 160 to 220, the pieces are 100 to 160 and 220 to 300. A cursor in the first or last
        // column leaves one piece without width.
        if (r == curRow && curCol >= c1 && curCol <= c2) {
            const int cl = m_lefts[curCol];
            const int cr = cl + m_model->colWidthPx(curCol);
            painter.fillRect(QRect(left, band.top(), cl - left, band.height()), wash);
            painter.fillRect(QRect(cr, band.top(), right - cr, band.height()), wash);
        } else {
            painter.fillRect(band, wash);
        }
    }
    painter.restore();
}

void GridView::paintCursorFrame(QPainter &painter, const QRect &body) const
{
    // The focus frame: round the cursor cell while the grid has the keyboard focus, or
    // round the scrolled cells when the cursor is on none of them in view (on a heading
    // cell, scrolled away, or no data rows at all), so that the focus never goes unseen.
    if (!hasFocus())
        return;
    const int curRow = m_model->CursorRow();
    const int curCol = m_model->CursorCol();
    const QRect cursor = cellRect(curRow, curCol);
    const bool onData =
        !cursor.isEmpty() && curRow >= std::min(m_model->FixedRowCount(), m_model->Rows()) &&
        curCol >= std::min(m_model->FixedColCount(), m_model->Cols()) && body.intersects(cursor);
    const QRect area = body.isEmpty() ? viewport()->rect() : body;
    painter.save();
    painter.setClipRect(area);
    QPen pen(m_palette.color(QPalette::Highlight));
    pen.setWidth(2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(onData ? cursor.adjusted(1, 1, -2, -2) : area.adjusted(1, 1, -1, -1));
    painter.restore();
}

void GridView::paintDropMarker(QPainter &painter, const QRect &area, int gridBottom) const
{
    // Where a dragged column would land.
    if (m_drag != Drag::Column || m_dropBoundary < 0)
        return;
    const int cols = m_model->Cols();
    const int fixedWidth = fixedColsWidth();
    int x = m_dropBoundary < cols ? m_lefts[m_dropBoundary] : m_lefts[cols];
    // Keeps the marker in sight when its boundary is scrolled away. The inner maximum keeps the
    // upper limit from falling below the lower one when the fixed columns fill the viewport.
    x = std::clamp(x, fixedWidth, std::max(fixedWidth, area.width() - 2));
    // Three pixels wide with the boundary in the middle, from the top of the headings to the end
    // of the painted rows.
    painter.fillRect(QRect(x - 1, 0, 3, gridBottom), m_palette.color(QPalette::Highlight));
}

} // namespace tabulo
