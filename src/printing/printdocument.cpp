/*
 * Turns a print definition into pages and paints them, in two stages. layoutFor() converts
 * margins, column widths and row heights from twips to the device's units, splits the tables and
 * end notes over pages and keeps the result; painting then only reads that layout. Both print()
 * methods and pageCount() go through it, so the number of pages and what is painted on them come
 * from the same figures. One layout is held at a time, for one page size and resolution, and it
 * also owns the text shapers made for that device. While it is being built, a flag keeps
 * paintPage() from reading it.
 */
#include "printing/printdocument.h"

#include "grid/colournumbers.h"
#include "printing/printdriver.h"
#include "printing/textshaper.h"
#include "text/checkpoint.h"
#include "text/parallel.h"
#include "text/values.h"
#include "widgets/twips.h"

#include <QColor>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace tabulo::printing {

namespace {

constexpr double kTwipsPerCm = kTwipsPerInch / 2.54;
// Distances of the header's top and of the footer band from the paper's edge.
constexpr double kHeaderDistanceTwips = 1.0 * kTwipsPerCm;
constexpr double kFooterDistanceTwips = 2.0 * kTwipsPerCm;
constexpr double kHeaderFontPoints = 10.0;
// Space left and right of a cell's text, and between two tables.
constexpr double kCellPaddingTwips = 45.0;

QStringList fontFamilies()
{
    // Arial where it is installed; its metric twins next; the desktop's sans-serif last.
    QStringList families{QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                         QStringLiteral("Arimo")};
    const QString general = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    if (!general.isEmpty())
        families.append(general);
    return families;
}

QFont makeFont(double points, bool bold)
{
    QFont font;
    font.setFamilies(fontFamilies());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QColor paperColourFromNumber(int number)
{
    if (number < 0) // a system colour: paper white stands in for it
        return Qt::white;
    return colourFromNumber(number, QPalette());
}

// "left|centre|right": a text without a bar is the centre part.
void splitParts(const QString &text, QString *left, QString *centre, QString *right)
{
    const QStringList parts = text.split(QLatin1Char('|'));
    // Without a bar, left and right are not written, so the caller must pass them in empty, as
    // paintPage() does.
    if (parts.size() == 1) {
        *centre = parts[0];
        return;
    }
    *left = parts.value(0);
    *centre = parts.value(1);
    // Bars beyond the third part belong to the right part.
    *right = parts.mid(2).join(QLatin1Char('|'));
}

// The printed width of the widest figure of a body column. Figures are as wide as
// their characters make them, so only the longest texts are measured: a body of
// millions of rows costs one pass over the printed lengths, side by side, and a few
// measurements, of the first texts down the column that are the longest or one
// character short of it.
double widestFigure(const PrintBody &body, int column, const QFontMetricsF &plain,
                    const QFontMetricsF &bold)
{
    // Row 0 is the empty row, so a row count of 1 means no data. Past this check there is at least
    // one row to split into parts.
    if (column >= body.columnCount() || body.rowCount() <= 1)
        return 0;
    constexpr int kMeasuredAtMost = 64;
    const auto rows = std::size_t(body.rowCount() - 1); // rows 1 on
    const std::size_t parts = text::partsFor(rows, 50'000);
    // One slot for each part: the parts run side by side and each writes only its own element, so
    // no lock is needed. The same holds for chosenOf below.
    std::vector<qsizetype> longestOf(parts, 0);
    text::inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        qsizetype longest = 0;
        for (std::size_t r = begin; r < end; ++r)
            longest = std::max(longest, body.printedBytes(column, int(r) + 1));
        longestOf[k] = longest;
    });
    const qsizetype longest = *std::max_element(longestOf.begin(), longestOf.end());
    if (longest == 0)
        return 0;
    // The rows worth measuring, the first of each part: taken in part order, they are
    // the first rows down the column.
    std::vector<std::vector<int>> chosenOf(parts);
    text::inParts(parts, rows, [&](std::size_t k, std::size_t begin, std::size_t end) {
        // The limit holds for each part, not for all together, because a part cannot know what the
        // others find. If all the long texts lie in one part, that part alone can still supply the
        // full 64.
        for (std::size_t r = begin; r < end && chosenOf[k].size() < kMeasuredAtMost; ++r) {
            // With a longest text of 8 bytes, texts of 7 and 8 bytes are chosen, as a slightly
            // shorter text can have wider characters.
            if (body.printedBytes(column, int(r) + 1) + 1 >= longest)
                chosenOf[k].push_back(int(r) + 1);
        }
    });
    int measured = 0;
    double widest = 0;
    for (const std::vector<int> &chosen : chosenOf) {
        for (int r : chosen) {
            // Here the limit applies to all parts together: the measuring stops after 64 texts,
            // however many parts supplied some.
            if (measured++ >= kMeasuredAtMost)
                return widest;
            const PrintedCell cell = body.cell(column, r);
            widest = std::max(widest, (cell.bold ? bold : plain).horizontalAdvance(cell.text));
        }
    }
    return widest;
}

} // namespace

