#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Cell texts in the form a spreadsheet takes them in as typed input. A spreadsheet that
// is handed "=HYPERLINK(...)" or "=cmd|' /C calc'!A0" runs it as a formula; every
// text that leaves the program for a spreadsheet as plain text (the clipboard, and any
// later text or HTML form of it) is written through here so that it arrives as the
// text the grid shows.
namespace tabulo {
class GridModel;
}

namespace tabulo::exporting {

// Whether a spreadsheet would take the text as a formula: it does not read as a number
// and its first character other than a space is "=", "+", "-", "@", a tab or a carriage
// return. Leading spaces do not protect a text: a spreadsheet that trims its input
// (LibreOffice's "Trim spaces") makes a formula of " =1+1". "-12.5" and "+3" read as
// numbers and are no formulas.
bool readsAsFormula(QByteArrayView utf8);
bool readsAsFormula(QStringView text);

// The text with a single quote in front when a spreadsheet would take it as a formula
// (the quote tells a spreadsheet that the rest is text); any other text exactly as it
// is.
QString spreadsheetSafeText(QStringView text);
// The same on UTF-8, appended to out.
void appendSpreadsheetSafe(QByteArray &out, QByteArrayView utf8);

// The grid's selected range as clipboard text (cells separated by tabs, rows by
// carriage returns, hidden rows and columns left out), every cell in its safe form.
QString spreadsheetSafeSelectionText(const GridModel &grid);

} // namespace tabulo::exporting
