/*
 * Takes a workbook to a finished .xlsx file by way of a temporary one. writeWorkbookFile makes
 * that file and has writeXlsxPackage fill it: the library writes a package of its own, whose
 * entries are copied over except for the sheets, which writeSheet builds anew from the spooled
 * cells. The layout of the pieces that comes back goes to checkPackage, and only then does publish
 * give the file its name. removeWriterLeftovers stands apart from this path and shares only the
 * name templates with it.
 */
#include "xlsxfile.h"

#include "core/error.h"
#include "export/automation.h"
#include "export/librarypackage.h"
#include "export/sheetxml.h"
#include "export/workbookfolder.h"
#include "export/zippackage.h"
#include "text/checkpoint.h"
#include "text/parallel.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <memory>

namespace tabulo::exporting {
namespace {

[[noreturn]] void writeError(const QString &what)
{
    throw TabuloError(Error::ObjectDefined,
                      QStringLiteral("The workbook cannot be written: ") + what);
}

// An entry is old enough to be a leftover when neither it nor anything in it has
// changed for an hour.
constexpr qint64 kLeftoverAgeSeconds = qint64(60) * 60;

// The random letters may be any, but all else must fit exactly: for ".tabulo-cells-XXXXXX" the
// placeholder starts at 14, so ".tabulo-cells-a1B2c3" matches and ".tabulo-cells-a1B2c" is too
// short.
bool matchesTemplate(const QString &name, QLatin1StringView nameTemplate)
{
    const QLatin1StringView placeholder("XXXXXX");
    const qsizetype at = nameTemplate.indexOf(placeholder);
    if (at < 0 || name.size() != nameTemplate.size() || !name.startsWith(nameTemplate.left(at)) ||
        !name.endsWith(nameTemplate.mid(at + placeholder.size())))
        return false;
    // The equal lengths tested above keep each index here inside the name.
    for (qsizetype i = at; i < at + placeholder.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

bool unchangedSince(const QFileInfo &entry, const QDateTime &cutoff)
{
    // A change exactly at the cutoff still counts as recent.
    if (entry.lastModified() >= cutoff)
        return false;
    if (!entry.isDir())
        return true;
    // Writing into a file leaves the time of the folder around it as it was, so everything below
    // is looked at, hidden entries too.
    QDirIterator inside(entry.absoluteFilePath(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (inside.hasNext()) {
        inside.next();
        if (inside.fileInfo().lastModified() >= cutoff)
            return false;
    }
    return true;
}

// Gives the complete file its name, only where nothing has the name yet: 0, or the
// system's error number (EEXIST for a name taken by anything, a link to nothing too).
int publish(const QByteArray &from, const QByteArray &to)
{
    // The look for a taken name and the rename are one step for the system, so two exports cannot
    // both win the same name.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two say that the flag or the call is not supported. Any other error, EEXIST included,
    // is the answer itself.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the exclusive rename: a second name, which the system
    // refuses where the name is taken, then the first goes.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

// Appends the rows of one part of a sheet.
void writeRows(const CellSpool::Part &part, const std::vector<Worksheet::OutlineRun> &runs,
               const StylePlan &plan, const std::vector<Worksheet::Formula> &formulas,
               QByteArray &xml)
{
    // Stands for "no further row"; as the largest value it loses each std::min against a real row.
    constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::max();
    sheetxml::RowWriter writer(xml);
    // Each part is written on its own, so it finds its own first run: with runs 2-5 and 8-20, a
    // part from row 9 starts at the second. The search needs the runs in ascending order without
    // overlap.
    auto run = std::lower_bound(
        runs.begin(), runs.end(), std::int64_t(part.firstRow),
        [](const Worksheet::OutlineRun &r, std::int64_t row) { return r.row2 < row; });
    // The first row from this one on that carries an outline level.
    auto nextOutlined = [&](std::int64_t row) {
        // The run only moves forward, which is enough because the rows asked for only grow. The
        // level of a row is read from where this leaves it.
        while (run != runs.end() && run->row2 < row)
            ++run;
        return run == runs.end() ? kNone : std::max<std::int64_t>(run->row1, row);
    };
    const std::int64_t endRow = std::int64_t(part.endRow);
    std::size_t i = 0;
    std::int64_t from = part.firstRow;
    for (;;) {
        const std::int64_t cellRow = i < part.cells.size() ? part.cells[i].row : kNone;
        // Merges rows with cells and rows with only an outline level: cells in rows 4 and 9 and a
        // run 5-6 give the rows 4, 5, 6 and 9, while 7 and 8 are left out.
        const std::int64_t row = std::min(cellRow, nextOutlined(from));
        // endRow is exclusive. Outlined rows from there on are left to the next part, or they
        // would be written twice.
        if (row == kNone || (row >= endRow && cellRow == kNone))
            break;
        // The run may begin only after this row, when the row is here for its cells, so both ends
        // are tested.
        const int level =
            (run != runs.end() && run->row1 <= row && row <= run->row2) ? run->level : 0;
        writer.beginRow(int(row), level);
        // The index never goes back, so the cells must come sorted by row.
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
                // The payload is an index into the formulas of the whole sheet, not of this part.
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
        // Without this step an outlined row would be found again and again.
        from = row + 1;
    }
}

// The share [from, to] of the workbook's writing that one sheet takes, for progress.
struct SheetShare
{
    // Null when nobody follows the progress.
    text::StepProgress *progress = nullptr;
    // Fractions of the whole: the second of four sheets goes from 0.25 to 0.5.
    double from = 0;
    double to = 1;
};

// The entry is one deflate stream joined from pieces: the head, one for each part of the rows, and
// the tail.
PiecedEntry writeSheet(ZipWriter &zip, const ZipEntry &entry, Worksheet &sheet,
                       const StylePlan &plan, bool selected, const SheetShare &share)
{
    PiecedEntry layout{entry.name, {}};
    // Each piece goes through here, so that the layout matches the entry: first the compressed
    // size, then the size of the XML.
    auto append = [&](const DeflatedPiece &piece) {
        zip.appendPiece(piece);
        layout.pieces.push_back({std::uint64_t(piece.data.size()), piece.size});
    };
    // The head is compressed before any row is written, so all it tells of the sheet must be in
    // the frame by then.
    sheetxml::SheetFrame frame;
    frame.used = sheet.usedRange();
    frame.frozenRows = sheet.frozenRows();
    frame.selected = selected;
    frame.autoFilter = sheet.autoFilter();
    const PageSetup &page = sheet.pageSetup();
    frame.landscape = page.orientation == PageSetup::Orientation::Landscape;
    frame.fitToWidth = page.fitToPagesWide;
    frame.fitToHeight = page.fitToPagesTall;
    for (const auto &[code, text] :
         {std::pair{"&L", &page.leftFooter}, std::pair{"&C", &page.centerFooter},
          std::pair{"&R", &page.rightFooter}}) {
        // An empty section leaves out its code too: left "Draft" and right "7" give "&LDraft&R7".
        if (!text->isEmpty())
            frame.footer += code + text->toUtf8();
    }
    const std::vector<Worksheet::OutlineRun> runs = sheet.outlineRuns();
    for (const Worksheet::OutlineRun &run : runs)
        frame.outlineLevels = std::max(frame.outlineLevels, run.level);
    // A little room beside the widest value, as the spreadsheet's own AutoFit leaves.
    for (const double width : sheet.columnWidths())
        frame.columnWidths.push_back(width > 0 ? std::min(255.0, width + 1.0) : 0.0);

    // Whether the entry needs zip64 is settled here, before its size is known, hence the bound;
    // endEntry raises an error when the entry outgrew a bound that did without.
    zip.beginEntry(entry.name, sheet.xmlSizeBound(), entry.time, entry.date);
    append(deflatePiece(sheetxml::sheetHead(frame), false));
    const CellSpool &spool = sheet.spool();
    // The parts are written and compressed side by side, a few ahead of the one that
    // goes into the package next.
    const std::size_t workers = text::workerCount(text::Work::Compression);
    // The first function may run for several parts at once, so it only reads what it shares: the
    // runs, the plan and the formulas. The second must take the pieces in the order of the parts,
    // as the data and the CRC are joined one after another.
    text::inOrder<DeflatedPiece>(
        spool.partCount(), workers, workers * 2,
        [&](std::size_t p) {
            const CellSpool::Part part = spool.readPart(p);
            QByteArray xml;
            // Only an estimate to spare regrowth: 1000 cells with 5000 bytes of text reserve 45256
            // bytes.
            xml.reserve(qsizetype(part.cells.size()) * 40 + part.texts.size() + 256);
            writeRows(part, runs, plan, sheet.formulas(), xml);
            return deflatePiece(xml, false);
        },
        [&](std::size_t p, const DeflatedPiece &piece) {
            // Parts count from 0: with a share from 0.25 to 0.5 and four parts, the second part (p
            // = 1) brings the progress to 0.375.
            append(piece);
            if (share.progress)
                share.progress->set(share.from + (share.to - share.from) * double(p + 1) /
                                                     double(spool.partCount()));
        });
    // The true marks the last piece, which ends the deflate stream; nothing may be appended after
    // it.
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

std::vector<PiecedEntry> writeXlsxPackage(Workbook &book, QFile &out, text::StepProgress *progress)
{
    const QString folder = QFileInfo(out.fileName()).absolutePath();
    // The library's package, and the library's own temporary files, in a folder of
    // their own beside the file; minizip writes straight into the file.
    QTemporaryDir work(QDir(folder).filePath(QLatin1String(kPackageFolderTemplate)));
    if (!work.isValid())
        throw WorkbookNotWritten(folder, work.errorString());
    const QString packagePath = work.filePath(QStringLiteral("package.xlsx"));
    LibraryPackage library(packagePath, work.path());
    WorksheetCollection &sheets = book.Worksheets();
    for (int i = 1; i <= sheets.Count(); ++i) {
        Worksheet &sheet = sheets.Item(i);
        // Sealing comes before anything else here is asked of the sheet.
        sheet.seal();
        std::optional<LibraryPackage::RowRange> titleRows;
        // Rows count from 1 here and from 0 in the library, and a first row of 0 means no title
        // rows. Rows 1 to 3 become 0 to 2; a last row before the first gives the first alone.
        if (const PageSetup &page = sheet.pageSetup(); page.printTitleFirstRow > 0)
            titleRows = LibraryPackage::RowRange{
                page.printTitleFirstRow - 1,
                std::max(page.printTitleFirstRow, page.printTitleLastRow) - 1};
        library.addSheet(sheet.Name(), sheet.autoFilter(), titleRows);
    }
    library.setProperties(book.Title(), book.Subject());
    // The plans take their styles from the library through styleOf, so they are made while it is
    // still open, in sheet order.
    std::vector<std::unique_ptr<StylePlan>> plans;
    for (int i = 1; i <= sheets.Count(); ++i) {
        const Worksheet &sheet = sheets.Item(i);
        plans.push_back(std::make_unique<StylePlan>(
            sheet.ownStyles(), sheet.rangeFormats(), sheet.stylesByColumn(),
            sheet.negativeNumbersRed(),
            [&](const CellFormat &look) { return library.styleOf(look); }));
    }
    library.close(folder);

    // Both are declared after the temporary folder, so they are gone before it is removed.
    ZipReader package(packagePath);
    ZipWriter zip(out);
    std::vector<PiecedEntry> pieced;
    for (const ZipEntry &entry : package.entries()) {
        // Parts that are no sheet of this workbook are copied unchanged. Of the library's sheet
        // entry only the name, time and date are kept.
        const int number = LibraryPackage::sheetOfPart(entry.name);
        if (number >= 1 && number <= sheets.Count())
            pieced.push_back(writeSheet(zip, entry, sheets.Item(number),
                                        *plans[std::size_t(number) - 1], number == 1,
                                        SheetShare{progress, double(number - 1) / sheets.Count(),
                                                   double(number) / sheets.Count()}));
        else
            zip.addStored(entry, package.storedData(entry));
    }
    // Called outright because the destructor closes the package without looking at the result.
    zip.finish();
    return pieced;
}

void setWrittenPackageHook(std::function<void(const QString &path)> hook)
{
    writtenPackageHook() = std::move(hook);
}

// Until the automatic removal is switched off near the end, each way out, by an exception too,
// deletes the temporary file.
QString writeWorkbookFile(Workbook &book, const QString &title, text::StepProgress *progress)
{
    const QString folder = workbookFolder();
    FolderFile file(folder, QLatin1String(kPartFileTemplate));
    file.create();
    std::vector<PiecedEntry> pieced;
    try {
        pieced = writeXlsxPackage(book, file, progress);
    } catch (const WorkbookNotWritten &) {
        // WorkbookNotWritten is a TabuloError as well, so its clause must stand first to let it
        // pass with its own reason.
        throw;
    } catch (const TabuloError &) {
        // A write to the file that the system refused: its reason.
        if (!file.failure().isEmpty())
            file.raiseFailure();
        // The file itself reported no failure, so the error came from elsewhere and goes on as it
        // is.
        throw;
    }
    // Must come before the close, which returns no result. It also raises a failure kept from an
    // earlier write, even when this flush succeeds.
    file.flushOrRaise();
    file.close();
    if (writtenPackageHook())
        writtenPackageHook()(file.fileName());
    // Read back before it gets its name: a package that fails is removed with the
    // temporary file.
    try {
        checkPackage(file.fileName(), pieced);
    } catch (const TabuloError &error) {
        throw WorkbookNotWritten(folder, error.description());
    }
    // A name nothing has: an earlier workbook is never overwritten, and a name taken
    // between a look and the rename is skipped as well.
    const QByteArray from = QFile::encodeName(file.fileName());
    // The title and time stay the same and only the number changes: with two names taken, the
    // third attempt ends in " (3)".
    for (int attempt = 1; attempt < 10000; ++attempt) {
        QString path = QDir(folder).filePath(workbookFileName(title, book.created(), attempt));
        const int error = publish(from, QFile::encodeName(path));
        if (error == 0) {
            file.setAutoRemove(false);
            return path;
        }
        // Another name would not help against, say, a missing permission.
        if (error != EEXIST)
            throw WorkbookNotWritten(folder, qt_error_string(error));
    }
    writeError(QStringLiteral("no free name for it in %1").arg(QDir::toNativeSeparators(folder)));
}

void removeWriterLeftovers()
{
    // Asks for the path only, so that cleaning up does not make the folder; a folder not there yet
    // gives an empty list.
    const QDir folder(workbookFolderPath());
    const QDateTime cutoff = QDateTime::currentDateTimeUtc().addSecs(-kLeftoverAgeSeconds);
    // Hidden is needed because the templates begin with a dot.
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // isDir and isFile answer for the target of a link, so a link must be sorted out before
        // they are asked.
        if (entry.isSymLink())
            continue;
        for (const WriterLeftover &leftover : kWriterLeftovers) {
            // The name and kind are tested first, so that only folders that fit are searched
            // through.
            if (!matchesTemplate(entry.fileName(), QLatin1StringView(leftover.nameTemplate)) ||
                (leftover.folder ? !entry.isDir() : !entry.isFile()) ||
                !unchangedSince(entry, cutoff))
                continue;
            if (leftover.folder)
                QDir(entry.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(entry.absoluteFilePath());
        }
    }
}

} // namespace tabulo::exporting
