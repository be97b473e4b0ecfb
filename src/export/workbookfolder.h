#pragma once

#include "core/error.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryFile>

#include <functional>

// Where the program keeps the workbooks it writes: one folder of its own under the
// user's cache folder. The program never deletes a workbook there; the user's system
// may clear the cache as it does with any other.
namespace tabulo::exporting {

// The folder, made when it is first asked for; raises WorkbookNotWritten when it
// cannot be made.
QString workbookFolder();
// The folder's path, whether or not it is made yet.
QString workbookFolderPath();

// The file name of a workbook from the title it shows and the time of the export,
// "Nominal Ledger Entries 2026-05-14 10.32.05.xlsx"; attempt 2 and on add " (2)" and
// so on, for a name already taken. Characters a file name cannot hold become "_".
QString workbookFileName(const QString &title, const QDateTime &when, int attempt);

// "The workbook could not be written to <folder>: <reason>"
QString workbookNotWrittenText(const QString &folder, const QString &reason);

// A workbook that could not be written into the folder, and the reason the system (or
// a check of the written file) gave: "No space left on device". Its description is
// the text above.
class WorkbookNotWritten final : public TabuloError
{
public:
    WorkbookNotWritten(const QString &folder, const QString &reason);
    const QString &folder() const { return m_folder; }
    const QString &reason() const { return m_reason; }

private:
    QString m_folder;
    QString m_reason;
};

// What the writer asks of the file system for its files in the folder: to make one,
// and to write to one. A test can have the system refuse them: the refusal returns
// the error number the system would give (EACCES, ENOSPC), or 0 to let the step go
// ahead. An empty refusal, as at the start, refuses nothing.
enum class FileStep { Create, Write };
using FileRefusal = std::function<int(FileStep)>;
void setFileRefusal(FileRefusal refusal);

// A temporary file of the writer's own in the workbook folder, made from a template
// ("XXXXXX" becomes six letters) with exclusive creation and removed when it goes
// unless told otherwise. Its writes go through the refusal above, and it keeps the
// system's reason for the first write or flush that failed.
class FolderFile final : public QTemporaryFile
{
public:
    FolderFile(const QString &folder, const QString &nameTemplate);
    // Makes and opens the file; raises WorkbookNotWritten when it cannot be made.
    void create();
    // Flushes what is buffered; raises WorkbookNotWritten when the system refuses.
    void flushOrRaise();
    // Raises WorkbookNotWritten for a write, flush or seek that failed.
    [[noreturn]] void raiseFailure() const;
    // The reason the first failed write, flush or seek was given; empty while none
    // failed.
    QString failure() const;
    const QString &folder() const { return m_folder; }

protected:
    qint64 writeData(const char *data, qint64 size) override;

private:
    QString m_folder;
    QString m_failure;
};

} // namespace tabulo::exporting
