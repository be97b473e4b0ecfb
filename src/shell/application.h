#pragma once

#include <QStringList>

#include <memory>

class QApplication;

// Starting and ending the program.
namespace tabulo {

class MDImain;

// The program's own icon (the drawing installed for the desktop), from the resources.
inline const QString kProgramIconPath = QStringLiteral(":/tabulo/tabulo.svg");

// Starts the program with its arguments (without the program's own path): gives the
// application its icon, refuses an empty command line with its box and the end of the program,
// otherwise creates the main window and shows it maximised; the command line is acted on once the
// window is active. Returns nullptr when the program was refused.
std::unique_ptr<MDImain> startTabulo(const QStringList &arguments);

// The whole program, as main() runs it: installs the message boxes and the end of the
// program, starts, and runs the event loop until the program ends. Returns the exit
// code.
int runTabulo(QApplication &app);

// True once the running application's end has begun (never under a test's handler).
bool programEnding();

} // namespace tabulo
