#pragma once

#include <QFile>
#include <QString>

#include <vector>

namespace tabulo {
class StepProgress;
}

namespace tabulo::automation {

class Workbook;

// Writes the workbook as an .xlsx file in the workbook folder, under a name made from
// the title and the workbook's time that no other file has (see workbookfolder.h), and
// returns its path. The file appears under that name only when it is complete. Raises
// TabuloError when it cannot be written. Touches nothing but the workbook and its file,
// so that it can run in a thread of its own; progress, when given, says how far it has
// come.
QString writeWorkbookFile(Workbook &book, const QString &title, StepProgress *progress = nullptr);

// Writes the workbook's .xlsx package into an open, empty, seekable file.
//
// The workbook library writes the package (librarypackage.h, which holds all that is
// taken from the library): the workbook with its sheet names and filter ranges, the
// style table, the document's properties and the rest. The package's entries are copied
// as they are stored (zippackage.h); the sheets' XML, which holds the rows, is written
// here and put in the library's place, for two reasons: every number must go out as
// the shortest text that reads back as exactly its value (the library writes sixteen
// digits through the C locale's printf, so -93.6 arrives as -93.59999999999999 and a
// comma may stand for the point), and a sheet of a million rows must be compressed on
// every core rather than on one (parallel.h's inOrder, deflatepiece.h).
void writeXlsxPackage(Workbook &book, QFile &out, StepProgress *progress = nullptr);

} // namespace tabulo::automation
