#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The sheet the Export command fills from a grid. The cells are those the export has
// always written: the visible rows and columns packed together, of the first row only
// its first three cells, the caption row (row 2) empty, dd/mm/yyyy dates rewritten as
// dd-mmm-yyyy, every value set as typed text. Around them the workbook gets the
// grid's structure: the column formats as number formats, the heading rows bold and
// frozen, each cell's own bold and back colour (but not the colours of the program's
// selection: the cursor cells and a layout's marked columns), the sheet's name, the
// document's title and subject; on the ledger negative figures in red, an AutoFilter
// on the column titles and a totals row that follows the spreadsheet's filter; on
// Level 1/2 an outline of each group's code rows. A grid longer than a sheet goes on
// over further sheets, each with the heading rows again. Where the grid's lines come
// from, when the export is told, follows on a sheet of its own, "Source".
//
// Every column is as wide as its contents, but for the title rows above the column
// titles (and the title lines of the source), whose texts run on over the cells beside
// them. Every sheet prints one page wide, in landscape when the grid's visible columns
// from column 3 on are wider than 9,750 twips (as the print decides), with its rows
// down to the column titles on every page and a footer of the sheet's name and the
// page's number.
namespace tabulo {
class GridModel;
}
namespace tabulo::exporting {
class Workbook;
}

namespace tabulo::exporting {

// Which of the program's grids is exported.
enum class GridKind { Plain, Ledger, Level1, Level2, Level12 };

// What the export knows of the grid beside its cells.
struct ExportExtras
{
    GridKind kind = GridKind::Plain;
    // The ledger's columns marked for totals, as grid column indexes in column order.
    QList<int> totalColumns;
    // Where the grid's lines come from, one row of texts a sheet row; none: no sheet.
    // A row of one text is a title line; the rows listed in sourceHeadingRows (0-based)
    // are headings, shown bold; the cells of a row at the columns listed for it in
    // sourceAmountColumns are amounts, shown as numbers with two decimals or as many
    // as they have. Every other cell is a text.
    QList<QStringList> sourceRows;
    QList<int> sourceHeadingRows;
    QList<QList<int>> sourceAmountColumns;
};

// The label of the ledger's totals row: "Total (1,234 lines)", over every sheet.
QString totalsLabel(qint64 lines);
// The name of the sheet of the source rows.
inline const QString kSourceSheetName = QStringLiteral("Source");

// Fills the workbook, whose active sheet is empty, from the grid: the grid's sheets,
// then the source rows' sheet when there are source rows.
void fillWorkbook(const GridModel &grid, exporting::Workbook &book, const ExportExtras &extras);

// The text of the box after an export whose texts were longer than a cell holds and
// were cut (exporting::Worksheet::cutCells), empty when none was: "3 cells were
// longer than a spreadsheet cell holds and were cut: Details in sheet rows 12, 40,
// 977". Each column's cells are listed under its title on the grid (on the source rows'
// sheet, and for an untitled column, "column B"), with the sheet's name after them
// when the workbook has more than one sheet; at most ten rows, then "and N more".
QString cutCellsNotice(const GridModel &grid, exporting::Workbook &book,
                       const ExportExtras &extras);

// The text of the box that names a workbook the spreadsheet program did not open.
QString workbookSavedNotice(const QString &path);

// On Level 1/2, for every grid row, whether it is one of a group's detail rows: the
// rows from the first "Code" row after the previous "Group" or "Formula" row up to the
// row before the next "Group" row, which is their summary. Rows of a run that ends in
// a "Formula" row, or at the end, belong to no group.
QList<bool> groupDetailRows(const GridModel &grid);

} // namespace tabulo::exporting
