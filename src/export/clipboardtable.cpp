/*
 * Builds the HTML table that goes on the clipboard beside the plain text. The caller hands over
 * the text ready-made, while the table is built here from the grid's current selection, so the
 * selection has to be made before the call. Each visible cell becomes an empty cell, a number or a
 * guarded text, and its content is escaped on the way into the output.
 */
#include "clipboardtable.h"

#include "export/sheetxml.h"
#include "export/spreadsheettext.h"
#include "grid/gridmodel.h"
#include "text/values.h"

#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace tabulo::exporting {
namespace {

// A cell's text in HTML: entities for the markup's characters, a line break inside
// the text as a break between the cell's lines.
void appendHtmlText(QByteArray &out, QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        // A CR LF pair counts as one break: "a\r\nb" gives "a<br/>b". A CR on its own gives a
        // break too.
        case '\r':
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "<br/>";
            break;
        case '\n':
            out += "<br/>";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

QByteArray htmlTable(const GridModel &grid, const CellRange &range)
{
    // x:num and mso-number-format are the marks one spreadsheet reads, sdval and sdnum
    // those of the other.
    QByteArray out = "<html xmlns:x=\"urn:schemas-microsoft-com:office:excel\"><head>"
                     "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>"
                     "</head><body><table>";
    // The range is cut to the grid. With no rows r2 is -1, the loop does not run and the table
    // comes out empty.
    const int r1 = std::max(range.row1, 0), r2 = std::min(range.row2, grid.Rows() - 1);
    const int c1 = std::max(range.col1, 0), c2 = std::min(range.col2, grid.Cols() - 1);
    QByteArray number;
    QByteArray safe;
    for (int r = r1; r <= r2; ++r) {
        if (grid.RowHidden(r))
            continue;
        out += "<tr>";
        for (int c = c1; c <= c2; ++c) {
            if (grid.ColHidden(c))
                continue;
            const QByteArrayView text = grid.textUtf8(r, c);
            if (text.isEmpty()) {
                out += "<td></td>";
            } else if (const std::optional<double> value = text::readNumber(text);
                       value && std::isfinite(*value)) {
                // The attributes carry the exact value, the content the text as the grid holds it.
                // Infinities and NaN never get here: they go out as text.
                number.clear();
                exporting::sheetxml::appendNumber(number, *value);
                out += "<td x:num=\"" + number + "\" sdval=\"" + number + "\">";
                appendHtmlText(out, text);
                out += "</td>";
            } else {
                out += "<td style=\"mso-number-format:'\\@'\" sdnum=\"1033;0;@\">";
                safe.clear();
                // The guard comes before the escaping, so that it judges the cell's own characters
                // and not those of an entity.
                appendSpreadsheetSafe(safe, text);
                appendHtmlText(out, safe);
                out += "</td>";
            }
        }
        out += "</tr>";
    }
    out += "</table></body></html>";
    return out;
}

void setClipboardTable(QClipboard &board, const QString &text, const GridModel &grid)
{
    // Without a parent: the clipboard takes ownership in setMimeData.
    auto *data = new QMimeData;
    data->setText(text);
    const CellRange range = grid.ReadSelection();
    // Widened before multiplying: 100,000 rows by 50,000 columns would overflow an int. Hidden
    // cells count too, and a reversed range counts as 0.
    const qint64 cells = qint64(std::max(0, range.row2 - range.row1 + 1)) *
                         qint64(std::max(0, range.col2 - range.col1 + 1));
    if (!text.isEmpty() && cells <= kHtmlCellLimit)
        data->setData(QStringLiteral("text/html"), htmlTable(grid, range));
    board.setMimeData(data);
}

} // namespace tabulo::exporting