double lengthToTwips(QStringView text)
{
    // The pattern takes no sign and wants a digit after the point, so "-1cm" and "2." both count
    // as no length and give 0. The unit may be missing, and its case does not matter.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([0-9]*\\.?[0-9]+)\\s*(cm|mm|in|pt|tw|)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = re.match(text.toString());
    if (!match.hasMatch())
        return 0;
    const double value = match.capturedView(1).toDouble();
    const QString unit = match.captured(2).toLower();
    if (unit == QLatin1String("cm"))
        return value * kTwipsPerCm;
    if (unit == QLatin1String("mm"))
        return value * kTwipsPerCm / 10.0;
    if (unit == QLatin1String("in"))
        return value * kTwipsPerInch;
    // A point is 20 twips, so "12pt" gives 240.
    if (unit == QLatin1String("pt"))
        return value * 20.0;
    // Reached with "tw" or with no unit: the number is in twips already.
    return value;
}

QString printableDocumentName(const QString &pageHeader)
{
    QString name = pageHeader;
    const qsizetype length = name.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t code = name.at(i).unicode();
        // The bar between the header's parts has code 124 and so is replaced as well: "AB|C"
        // becomes "AB,C", since position 3 lies before the last, while "A|BC" becomes "A BC".
        if (code >= 32 && code <= 122)
            continue;
        // Positions counted from 1: a comma after the second and before the last.
        const qsizetype position = i + 1;
        name[i] = (position > 2 && position < length) ? QLatin1Char(',') : QLatin1Char(' ');
    }
    return name;
}

PrintDocument::PrintDocument(PrintDefinition definition, const QDateTime &printedAt)
    : m_def(std::move(definition))
{
    // Laid out as the page header is, in parts split by bars: date and time on the left, an empty
    // centre, the page number on the right. The time is fixed here, so all pages show the same
    // one; "%d" stays in the text until paintPage() fills it in.
    m_footer = text::formatDate(printedAt.date(), u"dd/mm/yyyy") + QLatin1Char(' ') +
               printedAt.time().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("||Page %d");
    m_headerFont = makeFont(kHeaderFontPoints, true);
    const double bodyPoints = m_def.fontSize > 0 ? m_def.fontSize : 10.0;
    m_bodyFont = makeFont(bodyPoints, false);
    m_boldFont = makeFont(bodyPoints, true);
}

