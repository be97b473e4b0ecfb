#include "shell/application.h"

#include "core/messages.h"
#include "core/programend.h"
#include "shell/commandline.h"
#include "shell/frmanalyze.h"
#include "shell/mdimain.h"
#include "shell/qtmessages.h"

#include <QApplication>
#include <QIcon>

namespace tabulo {
namespace {

bool g_ending = false;
int g_exitCode = 0;

// The end of the running program: every window goes away and the event loop stops.
// The main window is destroyed when the loop has returned.
void endRunningProgram(int exitCode)
{
    if (g_ending)
        return;
    g_ending = true;
    g_exitCode = exitCode;
    for (QWidget *window : QApplication::topLevelWidgets())
        window->hide();
    QCoreApplication::exit(exitCode);
}

} // namespace

bool programEnding()
{
    return g_ending;
}

std::unique_ptr<MDImain> startTabulo(const QStringList &arguments)
{
    // Every window and box of the program shows its own icon, not the toolkit's.
    QApplication::setWindowIcon(QIcon(kProgramIconPath));
    const QString commandLine = joinArguments(arguments);
    if (commandLine.isEmpty()) {
        MessageBoxRequest box;
        box.text = kNotFromSuiteText;
        box.title = kNotFromSuiteTitle;
        box.icon = MsgIcon::Critical;
        box.buttons = MsgButtons::Ok;
        showMessage(box);
        endProgram(0);
        return nullptr;
    }
    auto main = std::make_unique<MDImain>(commandLine);
    main->showMaximized();
    return main;
}

int runTabulo(QApplication &app)
{
    static QtMessageSeam messages;
    setMessageSeam(&messages);
    setEndProgramHandler(endRunningProgram);
    app.setQuitOnLastWindowClosed(false);

    std::unique_ptr<MDImain> main = startTabulo(app.arguments().mid(1));
    if (!main || g_ending)
        return g_exitCode;
    const int code = app.exec();
    main.reset();
    setMessageSeam(nullptr);
    return g_ending ? g_exitCode : code;
}

} // namespace tabulo
