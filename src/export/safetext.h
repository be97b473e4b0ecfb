#pragma once

#include <QString>

namespace tabulo::exporting {

// The safe form of a text for a spreadsheet: a text that does not read as a number and
// begins with "=", "+", "-", "@", a tab or a carriage return gets a single quote in
// front, so that a spreadsheet takes it as text and never as a formula. Any other text
// comes back as it is.
QString spreadsheetSafeText(const QString &text);

} // namespace tabulo::exporting