QPageLayout::Orientation PrintDocument::orientation() const
{
    return m_def.orientation == 1 ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void PrintDocument::setUpPrinter(QPrinter &printer) const
{
    // Full page and orientation change the width and height the printer reports, and layoutFor()
    // works from those. This must therefore come before the pages are counted or painted.
    printer.setFullPage(true);
    printer.setPageOrientation(orientation());
    printer.setDocName(documentName());
}

const PrintDocument::Layout &PrintDocument::layoutFor(const QPaintDevice *device) const
{
    const int width = device->width();
    const int height = device->height();
    const double dpiX = device->logicalDpiX();
    const double dpiY = device->logicalDpiY();
    Layout &l = m_layout;
    // A finished layout has at least one page, so an empty page list means that nothing has been
    // laid out yet. Devices of equal size and resolution share the layout. For another one it is
    // rebuilt in place, which changes what an earlier returned reference shows.
    if (!l.pages.empty() && l.width == width && l.height == height && l.dpiX == dpiX &&
        l.dpiY == dpiY)
        return l;

    // The widest figures are found side by side, while the event loop turns: a view of
    // this document that repaints meanwhile must wait for the layout (layingOut()).
    struct LayingOut
    {
        // The destructor clears the flag however the function is left, by an exception too. If it
        // stayed set, paintPage() would paint nothing from then on.
        bool &flag;
        explicit LayingOut(bool &f) : flag(f) { flag = true; }
        ~LayingOut() { flag = false; }
    } layingOut(m_layingOut);
    // Starting afresh also drops the shapers, which were made for the previous device, and the old
    // notes and pages, to which the code below only appends.
    l = Layout{};
    l.width = width;
    l.height = height;
    l.dpiX = dpiX;
    l.dpiY = dpiY;
    const double xPerTwip = dpiX / kTwipsPerInch;
    const double yPerTwip = dpiY / kTwipsPerInch;

    const double left = lengthToTwips(m_def.marginLeft) * xPerTwip;
    const double right = width - lengthToTwips(m_def.marginRight) * xPerTwip;
    const double top = lengthToTwips(m_def.marginTop) * yPerTwip;
    const double bottom = height - lengthToTwips(m_def.marginBottom) * yPerTwip;
    // The area is kept at least one unit wide and high, even when the margins meet or cross.
    l.content =
        QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
    l.headerTop = kHeaderDistanceTwips * yPerTwip;
    l.footerTop = height - kFooterDistanceTwips * yPerTwip;
    l.padding = kCellPaddingTwips * xPerTwip;

    const QFontMetricsF body(m_bodyFont, device);
    const QFontMetricsF bold(m_boldFont, device);
    const double line = std::max(body.height(), bold.height());
    const double ownRowHeight = std::ceil(line * 1.3);
    l.headingHeight = ownRowHeight;
    // Rows take the grid's row height, but never less than a line of text, so that the
    // texts of two rows never overlap.
    l.rowHeight = m_def.rowHeight > 0 ? std::max(m_def.rowHeight * yPerTwip, line) : ownRowHeight;

    // Indexed like the definition's tables, with element 0 left unused. A definition without any
    // tables still gets that one element.
    l.tables.resize(std::max<std::size_t>(m_def.tables.size(), 1));
    for (std::size_t t = 1; t < m_def.tables.size(); ++t) {
        const PrintTable &table = m_def.tables[t];
        TableLayout &tl = l.tables[t];
        tl.headerBackColour = table.headerBackColour;
        if (!table.headings.isEmpty() || !table.columnFormat.isEmpty())
            tl.headings = table.headings.split(QLatin1Char('|'));
        const QStringList formats = table.columnFormat.isEmpty()
                                        ? QStringList()
                                        : table.columnFormat.split(QLatin1Char('|'));
        double total = 0;
        for (const QString &format : formats) {
            Column column;
            QStringView rest(format);
            if (rest.startsWith(QLatin1Char('>'))) {
                column.align = Qt::AlignRight;
                rest = rest.mid(1);
            } else if (rest.startsWith(QLatin1Char('^'))) {
                column.align = Qt::AlignHCenter;
                rest = rest.mid(1);
            } else if (rest.startsWith(QLatin1Char('<'))) {
                rest = rest.mid(1);
            }
            bool ok = false;
            const double twips = rest.toDouble(&ok);
            // Twips become device units: ">1200" at 300 dpi is a right-aligned column of 1200 *
            // 300 / 1440 = 250. A width that is missing, unreadable or not above zero counts as
            // one inch.
            column.width = (ok && twips > 0 ? twips : kTwipsPerInch) * xPerTwip;
            tl.columns.push_back(column);
        }
        // The widths come from the screen's grid, whose font is not the printed one: a
        // column is widened to its heading and, when it holds figures, to its widest
        // figure, so that no heading and no figure is cut short on paper.
        for (std::size_t c = 0; c < tl.columns.size(); ++c) {
            Column &column = tl.columns[c];
            // Measured in the bold font, in which the heading is painted. With fewer headings than
            // columns, value() gives an empty text and the column keeps its own width.
            double needed = bold.horizontalAdvance(tl.headings.value(qsizetype(c)));
            if (column.align & Qt::AlignRight)
                needed = std::max(needed, widestFigure(table.body, int(c), body, bold));
            // The padding is added on both sides because drawCell() takes it off again on both
            // sides to find the room for the text.
            column.width = std::max(column.width, needed + 2 * l.padding);
            total += column.width;
        }
        // A table wider than the page is narrowed, every column in proportion.
        const double scale = total > l.content.width() ? l.content.width() / total : 1.0;
        // Columns of 300 and 500 on a page 600 wide are scaled by 0.75 to 225 and 375. A text that
        // no longer fits after this is shortened by drawCell().
        double x = l.content.left();
        for (Column &column : tl.columns) {
            column.width *= scale;
            column.left = x;
            x += column.width;
        }
    }

    // Pagination: the tables follow each other; a table that runs onto a new page
    // repeats its heading row there.
    const double usable = l.content.height();
    // The rows that fit below a heading row: a room of 130 with a heading of 30 and rows of 20
    // takes 5. The small addend keeps a quotient that rounding has left just under 5 from costing
    // a row, and a room too low even for the heading gives 0.
    const auto rowsFitting = [&](double room) {
        return std::max(0, int(std::floor((room - l.headingHeight) / l.rowHeight + 1e-9)));
    };
    // The first page exists before any table is placed, so back() below is valid and a definition
    // without tables still has a page.
    l.pages.emplace_back();
    double y = l.content.top();
    for (std::size_t t = 1; t < m_def.tables.size(); ++t) {
        const int lastRow = m_def.tables[t].body.lastRow();
        int next = 1;
        // The body runs at least once, so a table without data rows still prints its heading:
        // remaining is then 0 or less, no rows are taken, and the loop ends.
        do {
            const int remaining = lastRow - next + 1;
            int fit = rowsFitting(l.content.bottom() - y);
            const bool pageUsed = !l.pages.back().empty();
            // A table moves to a new page unless its heading and at least one row fit, so a
            // heading is not left alone at the foot of a page. A table without rows needs room for
            // its heading only. A page that holds nothing yet is never left, since that would
            // print it blank.
            if (pageUsed && (remaining > 0 ? fit < 1 : y + l.headingHeight > l.content.bottom())) {
                l.pages.emplace_back();
                y = l.content.top();
                fit = rowsFitting(usable);
            }
            // A page too small for one row still takes one, so that printing ends.
            const int take = remaining > 0 ? std::min(remaining, std::max(fit, 1)) : 0;
            // The end row is not included. With room for 10 rows on each page, 25 rows become [1,
            // 11), [11, 21) and [21, 26).
            l.pages.back().push_back(Segment{int(t), next, next + take, y});
            next += take;
            y += l.headingHeight + take * l.rowHeight;
            if (next <= lastRow) {
                l.pages.emplace_back();
                y = l.content.top();
            }
        } while (next <= lastRow);
        // This can take y past the bottom of the page. The next table then finds room for no row
        // and moves on, and layOutNotes() makes a similar check.
        y += l.rowHeight; // a blank line between two tables
    }
    layOutNotes(l, device, y);
    return l;
}

// Works in two passes: the first settles the blocks, as a column's width is known only once all
// rows of its block are measured; the second gives each row its height, page and position. It
// starts at top, on the last page the tables used, and may add pages.
void PrintDocument::layOutNotes(Layout &l, const QPaintDevice *device, double top) const
{
    const QList<QStringList> &rows = m_def.endNotes;
    if (rows.isEmpty())
        return;
    const QFontMetricsF body(m_bodyFont, device);
    const QFontMetricsF bold(m_boldFont, device);
    const double line = std::ceil(std::max(body.height(), bold.height()) * 1.3);
    const double width = l.content.width();

    // Consecutive rows of several texts form a block whose columns line up: each as
    // wide as its widest text, and cut short at the page's edge. A column most of whose
    // texts are numbers is right-aligned.
    std::vector<int> blockOf(std::size_t(rows.size()), -1);
    std::vector<std::vector<int>> numberVotes; // per block and column: numbers less texts
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // A row of one text or none keeps block -1 and so ends the block before it: rows of
        // several texts after it start a new block with widths of their own.
        if (rows[r].size() < 2)
            continue;
        if (r == 0 || blockOf[std::size_t(r) - 1] < 0) {
            l.noteBlocks.emplace_back();
            numberVotes.emplace_back();
        }
        // Taken only after emplace_back(), which can move the elements and would leave earlier
        // references dangling.
        std::vector<Column> &columns = l.noteBlocks.back();
        std::vector<int> &votes = numberVotes.back();
        blockOf[std::size_t(r)] = int(l.noteBlocks.size()) - 1;
        const QFontMetricsF &fm = m_def.endNoteBold(int(r)) ? bold : body;
        // Rows of a block may differ in length. The block grows to its longest row, and the widths
        // and votes gathered so far are kept.
        if (columns.size() < std::size_t(rows[r].size())) {
            columns.resize(std::size_t(rows[r].size()));
            votes.resize(columns.size(), 0);
        }
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            Column &column = columns[std::size_t(c)];
            column.width = std::max(column.width, fm.horizontalAdvance(rows[r][c]) + 2 * l.padding);
            // Each number counts 1 and each other text -1; empty texts do not count. "Total",
            // "12", "7" add up to 1 and align the column right, while a tie stays left-aligned.
            if (!rows[r][c].isEmpty())
                votes[std::size_t(c)] += text::readsAsNumber(rows[r][c]) ? 1 : -1;
        }
    }
    for (std::size_t b = 0; b < l.noteBlocks.size(); ++b) {
        std::vector<Column> &columns = l.noteBlocks[b];
        double x = l.content.left();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (numberVotes[b][c] > 0)
                columns[c].align = Qt::AlignRight;
            columns[c].left = x;
            // With the area from 0 to 600, columns of 400, 300 and 100 become 400, 200 and 0: the
            // one that crosses the edge is cut at it, and those after it get no width.
            if (x + columns[c].width > l.content.right())
                columns[c].width = std::max(0.0, l.content.right() - x);
            x += columns[c].width;
        }
    }

    double y = top;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        NoteLine note;
        note.row = int(r);
        note.block = blockOf[std::size_t(r)];
        note.height = line;
        if (note.block < 0 && !rows[r].isEmpty()) {
            const QFontMetricsF &fm = m_def.endNoteBold(int(r)) ? bold : body;
            // The height of 1e9 leaves the text free to wrap into as many lines as the width calls
            // for.
            const QRectF needed = fm.boundingRect(QRectF(0, 0, width, 1e9),
                                                  Qt::TextWordWrap | Qt::AlignLeft, rows[r][0]);
            // A wrapped note gets the extra space of a single line once, not for each of its
            // lines: with a font height of 20 and a line of 26, a text 60 high takes 66.
            note.height = std::max(line, std::ceil(needed.height() + (line - fm.height())));
        }
        // A note that does not fit below the tables starts a page of its own.
        if (y + note.height > l.content.bottom() && y > l.content.top()) {
            l.pages.emplace_back();
            y = l.content.top();
        }
        note.page = int(l.pages.size()) - 1;
        note.top = y;
        l.notes.push_back(note);
        y += note.height;
    }
}

