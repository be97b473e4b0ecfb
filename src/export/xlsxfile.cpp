#include "xlsxfile.h"

#include "core/error.h"
#include "export/automation.h"
#include "export/orderedparallel.h"
#include "export/sheetxml.h"
#include "export/workbookfolder.h"
#include "export/zippackage.h"
#include "text/checkpoint.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <limits>
#include <memory>

namespace tabulo::automation {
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

// The workbook library's formats, one for each look a cell is written with.
class StyleTable final
{
public:
    explicit StyleTable(lxw_workbook *book) : m_book(book) {}

    int styleOf(const CellFormat &look)
    {
        for (const auto &[known, index] : m_known) {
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
        const int index = int(lxw_format_get_xf_index(format));
        m_known.emplace_back(look, index);
        return index;
    }

private:
    lxw_workbook *m_book;
    std::vector<std::pair<CellFormat, int>> m_known;
};

// The sheet's number in the name of its part ("xl/worksheets/sheet2.xml" gives 2).
int sheetNumberOf(const QByteArray &name)
{
    static const QByteArray prefix = "xl/worksheets/sheet";
    if (!name.startsWith(prefix) || !name.endsWith(".xml"))
        return 0;
    bool ok = false;
    const int number = name.mid(prefix.size(), name.size() - prefix.size() - 4).toInt(&ok);
    return ok ? number : 0;
}

// Appends the rows of one part of a sheet.
void writeRows(const CellSpool::Part &part, const std::vector<Worksheet::OutlineRun> &runs,
               const StylePlan &plan, const std::vector<Worksheet::Formula> &formulas,
               QByteArray &xml)
{
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    sheetxml::RowWriter writer(xml);
    auto run = std::lower_bound(
        runs.begin(), runs.end(), std::int64_t(part.firstRow),
        [](const Worksheet::OutlineRun &r, std::int64_t row) { return r.row2 < row; });
    // The first row from this one on that carries an outline level.
    auto nextOutlined = [&](std::int64_t row) {
        while (run != runs.end() && run->row2 < row)
            ++run;
        return run == runs.end() ? kNone : std::max<std::int64_t>(run->row1, row);
    };
    const std::int64_t endRow = std::int64_t(part.endRow);
    std::size_t i = 0;
    std::int64_t from = part.firstRow;
    for (;;) {
        const std::int64_t cellRow = i < part.cells.size() ? part.cells[i].row : kNone;
        const std::int64_t row = std::min(cellRow, nextOutlined(from));
        if (row == kNone || (row >= endRow && cellRow == kNone))
            break;
        const int level =
            (run != runs.end() && run->row1 <= row && row <= run->row2) ? run->level : 0;
        writer.beginRow(int(row), level);
        for (; i < part.cells.size() && part.cells[i].row == row; ++i) {
            const SheetCell &cell = part.cells[i];
            const int style = plan.style(cell.style, int(row), cell.col());
            switch (cell.kind()) {
            case SheetCell::Number:
                writer.number(cell.col(), style, cell.number());
                break;
            case SheetCell::Text:
                writer.text(cell.col(), style,
                            QByteArrayView(part.texts.constData() + cell.textOffset(),
                                           qsizetype(cell.textLength())));
                break;
            case SheetCell::Formula: {
                const Worksheet::Formula &formula = formulas[std::size_t(cell.payload)];
                writer.formula(cell.col(), style, formula.text, formula.value);
                break;
            }
            case SheetCell::Blank:
                writer.blank(cell.col(), style);
                break;
            }
        }
        writer.endRow();
        from = row + 1;
    }
}

// The share [from, to] of the workbook's writing that one sheet takes, for progress.
struct SheetShare
{
    StepProgress *progress = nullptr;
    double from = 0;
    double to = 1;
};

PiecedEntry writeSheet(ZipWriter &zip, const ZipEntry &entry, Worksheet &sheet,
                       const StylePlan &plan, bool selected, const SheetShare &share)
{
    PiecedEntry layout{entry.name, {}};
    auto append = [&](const DeflatedPiece &piece) {
        zip.appendPiece(piece);
        layout.pieces.push_back({std::uint64_t(piece.data.size()), piece.size});
    };
    sheetxml::SheetFrame frame;
    frame.used = sheet.usedRange();
    frame.frozenRows = sheet.frozenRows();
    frame.selected = selected;
    frame.autoFilter = sheet.autoFilter();
    const std::vector<Worksheet::OutlineRun> runs = sheet.outlineRuns();
    for (const Worksheet::OutlineRun &run : runs)
        frame.outlineLevels = std::max(frame.outlineLevels, run.level);
    // A little room beside the widest value, as the spreadsheet's own AutoFit leaves.
    for (const double width : sheet.columnWidths())
        frame.columnWidths.push_back(width > 0 ? std::min(255.0, width + 1.0) : 0.0);

    zip.beginEntry(entry.name, sheet.xmlSizeBound(), entry.time, entry.date);
    append(deflatePiece(sheetxml::sheetHead(frame), false));
    const CellSpool &spool = sheet.spool();
    const unsigned threads = writerThreads();
    orderedParallel<DeflatedPiece>(
        spool.partCount(), threads, std::size_t(threads) * 2,
        [&](std::size_t p) {
            const CellSpool::Part part = spool.readPart(p);
            QByteArray xml;
            xml.reserve(qsizetype(part.cells.size()) * 40 + part.texts.size() + 256);
            writeRows(part, runs, plan, sheet.formulas(), xml);
            return deflatePiece(xml, false);
        },
        [&](std::size_t p, const DeflatedPiece &piece) {
            append(piece);
            if (share.progress)
                share.progress->set(share.from + (share.to - share.from) * double(p + 1) /
                                                     double(spool.partCount()));
        });
    append(deflatePiece(sheetxml::sheetTail(frame), true));
    zip.endEntry();
    return layout;
}

std::function<void(const QString &)> &writtenPackageHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

std::vector<PiecedEntry> writeXlsxPackage(Workbook &book, QFile &out, StepProgress *progress)
{
    QTemporaryDir work(QDir(QFileInfo(out.fileName()).absolutePath())
                           .filePath(QStringLiteral(".tabulo-package-XXXXXX")));
    if (!work.isValid())
        writeError(work.errorString());
    const QString packagePath = work.filePath(QStringLiteral("package.xlsx"));
    QByteArray tmpdir = QFile::encodeName(work.path());
    lxw_workbook_options options{};
    // The library's sheets hold no rows: only the package comes from it. Not in its
    // constant-memory mode, which keeps a temporary file open for each sheet that it
    // never closes when the sheet has no rows.
    options.tmpdir = tmpdir.data();
    lxw_workbook *lxw = workbook_new_opt(QFile::encodeName(packagePath).constData(), &options);
    if (!lxw)
        libraryError(LXW_ERROR_MEMORY_MALLOC_FAILED);
    // The library's workbook is closed whatever happens, which frees it.
    auto closer = [](lxw_workbook *w) { workbook_close(w); };
    std::unique_ptr<lxw_workbook, decltype(closer)> guard(lxw, closer);

    WorksheetCollection &sheets = book.Worksheets();
    for (int i = 1; i <= sheets.Count(); ++i) {
        Worksheet &sheet = sheets.Item(i);
        sheet.seal();
        const QByteArray name = sheet.Name().toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(lxw, name.constData());
        if (!ws)
            writeError(QStringLiteral("the sheet name \"%1\" is refused").arg(sheet.Name()));
        if (const std::optional<sheetxml::Rectangle> filter = sheet.autoFilter()) {
            const lxw_error error =
                worksheet_autofilter(ws, lxw_row_t(filter->row1), lxw_col_t(filter->col1),
                                     lxw_row_t(filter->row2), lxw_col_t(filter->col2));
            if (error != LXW_NO_ERROR)
                libraryError(error);
        }
    }
    QByteArray title = book.Title().toUtf8();
    QByteArray subject = book.Subject().toUtf8();
    lxw_doc_properties properties{};
    properties.title = title.data();
    properties.subject = subject.data();
    if (const lxw_error error = workbook_set_properties(lxw, &properties); error != LXW_NO_ERROR)
        libraryError(error);

    StyleTable styles(lxw);
    std::vector<std::unique_ptr<StylePlan>> plans;
    for (int i = 1; i <= sheets.Count(); ++i) {
        const Worksheet &sheet = sheets.Item(i);
        plans.push_back(std::make_unique<StylePlan>(
            sheet.ownStyles(), sheet.rangeFormats(), sheet.stylesByColumn(),
            sheet.negativeNumbersRed(),
            [&](const CellFormat &look) { return styles.styleOf(look); }));
    }
    if (const lxw_error error = workbook_close(guard.release()); error != LXW_NO_ERROR)
        libraryError(error);

    ZipReader package(packagePath);
    ZipWriter zip(out);
    std::vector<PiecedEntry> pieced;
    for (const ZipEntry &entry : package.entries()) {
        const int number = sheetNumberOf(entry.name);
        if (number >= 1 && number <= sheets.Count())
            pieced.push_back(writeSheet(zip, entry, sheets.Item(number),
                                        *plans[std::size_t(number) - 1], number == 1,
                                        SheetShare{progress, double(number - 1) / sheets.Count(),
                                                   double(number) / sheets.Count()}));
        else
            zip.addStored(entry, package.storedData(entry));
    }
    zip.finish();
    return pieced;
}

void setWrittenPackageHook(std::function<void(const QString &path)> hook)
{
    writtenPackageHook() = std::move(hook);
}

QString writeWorkbookFile(Workbook &book, const QString &title, StepProgress *progress)
{
    const QString folder = workbookFolder();
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".tabulo-workbook-XXXXXX.part")));
    if (!file.open())
        writeError(file.errorString());
    const std::vector<PiecedEntry> pieced = writeXlsxPackage(book, file, progress);
    if (!file.flush())
        writeError(file.errorString());
    if (writtenPackageHook())
        writtenPackageHook()(file.fileName());
    // Read back before it gets its name: a package that fails is removed with the
    // temporary file.
    try {
        checkPackage(file.fileName(), pieced);
    } catch (const TabuloError &error) {
        throw WorkbookWriteError(QDir::toNativeSeparators(folder), error.description());
    }
    // A name no other file has: an earlier workbook is never overwritten.
    for (int attempt = 1; attempt < 10000; ++attempt) {
        QString path = QDir(folder).filePath(workbookFileName(title, book.created(), attempt));
        if (QFileInfo::exists(path))
            continue;
        if (file.rename(path)) {
            file.setAutoRemove(false);
            return path;
        }
        if (!QFileInfo::exists(path))
            writeError(
                QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    writeError(QStringLiteral("no free name for it in %1").arg(QDir::toNativeSeparators(folder)));
}

} // namespace tabulo::automation
