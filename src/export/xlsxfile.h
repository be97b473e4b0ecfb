#pragma once

#include <QString>

namespace tabulo::automation {

class Worksheet;

// Writes the sheet as the only sheet of an .xlsx workbook at path, with the given
// document title. Raises TabuloError when the file cannot be written; a partly
// written file is removed.
void writeXlsxWorkbook(Worksheet &sheet, const QString &path, const QString &title);

} // namespace tabulo::automation