int PrintDocument::pageCount(QPaintDevice *device) const
{
    // The first call for a device does the whole layout; later calls read the kept one.
    return int(layoutFor(device).pages.size());
}

// The caller must have set the header font on the painter already: the metrics here only place the
// lines, one under the other from top.
void PrintDocument::paintHeaderPart(QPainter &painter, const Layout &layout,
                                    const QPaintDevice *device, const QString &text, double top,
                                    Qt::Alignment align) const
{
    if (text.isEmpty())
        return;
    const QFontMetricsF fm(m_headerFont, device);
    const QStringList lines = text.split(QLatin1Char('\n'));
    double y = top;
    for (const QString &line : lines) {
        const QRectF rect(layout.content.left(), y, layout.content.width(), fm.height());
        painter.drawText(rect, int(align | Qt::AlignTop) | Qt::TextDontClip, line);
        y += fm.lineSpacing();
    }
}

void PrintDocument::paintTableRows(QPainter &painter, const Layout &layout,
                                   const QPaintDevice *device, const Segment &segment) const
{
    const PrintTable &table = m_def.tables[std::size_t(segment.table)];
    const TableLayout &tl = layout.tables[std::size_t(segment.table)];
    // front() and back() below need at least one column.
    if (tl.columns.empty())
        return;
    const double left = tl.columns.front().left;
    const double right = tl.columns.back().left + tl.columns.back().width;
    const double pad = layout.padding;

    const QFontMetricsF bodyMetrics(m_bodyFont, device);
    const QFontMetricsF boldMetrics(m_boldFont, device);
    // A PDF file writes a text object for every text it is given: it is given the glyphs
    // of a page's cells a font at a time. Other devices are given the cells' texts.
    const bool asGlyphs =
        painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf;
    GlyphBatch glyphs;
    const auto drawCell = [&](const Column &column, const QString &text, double rowTop,
                              double rowHeight, bool bold) {
        if (text.isEmpty())
            return;
        const QFontMetricsF &fm = bold ? boldMetrics : bodyMetrics;
        QString shown = text;
        // A cell prints on one line: its line breaks become spaces.
        if (shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\r'))) {
            shown.replace(QLatin1Char('\r'), QLatin1Char(' '));
            shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        const double room = std::max(0.0, column.width - 2 * pad);
        const auto leftOf = [&](double textWidth) {
            if (column.align & Qt::AlignRight)
                return column.left + column.width - pad - textWidth;
            if (column.align & Qt::AlignHCenter)
                return column.left + (column.width - textWidth) / 2;
            return column.left + pad;
        };
        // Centres the line in the row: with a row top of 100, a row height of 30, a font height of
        // 20 and an ascent of 16, the baseline is 100 + 5 + 16 = 121.
        const double baseline = rowTop + (rowHeight - fm.height()) / 2 + fm.ascent();
        const ShapedText &shaped = shaper(layout, device, bold).shape(shown);
        if (shaped.width > room) {
            // The shaped glyphs belong to the full text, so a shortened one is measured again and
            // drawn as text, on a PDF too.
            shown = fm.elidedText(shown, Qt::ElideRight, room);
            painter.drawText(QPointF(leftOf(fm.horizontalAdvance(shown)), baseline), shown);
        } else if (asGlyphs) {
            // Shaped once, painted as glyphs wherever the text comes again.
            glyphs.add(shaped, QPointF(leftOf(shaped.width), baseline - shaped.ascent));
        } else {
            painter.drawText(QPointF(leftOf(shaped.width), baseline), shown);
        }
    };

    // The heading row, on its background.
    double y = segment.top;
    painter.fillRect(QRectF(left, y, right - left, layout.headingHeight),
                     paperColourFromNumber(tl.headerBackColour));
    painter.setFont(m_boldFont);
    for (std::size_t c = 0; c < tl.columns.size(); ++c)
        drawCell(tl.columns[c], tl.headings.value(qsizetype(c)), y, layout.headingHeight, true);
    y += layout.headingHeight;
    QPen rule(Qt::black);
    // At 300 dpi this is about 2.1 units; below 144 dpi the line stays one unit wide.
    rule.setWidthF(std::max(1.0, layout.dpiY / 144.0)); // half a point
    painter.setPen(rule);
    painter.drawLine(QPointF(left, y), QPointF(right, y));

    // The column format and the body may differ in number: a column without a slot in the body
    // stays blank below its heading, and a slot without a column is not printed.
    const int columns = std::min(int(tl.columns.size()), table.body.columnCount());
    // Matches the bold font set for the heading row. It must follow the painter's font, as
    // setFont() is called only when it differs from the cell.
    bool boldNow = true;
    for (int r = segment.firstRow; r < segment.endRow; ++r) {
        for (int c = 0; c < columns; ++c) {
            const PrintedCell cell = table.body.cell(c, r);
            if (cell.text.isEmpty())
                continue;
            if (cell.bold != boldNow) {
                painter.setFont(cell.bold ? m_boldFont : m_bodyFont);
                boldNow = cell.bold;
            }
            drawCell(tl.columns[std::size_t(c)], cell.text, y, layout.rowHeight, cell.bold);
        }
        y += layout.rowHeight;
    }
    // The glyphs gathered by drawCell() reach the page only here, after the last row; for a device
    // other than a PDF the batch is empty.
    glyphs.paint(painter);
}

TextShaper &PrintDocument::shaper(const Layout &layout, const QPaintDevice *device, bool bold) const
{
    // Made at first use and kept with the layout, so a text shaped for one page can serve the
    // next. A new layout starts with none.
    std::unique_ptr<TextShaper> &shaper = layout.shapers[bold ? 1 : 0];
    if (!shaper)
        shaper = std::make_unique<TextShaper>(bold ? m_boldFont : m_bodyFont, device);
    return *shaper;
}

void PrintDocument::paintPage(QPainter &painter, int page, const QPaintDevice *layoutDevice) const
{
    // A repaint can arrive while layoutFor() turns the event loop, when m_layout is only half
    // built. Nothing is painted then, and the caller has to paint again later.
    if (m_layingOut)
        return;
    const QPaintDevice *device = layoutDevice ? layoutDevice : painter.device();
    const Layout &layout = layoutFor(device);
    if (page < 0 || page >= int(layout.pages.size()))
        return;
    painter.save();
    painter.setPen(Qt::black);

    painter.setFont(m_headerFont);
    QString left, centre, right;
    splitParts(m_def.pageHeader, &left, &centre, &right);
    paintHeaderPart(painter, layout, device, left, layout.headerTop, Qt::AlignLeft);
    paintHeaderPart(painter, layout, device, centre, layout.headerTop, Qt::AlignHCenter);
    paintHeaderPart(painter, layout, device, right, layout.headerTop, Qt::AlignRight);

    QString footLeft, footCentre, footRight;
    // The replacement is made in a copy, so m_footer keeps its "%d" for the next page. Pages count
    // from 0 here and from 1 on paper.
    const QString footer =
        QString(m_footer).replace(QLatin1String("%d"), QString::number(page + 1));
    splitParts(footer, &footLeft, &footCentre, &footRight);
    const double footerTop = layout.footerTop + QFontMetricsF(m_headerFont, device).height() / 2;
    paintHeaderPart(painter, layout, device, footLeft, footerTop, Qt::AlignLeft);
    paintHeaderPart(painter, layout, device, footCentre, footerTop, Qt::AlignHCenter);
    paintHeaderPart(painter, layout, device, footRight, footerTop, Qt::AlignRight);

    for (const Segment &segment : layout.pages[std::size_t(page)])
        paintTableRows(painter, layout, device, segment);
    // The notes are one list for the whole document, each with its page number, so the list is
    // gone through for every page.
    for (const NoteLine &note : layout.notes) {
        if (note.page == page)
            paintNote(painter, layout, device, note);
    }
    painter.restore();
}

void PrintDocument::paintNote(QPainter &painter, const Layout &layout, const QPaintDevice *device,
                              const NoteLine &note) const
{
    const QStringList &texts = m_def.endNotes[note.row];
    if (texts.isEmpty())
        return;
    const bool bold = m_def.endNoteBold(note.row);
    painter.setFont(bold ? m_boldFont : m_bodyFont);
    const QFontMetricsF fm(painter.font(), device);
    if (note.block < 0) {
        const QRectF rect(layout.content.left(), note.top, layout.content.width(), note.height);
        // Wraps in the width that layOutNotes() measured with, so the text takes the height
        // reserved for it; the extra space is split above and below.
        painter.drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, texts[0]);
        return;
    }
    const std::vector<Column> &columns = layout.noteBlocks[std::size_t(note.block)];
    for (qsizetype c = 0; c < texts.size() && std::size_t(c) < columns.size(); ++c) {
        const Column &column = columns[std::size_t(c)];
        const double room = std::max(0.0, column.width - 2 * layout.padding);
        // The room follows the column's width after its cut at the page's edge, so a long text
        // ends in an ellipsis there.
        const QString shown = fm.elidedText(texts[c], Qt::ElideRight, room);
        const QRectF rect(column.left + layout.padding, note.top, room, note.height);
        painter.drawText(rect, int(column.align) | Qt::AlignVCenter, shown);
    }
}

