#include "xlsxfile.h"

#include "core/error.h"
#include "export/automation.h"

#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <array>
#include <string>

namespace tabulo::automation {
namespace {

[[noreturn]] void writeError(const QString &path, lxw_error error)
{
    QFile::remove(path);
    throw TabuloError(Error::ObjectDefined, QStringLiteral("The workbook %1 cannot be written: %2")
                                                .arg(path, QString::fromUtf8(lxw_strerror(error))));
}

// The number format for a number typed with thousands separators and d decimals.
std::string groupedFormat(int decimals)
{
    std::string format = "#,##0";
    if (decimals > 0) {
        format.push_back('.');
        format.append(std::size_t(decimals), '0');
    }
    return format;
}

} // namespace

namespace {

// The number and date formats of a workbook, made when a cell first needs one.
struct Formats
{
    lxw_workbook *book = nullptr;
    lxw_format *date = nullptr;
    std::array<lxw_format *, 64> numbers{};

    lxw_format *number(int format)
    {
        lxw_format *&cached = numbers[std::size_t(format)];
        if (!cached) {
            cached = workbook_add_format(book);
            format_set_num_format(cached, groupedFormat(format - 1).c_str());
        }
        return cached;
    }
};

lxw_error writeSheet(lxw_workbook *book, Worksheet &sheet, Formats &formats)
{
    const QByteArray sheetName = sheet.Name().toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, sheetName.constData());
    if (!ws)
        return LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE;
    lxw_error error = LXW_NO_ERROR;
    const std::vector<std::uint8_t> &widths = sheet.columnWidths();
    for (std::size_t col = 0; col < widths.size() && error == LXW_NO_ERROR; ++col) {
        if (widths[col] > 0)
            error = worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col),
                                         std::min(255.0, widths[col] + 1.0), nullptr);
    }

    std::string text;
    for (const SheetCell &cell : sheet.cells()) {
        if (error != LXW_NO_ERROR)
            break;
        switch (cell.kind) {
        case SheetCell::Number:
            error = worksheet_write_number(ws, cell.row, cell.col, cell.number(),
                                           cell.format > 0 ? formats.number(cell.format) : nullptr);
            break;
        case SheetCell::Date: {
            const int ymd = cell.date();
            lxw_datetime date{ymd / 10000, ymd / 100 % 100, ymd % 100, 0, 0, 0.0};
            error = worksheet_write_datetime(ws, cell.row, cell.col, &date, formats.date);
            break;
        }
        case SheetCell::Text: {
            const QByteArrayView view = sheet.text(cell);
            text.assign(view.data(), std::size_t(view.size()));
            error = worksheet_write_string(ws, cell.row, cell.col, text.c_str(), nullptr);
            break;
        }
        default:
            break;
        }
    }
    return error;
}

} // namespace

void writeXlsxWorkbook(const std::vector<Worksheet *> &sheets, const QString &path,
                       const QString &title)
{
    const QByteArray fileName = QFile::encodeName(path);
    QByteArray tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options{};
    // Cells go out row by row, so each row can leave memory as soon as it is written.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook *book = workbook_new_opt(fileName.constData(), &options);
    if (!book)
        writeError(path, LXW_ERROR_MEMORY_MALLOC_FAILED);

    QByteArray titleUtf8 = title.toUtf8();
    lxw_doc_properties properties{};
    properties.title = titleUtf8.data();
    lxw_error error = workbook_set_properties(book, &properties);

    Formats formats;
    formats.book = book;
    formats.date = workbook_add_format(book);
    format_set_num_format(formats.date, "dd-mmm-yyyy");
    for (Worksheet *sheet : sheets) {
        if (error == LXW_NO_ERROR)
            error = writeSheet(book, *sheet, formats);
    }

    const lxw_error closed = workbook_close(book);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR)
        writeError(path, error);
}

void writeXlsxWorkbook(Worksheet &sheet, const QString &path, const QString &title)
{
    writeXlsxWorkbook(std::vector<Worksheet *>{&sheet}, path, title);
}

} // namespace tabulo::automation
