#pragma once

#include <functional>

namespace tabulo {

// Ends the program. The application's handler quits the event loop and leaves the
// process; a test installs a handler that only records the call. Code that calls
// endProgram must return normally afterwards, as it does when a test answers.
using EndProgramHandler = std::function<void(int exitCode)>;
void setEndProgramHandler(EndProgramHandler handler);
void endProgram(int exitCode = 0);

} // namespace tabulo
