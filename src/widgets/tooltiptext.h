#pragma once

#include <QString>

namespace tabulo {

// A tool tip's text as the tip shows it: a short plain text as it is, one long enough
// to run off the screen on one line as rich text that the tip wraps, its line breaks
// kept.
QString wrappedToolTip(const QString &plain);

} // namespace tabulo
