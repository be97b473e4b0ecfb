#pragma once

#include "core/error.h"
#include "export/automation.h"
#include "export/packagecheck.h"

#include <QFile>
#include <QString>

#include <functional>
#include <vector>

namespace tabulo {
class StepProgress;
}

namespace tabulo::automation {

// A workbook that was not written: the folder it was to go to and why not.
class WorkbookWriteError final : public TabuloError
{
public:
    WorkbookWriteError(const QString &folder, const QString &reason)
        : TabuloError(
              Error::ObjectDefined,
              QStringLiteral("The workbook cannot be written to %1: %2").arg(folder, reason)),
          m_folder(folder), m_reason(reason)
    {
    }
    const QString &folder() const { return m_folder; }
    const QString &reason() const { return m_reason; }

private:
    QString m_folder;
    QString m_reason;
};

// Writes the workbook as an .xlsx file in the workbook folder, under a name made from
// the title and the workbook's time that no other file has (see workbookfolder.h), and
// returns its path. The file appears under that name only when it is complete and has
// been read back whole (checkPackage); a package that fails the check is removed and
// raises WorkbookWriteError naming the part. Raises TabuloError when it cannot be
// written. Touches nothing but the workbook and its file, so that it can run in a
// thread of its own; progress, when given, says how far it has come.
QString writeWorkbookFile(Workbook &book, const QString &title, StepProgress *progress = nullptr);

// For tests, as a disk that fails under the writer: called with the path of each
// package written, before it is read back. An empty function removes it.
void setWrittenPackageHook(std::function<void(const QString &path)> hook);

// Writes the workbook's .xlsx package into an open, empty, seekable file, and returns
// how its sheets were put together, for the read-back.
//
// The workbook library writes the package: the workbook with its sheet names and
// filter ranges, the style table, the document's properties and the rest. The sheets'
// XML, which holds the rows, is written here and put in the library's place, for two
// reasons: every number must go out as the shortest text that reads back as exactly
// its value (the library writes sixteen digits through the C locale's printf, so
// -93.6 arrives as -93.59999999999999 and a comma may stand for the point), and a
// sheet of a million rows must be compressed on every core rather than on one.
std::vector<PiecedEntry> writeXlsxPackage(Workbook &book, QFile &out,
                                          StepProgress *progress = nullptr);

} // namespace tabulo::automation
