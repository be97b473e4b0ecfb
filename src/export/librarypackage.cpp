#include "librarypackage.h"

#include "core/error.h"
#include "export/automation.h"
#include "export/workbookfolder.h"

#include <QFile>

#include <xlsxwriter.h>

#include <cerrno>

namespace tabulo::exporting {
namespace {

[[noreturn]] void writeError(const QString &what)
{
    throw TabuloError(Error::ObjectDefined,
                      QStringLiteral("The workbook cannot be written: ") + what);
}

[[noreturn]] void libraryError(lxw_error error)
{
    writeError(QString::fromUtf8(lxw_strerror(error)));
}

} // namespace

LibraryPackage::LibraryPackage(const QString &path, const QString &tmpdir)
    : m_tmpdir(QFile::encodeName(tmpdir))
{
    lxw_workbook_options options{};
    // The library's sheets hold no rows: only the package comes from it. Not in its
    // constant-memory mode, which keeps a temporary file open for each sheet that it
    // never closes when the sheet has no rows.
    options.tmpdir = m_tmpdir.data();
    m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!m_book)
        libraryError(LXW_ERROR_MEMORY_MALLOC_FAILED);
}

LibraryPackage::~LibraryPackage()
{
    // Closing is the library's only way to free a workbook.
    if (m_book)
        workbook_close(m_book);
}

void LibraryPackage::addSheet(const QString &name,
                              const std::optional<sheetxml::Rectangle> &autoFilter,
                              const std::optional<RowRange> &titleRows)
{
    const QByteArray utf8 = name.toUtf8();
    lxw_worksheet *sheet = workbook_add_worksheet(m_book, utf8.constData());
    if (!sheet)
        writeError(QStringLiteral("the sheet name \"%1\" is refused").arg(name));
    if (autoFilter) {
        const lxw_error error =
            worksheet_autofilter(sheet, lxw_row_t(autoFilter->row1), lxw_col_t(autoFilter->col1),
                                 lxw_row_t(autoFilter->row2), lxw_col_t(autoFilter->col2));
        if (error != LXW_NO_ERROR)
            libraryError(error);
    }
    if (titleRows) {
        const lxw_error error =
            worksheet_repeat_rows(sheet, lxw_row_t(titleRows->first), lxw_row_t(titleRows->last));
        if (error != LXW_NO_ERROR)
            libraryError(error);
    }
}

void LibraryPackage::setProperties(const QString &title, const QString &subject)
{
    QByteArray titleUtf8 = title.toUtf8();
    QByteArray subjectUtf8 = subject.toUtf8();
    lxw_doc_properties properties{};
    properties.title = titleUtf8.data();
    properties.subject = subjectUtf8.data();
    // The library copies the texts.
    if (const lxw_error error = workbook_set_properties(m_book, &properties); error != LXW_NO_ERROR)
        libraryError(error);
}

int LibraryPackage::styleOf(const CellFormat &look)
{
    for (const auto &[known, index] : m_styles) {
        if (known == look)
            return index;
    }
    lxw_format *format = workbook_add_format(m_book);
    if (!format)
        writeError(QStringLiteral("no memory for a cell format"));
    const QByteArray code = look.numberFormat.toUtf8();
    if (code.size() >= 127) // the library keeps format codes of up to 127 bytes
        writeError(QStringLiteral("the number format %1 is too long").arg(look.numberFormat));
    format_set_num_format(format, code.constData());
    if (look.bold)
        format_set_bold(format);
    if (look.fill >= 0) {
        format_set_pattern(format, LXW_PATTERN_SOLID);
        format_set_bg_color(format, lxw_color_t(look.fill));
    }
    // The library numbers a format when it is first asked for its index.
    const int index = int(lxw_format_get_xf_index(format));
    m_styles.emplace_back(look, index);
    return index;
}

void LibraryPackage::close(const QString &folder)
{
    errno = 0;
    if (const lxw_error error = workbook_close(std::exchange(m_book, nullptr));
        error != LXW_NO_ERROR) {
        // The reason the system gave the library, when it left one.
        if (const int system = errno; system != 0)
            throw WorkbookNotWritten(folder, qt_error_string(system));
        libraryError(error);
    }
}

int LibraryPackage::sheetOfPart(const QByteArray &partName)
{
    static const QByteArray prefix = "xl/worksheets/sheet";
    if (!partName.startsWith(prefix) || !partName.endsWith(".xml"))
        return 0;
    bool ok = false;
    const int number = partName.mid(prefix.size(), partName.size() - prefix.size() - 4).toInt(&ok);
    return ok && number > 0 ? number : 0;
}

} // namespace tabulo::exporting
