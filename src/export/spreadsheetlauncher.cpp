#include "spreadsheetlauncher.h"

#include "core/error.h"
#include "export/automation.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace tabulo::automation {
namespace {

Q_LOGGING_CATEGORY(lcLauncher, "tabulo.export.launcher", QtInfoMsg)

} // namespace

std::optional<LaunchCommand> spreadsheetCommand(const QString &workbookPath)
{
    const QString setting = qEnvironmentVariable("TABULO_SPREADSHEET").trimmed();
    if (!setting.isEmpty()) {
        QStringList parts = QProcess::splitCommand(setting);
        if (!parts.isEmpty()) {
            LaunchCommand command;
            command.program = parts.takeFirst();
            command.arguments = parts;
            command.arguments.append(workbookPath);
            return command;
        }
    }
    if (const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        !soffice.isEmpty())
        return LaunchCommand{soffice, {QStringLiteral("--calc"), workbookPath}};
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        !opener.isEmpty())
        return LaunchCommand{opener, {workbookPath}};
#endif
    return std::nullopt;
}

bool spreadsheetProgramAvailable()
{
    const std::optional<LaunchCommand> command = spreadsheetCommand(QString());
    if (!command) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        return true; // the desktop's own opener
#else
        return false;
#endif
    }
    const QString &program = command->program;
    if (QDir::fromNativeSeparators(program).contains(QLatin1Char('/'))) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

void openWorkbook(const QString &workbookPath)
{
    const std::optional<LaunchCommand> command = spreadsheetCommand(workbookPath);
    if (command) {
        qCDebug(lcLauncher) << "starting" << command->program << command->arguments;
        if (QProcess::startDetached(command->program, command->arguments))
            return;
        throw TabuloError(
            Error::CannotCreateObject,
            QStringLiteral("The spreadsheet program %1 cannot be started").arg(command->program));
    }
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(workbookPath)))
        return;
    throw TabuloError(
        Error::CannotCreateObject,
        QStringLiteral("No spreadsheet program is available to open %1").arg(workbookPath));
}

} // namespace tabulo::automation