bool PrintDocument::print(QPrinter &printer, bool usePageRange) const
{
    int first = 0;
    int last = std::numeric_limits<int>::max();
    // The dialog counts pages from 1: pages 3 to 5 become 2 to 4 here. An end page of 0 leaves the
    // range open to the last page.
    if (usePageRange && printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = printer.toPage() > 0 ? printer.toPage() - 1 : last;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const int pages = pageCount(&printer);
    // Cuts the range to the pages there are. If it starts beyond them, the loop does not run and
    // no page is painted.
    last = std::min(last, pages - 1);
    for (int page = first; page <= last; ++page) {
        // The share of the chosen pages already done: 0, 1/3 and 2/3 for three pages. The divisor
        // is at least 1 whenever the loop runs.
        text::checkpoint(double(page - first) / (last - first + 1));
        // begin() has opened the first sheet already, so a new page is asked for only between two
        // pages.
        if (page > first)
            printer.newPage();
        paintPage(painter, page);
    }
    return painter.end();
}

bool PrintDocument::print(QPagedPaintDevice &device) const
{
    QPageLayout layout = device.pageLayout();
    layout.setOrientation(orientation());
    // The minimum goes first, because QPageLayout refuses margins below it. The layout is set
    // before painting begins, so that it holds for the first page and for the size from which the
    // pages are counted.
    layout.setMinimumMargins(QMarginsF());
    layout.setMargins(QMarginsF());
    device.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const int pages = pageCount(&device);
    for (int page = 0; page < pages; ++page) {
        text::checkpoint(double(page) / pages);
        if (page > 0)
            device.newPage();
        paintPage(painter, page);
    }
    return painter.end();
}

} // namespace tabulo::printing
