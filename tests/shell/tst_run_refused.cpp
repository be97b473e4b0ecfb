// The program as main() runs it, started without a command line: the real message box
// shows the refusal, and once it is closed the program ends before any window is
// shown, with exit code 0.
#include "shell/application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    static char program[] = "tabulo";
    char *arguments[] = {program, nullptr};
    int count = 1;
    QApplication app(count, arguments);

    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(50);

    const int code = tabulo::runTabulo(app);
    int visible = 0;
    for (QWidget *window : QApplication::topLevelWidgets())
        visible += window->isVisible() ? 1 : 0;
    const bool ok =
        code == 0 && visible == 0 &&
        text == QLatin1String("This may only be invoked from Corvane Application Software") &&
        title == QLatin1String("TABULO - Windows Reporting Tool") && icon == QMessageBox::Critical;
    std::printf("box \"%s\" titled \"%s\", exit code %d, visible windows %d\n", qPrintable(text),
                qPrintable(title), code, visible);
    return ok ? 0 : 1;
}
