#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Opens a written workbook with the user's spreadsheet program. The program is, in
// order: the command in the environment setting TABULO_SPREADSHEET (split like a
// command line, the workbook's path appended as one more argument), "soffice --calc"
// when soffice is on the PATH, else the desktop's default opener. Programs are started
// directly, never through a shell, so that no part of a path is ever read as a command.
namespace tabulo::automation {

struct LaunchCommand
{
    QString program;
    QStringList arguments;
};

// The command that opens the workbook at path, or nothing when only the desktop's own
// opener (QDesktopServices) is left.
std::optional<LaunchCommand> spreadsheetCommand(const QString &workbookPath);

// Whether there is a program to open workbooks with: the program of the setting can
// be found, or soffice, or the desktop's opener. Checked when the application is
// created, so that a missing program fails the export before any cell is written.
bool spreadsheetProgramAvailable();

// Starts the program on the workbook and returns at once; raises TabuloError when no
// program could be started.
void openWorkbook(const QString &workbookPath);

} // namespace tabulo::automation
