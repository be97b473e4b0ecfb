/*
 * Chooses a program to show a workbook and starts it without waiting for it to end.
 * spreadsheetCommand() decides what to run, and openWorkbook() starts it or, with no command,
 * hands the file to the desktop. Failure is reported in two ways: what goes wrong before the
 * program runs is thrown from openWorkbook(), while an early bad end afterwards reaches the
 * caller's callback through a LaunchWatch. That callback depends on a running event loop.
 */
#include "spreadsheetlauncher.h"

#include "core/error.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <vector>

namespace tabulo::exporting {
namespace {

Q_LOGGING_CATEGORY(lcLauncher, "tabulo.export.launcher", QtInfoMsg)

// Watches a started spreadsheet program for an early error. It owns the process and
// goes when the process ends; a program still running when this program ends is left
// running, so the watch is never destroyed while its process runs.
class LaunchWatch final : public QObject
{
public:
    LaunchWatch(QProcess *process, QString path, LaunchFailure onFailure)
        : m_path(std::move(path)), m_onFailure(std::move(onFailure))
    {
        live().push_back(this);
        // As a child of the watch, the process is deleted along with it.
        process->setParent(this);
        m_started.start();
        connect(process, &QProcess::finished, this,
                [this, process](int code, QProcess::ExitStatus status) {
                    const bool failed = status == QProcess::CrashExit || code != 0;
                    // A bad exit after this time is taken as the end of a normal session and is
                    // not reported. The clock starts with the watch, once the program is running.
                    if (failed && m_onFailure && m_started.elapsed() <= kLaunchWatchMs) {
                        const QString reason =
                            status == QProcess::CrashExit
                                ? QStringLiteral("%1 crashed").arg(process->program())
                                : QStringLiteral("%1 ended with exit code %2")
                                      .arg(process->program())
                                      .arg(code);
                        qCWarning(lcLauncher).noquote() << reason;
                        m_onFailure(m_path, reason);
                    }
                    // The process is still emitting its signal here and belongs to the watch, so
                    // deletion has to wait for the event loop.
                    deleteLater();
                });
    }
    ~LaunchWatch() override { std::erase(live(), this); }
    LaunchWatch(const LaunchWatch &) = delete;
    LaunchWatch &operator=(const LaunchWatch &) = delete;

private:
    // The watches of programs still running, kept from a pointer that lives to the
    // end so that a watch left at the end is not taken for a leak.
    static std::vector<LaunchWatch *> &live()
    {
        static auto *watches = new std::vector<LaunchWatch *>;
        return *watches;
    }

    QString m_path;
    LaunchFailure m_onFailure;
    QElapsedTimer m_started;
};

[[noreturn]] void cannotStart(const QString &what)
{
    throw TabuloError(Error::CannotCreateObject, what);
}

} // namespace

std::optional<LaunchCommand> spreadsheetCommand(const QString &workbookPath)
{
    const QString setting = qEnvironmentVariable("TABULO_SPREADSHEET").trimmed();
    if (!setting.isEmpty()) {
        // Splits the setting as a command line, with quotes around parts that hold spaces:
        // "soffice --calc" gives the program, one argument and then the workbook's path. The
        // setting wins over anything found on the search path.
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
    // xdg-open passes the file on to the desktop's own choice of program, so the watch sees the
    // end of xdg-open, not of the spreadsheet.
    if (const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        !opener.isEmpty())
        return LaunchCommand{opener, {workbookPath}};
#endif
    return std::nullopt;
}

void openWorkbook(const QString &workbookPath, const LaunchFailure &onLateFailure)
{
    const std::optional<LaunchCommand> command = spreadsheetCommand(workbookPath);
    if (!command) {
        // Here the desktop starts the program, so there is no process to watch and onLateFailure
        // is never called.
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(workbookPath)))
            return;
        cannotStart(QStringLiteral("No spreadsheet program is available to open %1")
                        .arg(QDir::toNativeSeparators(workbookPath)));
    }
    qCDebug(lcLauncher) << "starting" << command->program << command->arguments;
    auto *process = new QProcess;
    process->setProgram(command->program);
    process->setArguments(command->arguments);
    // Nobody reads the program's output. Through the default pipes it would pile up in memory, and
    // the pipes would break if this program ended first.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // Blocks the caller until the program has started, for at most this long; a timeout counts as
    // a failure.
    if (!process->waitForStarted(kLaunchWatchMs)) {
        // The text must be taken before the process that holds it is deleted.
        const QString why = process->errorString();
        delete process;
        cannotStart(QStringLiteral("The spreadsheet program %1 cannot be started: %2")
                        .arg(command->program, why));
    }
    // The watch takes over the process and deletes itself when that ends, so no pointer to it is
    // kept here.
    new LaunchWatch(process, workbookPath, onLateFailure);
}

} // namespace tabulo::exporting
