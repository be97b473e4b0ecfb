// The program as main() runs it, with the real message boxes and the real end: started
// with a command line, ended by the main toolbar's Quit, it leaves its event loop with
// exit code 0 and no window left on screen.
#include "shell/application.h"
#include "shell/buttonbar.h"
#include "shell/mdimain.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    Q_UNUSED(argc);
    static char program[] = "tabulo";
    static char file[] = "nothing.csv";
    static char level[] = "9";
    char *arguments[] = {program, file, level, nullptr};
    int count = 3;
    QApplication app(count, arguments);
    Q_UNUSED(argv);

    bool quitPressed = false;
    QTimer::singleShot(200, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<tabulo::MDImain *>(window)) {
                if (main->commandLineHandled() == 1 && main->analysisWindow()) {
                    quitPressed = true;
                    main->tbMain()->button(10)->trigger();
                }
            }
        }
    });
    // A program that does not end fails instead of hanging.
    QTimer::singleShot(10000, [] { QCoreApplication::exit(3); });

    const int code = tabulo::runTabulo(app);
    int visible = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        visible += window->isVisible() ? 1 : 0;
    std::printf("quit pressed %d, exit code %d, visible windows %d\n", quitPressed, code, visible);
    return quitPressed && code == 0 && visible == 0 ? 0 : 1;
}
