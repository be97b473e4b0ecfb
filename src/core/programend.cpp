/*
 * Ends the process through the installed handler, or directly when there is none.
 */
#include "core/programend.h"

#include <QCoreApplication>

#include <cstdlib>

namespace tabulo {
namespace {
EndProgramHandler g_endProgram;
} // namespace

void setEndProgramHandler(EndProgramHandler handler)
{
    g_endProgram = std::move(handler);
}

void endProgram(int exitCode)
{
    if (g_endProgram) {
        g_endProgram(exitCode);
        return;
    }
    // This only asks the event loop to stop; std::exit below ends the process.
    if (QCoreApplication::instance())
        QCoreApplication::exit(exitCode);
    std::exit(exitCode);
}

} // namespace tabulo
