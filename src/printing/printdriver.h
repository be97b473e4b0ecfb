#pragma once

#include "printing/printdefinition.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tabulo {
class GridModel;
}

// The print driver: turns a grid of the analysis window (heading rows 0 to 3, data
// from row 4) into a print definition of one table holding the visible data rows as
// the texts to print.
namespace tabulo::printing {

// printBraces "(B" prints negative numbers in braces, any other value with a minus.
// The ledger grid (its Name ends in "3") prints from column 2, the level grids from
// column 3. Hidden columns and columns of no width are left out.
PrintDefinition buildPrintDefinition(const GridModel &grid, const QString &printBraces);

// The text printed for one grid cell: numbers formatted "#,##0.00" (a space after a
// positive number lines it up with the ")" of a negative one in braces), booleans as
// "Y"/"N", bold and light grey cells enclosed in the bold group "{\b " ... "}".
QString printCellText(const GridModel &grid, int row, int col, int firstPrintedCol, bool braces);
// The same for a stored text of a column of the given data type, before any bold mark;
// the first printed column is never formatted.
QString printedText(QByteArrayView stored, int dataType, bool firstPrinted, bool braces);
// Whether a cell prints bold: bold, or on light grey.
bool printsBold(const GridModel &grid, int row, int col);

// A column's total as the ledger's view shows it: the ledger column it belongs to now
// (-1: gone), its heading, and its amount as a plain number (or why there is none).
struct PrintedTotal
{
    int column = -1;
    QString heading;
    QString amount;
};

// The rows that open the account printed under a ledger: the lines shown ("55 lines"),
// then the heading and total of each of the columns that print, its number formatted
// as the table formats numbers (in braces with printBraces "(B").
QList<QStringList> ledgerTotalRows(const GridModel &ledger, int lines,
                                   const QList<PrintedTotal> &totals, const QString &printBraces);

// Marks a text as printed bold, and reads such a mark back.
QString boldMark(const QString &text);
// True when utf8 is "{\b " + text + "}"; *inner then views the text.
bool isBoldMarked(QByteArrayView utf8, QByteArrayView *inner = nullptr);

} // namespace tabulo::printing
