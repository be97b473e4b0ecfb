#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// How the grid's own formats, colours and names become the workbook's: the column
// format cells' display patterns as the spreadsheet's number format codes, colour
// numbers as RGB back colours, and titles as sheet names. No widgets.
namespace tabulo::exporting {

// The spreadsheet's number format code for a grid column's display pattern and data
// type code: the figures of a numeric column ("#,##0.00", "0", "#,##0", and the
// named "Standard", "Fixed" and "Percent") and the days of a date column
// ("dd/mm/yyyy", "d-mmm-yyyy"). None where the grid shows the stored text as it is:
// other columns, an empty pattern, a date pattern without day, month or year.
std::optional<QString> workbookNumberFormat(const QString &pattern, int dataType);

// The back colour a cell shows as 0xRRGGBB, or none for a cell without a colour of
// its own (no colour, or the white of a cleared cell). System colours are those of
// the application's palette.
std::optional<std::int32_t> backColourRgb(int colourNumber);

// A sheet name from a report type or a level's name: the characters XML cannot carry
// become U+FFFD, white space runs one space, the characters a sheet name cannot hold
// "-", at most 31 characters, "fallback" when nothing is left. A
// number above 1 is added as " (n)" for the sheets that continue a long grid.
QString sheetName(const QString &wanted, const QString &fallback, int number = 1);

// A reference to a column's cells from row1 to row2 (1-based) of the named sheet, in
// the form a formula takes it: 'Sheet name'!G5:G100.
QString columnReference(const QString &sheet, int col, int row1, int row2);

// The formula of a totals cell: the sum of the cells of the ranges that the
// spreadsheet's filter leaves visible (SUBTOTAL 109), one term for each sheet.
QString visibleTotalFormula(const QStringList &references);

} // namespace tabulo::exporting
