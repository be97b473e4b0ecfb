#pragma once

#include "export/workbookexport.h"

#include <QByteArrayView>
#include <QString>
#include <Qt>

// Taking a grid out of the program: the Export command, which sends the visible cells
// of a grid to a new spreadsheet workbook and falls back to the clipboard when that
// fails, and the copy key, which puts the whole grid on the clipboard.
namespace tabulo {
class GridModel;
}

namespace tabulo::exporting {

inline const QString kClipboardNotice = QStringLiteral("Grid saved to clipboard");
inline const QString kNoticeTitle = QStringLiteral("KV Report");
inline const QString kApplicationCaption = QStringLiteral("Export");

enum class ExportOutcome { Spreadsheet, Clipboard };

// The Export command on the grid of the current page. Rows and columns that are
// hidden are left out and the rest packed together; of the first row written only its
// first three cells go out; the caption row (row 2) goes out empty; dd/mm/yyyy dates
// are written as dd-mmm-yyyy; the formats and structure around them are those of
// workbookexport.h, and the extras' source rows, when there are any, go to a sheet
// "Source" after the grid's sheets. First, what earlier exports cut short left in the
// workbook folder goes (xlsxfile.h). When the spreadsheet path fails anywhere, columns
// 3 to last of the grid go to the clipboard instead and the user is told so; when the
// workbook could not be written, a second box says where and why; when it was written
// but the spreadsheet program is missing, cannot start or ends with an error soon
// after its start, a second box names the workbook's path. A null grid (a page without
// one) raises TabuloError before anything is touched; an error of the clipboard
// fallback reaches the caller too. Texts longer than a cell holds are cut, and a box
// says which, after the others whenever a workbook was written.
ExportOutcome exportGrid(GridModel *grid, const ExportExtras &extras = {});

// The box after the clipboard's when the workbook could not be written: "The workbook
// could not be written to <folder>: <reason>".
void showWorkbookNotWritten(const QString &folder, const QString &reason);

// The clipboard fallback on its own: selects rows 0 to last, columns 3 to last, puts
// the selection's text on the clipboard and shows the notice.
void copyToClipboardWithNotice(GridModel &grid);

// What the copy key does (the key is drilldown::isCopyKey): selects the whole grid and
// puts its text on the clipboard, with no message.
void copyGridToClipboard(GridModel &grid);

// Both copies put each cell on the clipboard in its spreadsheet-safe form: a text that
// a spreadsheet would run as a formula gets a single quote in front (spreadsheettext.h).

// A valid date written dd/mm/yyyy becomes dd-mmm-yyyy with the month's three
// lower-case letters ("05/03/2004" gives "05-mar-2004"); any other text, a date-shaped
// one that is no valid date included, comes back unchanged.
QString rewriteDate(const QString &text);
// The same on UTF-8: true, with the rewritten text in out, when the text is rewritten.
bool rewriteDate(QByteArrayView text, char (&out)[11]);

} // namespace tabulo::exporting
