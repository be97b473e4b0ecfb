#pragma once

#include <QByteArray>
#include <QString>

class QClipboard;

// The clipboard for spreadsheets: beside the tab-separated text, an HTML table of the
// same cells in which numbers are marked as numbers with their exact values and texts
// as texts, in their safe form (see spreadsheettext.h), so that a paste into a
// spreadsheet keeps the figures as figures and never makes a text a formula.
namespace tabulo {
class GridModel;
struct CellRange;
} // namespace tabulo

namespace tabulo::exporting {

// Ranges of more cells than this go on the clipboard as text only: a table of a
// million rows would take more memory than the paste it serves is worth.
constexpr qint64 kHtmlCellLimit = 1'000'000;

// The visible cells of the range as an HTML table in UTF-8; hidden rows and columns
// are left out, as in the grid's selection text.
QByteArray htmlTable(const GridModel &grid, const CellRange &range);

// Puts the text and, within kHtmlCellLimit, the HTML table of the grid's selection on
// the clipboard.
void setClipboardTable(QClipboard &board, const QString &text, const GridModel &grid);

} // namespace tabulo::exporting
