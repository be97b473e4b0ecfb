#pragma once

#include "export/sheetstyles.h"
#include "export/sheetxml.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

struct lxw_workbook;

namespace tabulo::exporting {

// The package of a workbook as the workbook library (libxlsxwriter) writes it: the
// workbook part with its sheets' names, the style table, the document's properties and
// the rest, with sheets that hold no rows. The workbook's writing (xlsxfile.h) keeps
// the package and puts its own XML of each sheet in place of the library's, and relies
// on the library for these things, all of them here, which a test holds to the
// library's version:
//   - the part that holds the XML of the n-th sheet added ("xl/worksheets/sheetn.xml");
//   - the index of a cell format in the style table, which a cell's style attribute
//     names: the index the library gives the format, 0 being the default format;
//   - the AutoFilter range of a sheet, which the library declares in the workbook part
//     (the hidden name _xlnm._FilterDatabase of the sheet) while the sheet's own XML
//     holds the filter itself;
//   - the rows printed again on every page, a name of the workbook's as well
//     (_xlnm.Print_Titles), while the sheet's XML holds the rest of its page setup.
// Raises TabuloError when the library refuses something or cannot write.
class LibraryPackage final
{
public:
    // A package to be written at path, the library's temporary files in tmpdir.
    LibraryPackage(const QString &path, const QString &tmpdir);
    // Frees the library's workbook when close was not reached.
    ~LibraryPackage();
    LibraryPackage(const LibraryPackage &) = delete;
    LibraryPackage &operator=(const LibraryPackage &) = delete;

    // Rows, 0-based, first to last.
    struct RowRange
    {
        int first = 0;
        int last = 0;
    };
    // Adds the next sheet, numbered from 1 in the order added, with the range of its
    // AutoFilter and the rows printed again at the top of every page.
    void addSheet(const QString &name, const std::optional<sheetxml::Rectangle> &autoFilter,
                  const std::optional<RowRange> &titleRows = std::nullopt);
    void setProperties(const QString &title, const QString &subject);
    // The index of the cell format of this look in the style table: the same look, the
    // same index.
    int styleOf(const CellFormat &look);
    // Writes the package; raises WorkbookNotWritten (workbookfolder.h) naming the
    // workbook folder when the system refused the library's writes, with its reason.
    void close(const QString &folder);

    // The number of the sheet whose XML a part of the package holds; 0 for any other
    // part.
    static int sheetOfPart(const QByteArray &partName);

private:
    lxw_workbook *m_book = nullptr;
    QByteArray m_tmpdir; // the library keeps the pointer
    std::vector<std::pair<CellFormat, int>> m_styles;
};

} // namespace tabulo::exporting
