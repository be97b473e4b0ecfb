#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A summary's own workbook, written through libxlsxwriter: the summary as a sheet of
// numbers in the grid's formats with its cast line under it, and its bars as a native
// chart over a block of that sheet, so that the chart follows the sheet's numbers in
// the spreadsheet. The ledger's export is not this one.
namespace tabulo::exporting {

struct SummarySheet
{
    enum class Kind { Text, Count, Amount, Percent };

    QString title; // the sheet's first line and the workbook's file name
    QStringList headings;
    QList<Kind> kinds; // one a heading
    // One a group: a QString for a text, a double for a number (a percent as 12.5 for
    // 12.5%), an invalid QVariant for an empty cell.
    QList<QList<QVariant>> rows;
    QString castLine;
    bool castFails = false; // the cast line is written in red
    // The chart's bars: their labels and amounts, what the amounts are, and whether
    // they stand as columns (a date summary) rather than bars.
    QStringList barLabels;
    QList<double> barAmounts;
    QString barHeading;
    bool columns = false;
};

// Writes the workbook into the program's workbook folder and returns its path; raises
// exporting::WorkbookNotWritten when it cannot be written.
QString writeSummaryWorkbook(const SummarySheet &sheet);

} // namespace tabulo::exporting
