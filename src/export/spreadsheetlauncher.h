#pragma once

#include "export/automation.h"

#include <QString>
#include <QStringList>

#include <optional>

// Opens a written workbook with the user's spreadsheet program. The program is, in
// order: the command in the environment setting TABULO_SPREADSHEET (split like a
// command line, the workbook's path appended as one more argument), "soffice --calc"
// when soffice is on the PATH, else the desktop's default opener. Programs are started
// directly, never through a shell, so that no part of a path is ever read as a command.
namespace tabulo::exporting {

struct LaunchCommand
{
    QString program;
    QStringList arguments;
};

// The command that opens the workbook at path, or nothing when only the desktop's own
// opener (QDesktopServices) is left.
std::optional<LaunchCommand> spreadsheetCommand(const QString &workbookPath);

// How long after its start a program that ends with an error still counts as having
// failed to open the workbook.
constexpr int kLaunchWatchMs = 5000;

// Starts the program on the workbook and returns once it runs; raises TabuloError when
// there is no program or it cannot be started. When it ends with an error (a non-zero
// exit code or a crash) within kLaunchWatchMs, onLateFailure is called from the event
// loop. The program is left running when this program ends.
void openWorkbook(const QString &workbookPath, const LaunchFailure &onLateFailure = {});

} // namespace tabulo::exporting
