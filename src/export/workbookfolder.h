#pragma once

#include <QDateTime>
#include <QString>

// Where the program keeps the workbooks it writes: one folder of its own under the
// user's cache folder. The program never deletes a workbook there; the user's system
// may clear the cache as it does with any other.
namespace tabulo::automation {

// The folder, made when it is first asked for; raises TabuloError when it cannot be
// made.
QString workbookFolder();

// The file name of a workbook from the title it shows and the time of the export,
// "Nominal Ledger Entries 2026-05-14 10.32.05.xlsx"; attempt 2 and on add " (2)" and
// so on, for a name already taken. Characters a file name cannot hold become "_".
QString workbookFileName(const QString &title, const QDateTime &when, int attempt);

} // namespace tabulo::automation
