#pragma once

#include <QString>

#include <vector>

namespace tabulo::automation {

class Worksheet;

// Writes the sheets, in order and under their names, as an .xlsx workbook at path, with
// the given document title. Raises TabuloError when the file cannot be written; a
// partly written file is removed.
void writeXlsxWorkbook(const std::vector<Worksheet *> &sheets, const QString &path,
                       const QString &title);
// A workbook of the one sheet.
void writeXlsxWorkbook(Worksheet &sheet, const QString &path, const QString &title);

} // namespace tabulo::automation
