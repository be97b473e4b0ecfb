#pragma once

#include "export/packagecheck.h"

#include <QFile>
#include <QString>

#include <functional>
#include <vector>

namespace tabulo {
namespace text {
class StepProgress;
}
} // namespace tabulo

namespace tabulo::exporting {

class Workbook;

// The writer's own files and folders in the workbook folder while it works, named from
// these templates by QTemporaryFile and QTemporaryDir ("XXXXXX" becomes six letters):
//   .tabulo-workbook-XXXXXX.part  the workbook until it is complete (writeWorkbookFile)
//   .tabulo-package-XXXXXX/       the package the workbook library writes, with the
//                                 library's own files in it (writeXlsxPackage)
//   .tabulo-cells-XXXXXX          a sheet's cells (cellspool.cpp)
//   .tabulo-texts-XXXXXX          a sheet's texts (cellspool.cpp)
// minizip, which puts the package together, writes straight into the .part file and
// names no file of its own. A kill in the middle of an export leaves them behind, and
// removeWriterLeftovers goes by this list: keep it true when the writer names another
// file.
inline constexpr char kPartFileTemplate[] = ".tabulo-workbook-XXXXXX.part";
inline constexpr char kPackageFolderTemplate[] = ".tabulo-package-XXXXXX";
inline constexpr char kCellsFileTemplate[] = ".tabulo-cells-XXXXXX";
inline constexpr char kTextsFileTemplate[] = ".tabulo-texts-XXXXXX";
struct WriterLeftover
{
    const char *nameTemplate;
    bool folder;
};
inline constexpr WriterLeftover kWriterLeftovers[] = {{kPartFileTemplate, false},
                                                      {kPackageFolderTemplate, true},
                                                      {kCellsFileTemplate, false},
                                                      {kTextsFileTemplate, false}};

// Removes from the workbook folder what earlier exports cut short left there: the
// entries of the list above, by their exact names, that are of their kind (a file, a
// folder; never a link) and older than an hour, a folder with all it holds. An export
// still running changes its files within seconds; nothing else is touched, and what
// cannot be removed stays.
void removeWriterLeftovers();

// Writes the workbook as an .xlsx file in the workbook folder, under a name made from
// the title and the workbook's time that no other file has (see workbookfolder.h), and
// returns its path. The file appears under that name only when it is complete and has
// been read back whole (checkPackage), and only where nothing had the name (a file, a
// folder, a link, a link to nothing): a name taken is skipped for the next. Raises
// WorkbookNotWritten (workbookfolder.h) when the system refuses to make or write it or
// the written file fails the read-back (which names the part; the file is removed),
// TabuloError for another failure. Touches nothing but the workbook and its file, so
// that it can run in a thread of its own; progress, when given, says how far it has
// come.
QString writeWorkbookFile(Workbook &book, const QString &title,
                          text::StepProgress *progress = nullptr);

// For tests, as a disk that fails under the writer: called with the path of each
// package written, before it is read back. An empty function removes it.
void setWrittenPackageHook(std::function<void(const QString &path)> hook);

// Writes the workbook's .xlsx package into an open, empty, seekable file, and returns
// how its sheets were put together, for the read-back.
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
std::vector<PiecedEntry> writeXlsxPackage(Workbook &book, QFile &out,
                                          text::StepProgress *progress = nullptr);

} // namespace tabulo::exporting
