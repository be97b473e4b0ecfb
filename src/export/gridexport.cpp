#include "gridexport.h"

#include "core/error.h"
#include "core/messages.h"
#include "export/automation.h"
#include "export/clipboardtable.h"
#include "export/spreadsheettext.h"
#include "export/workbookfolder.h"
#include "export/xlsxfile.h"
#include "grid/gridmodel.h"
#include "text/checkpoint.h"
#include "text/parallel.h"

#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <cstring>
#include <optional>

namespace tabulo::exporting {
namespace {

Q_LOGGING_CATEGORY(lcExport, "tabulo.export")

// Three lower-case letters per month, January first: month m starts at 3m - 3 here.
constexpr char kMonthTable[] = "janfebmaraprmayjunjulaugsepoctnovdec";

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int twoDigits(const char *p)
{
    return (p[0] - '0') * 10 + (p[1] - '0');
}

QClipboard &clipboard()
{
    QClipboard *board = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    if (!board)
        throw TabuloError(ErrorNumber::NoGrid, QStringLiteral("The clipboard is not available"));
    return *board;
}

// A spreadsheet program that ends with an error soon after its start: the clipboard
// fallback runs then, while the grid is still there, and the user is told where the
// workbook is.
exporting::LaunchFailure showLateLaunchFailure(GridModel *grid)
{
    return [grid = QPointer<GridModel>(grid)](const QString &path, const QString &reason) {
        qCWarning(lcExport).noquote() << "the spreadsheet program failed:" << reason;
        if (grid)
            copyToClipboardWithNotice(*grid);
        showMessage(workbookSavedNotice(path), kNoticeTitle, MsgIcon::Information);
    };
}

void requireGrid(const GridModel *grid)
{
    if (!grid)
        throw TabuloError(ErrorNumber::NoGrid,
                          QStringLiteral("Object variable or With block variable not set"));
}

} // namespace

bool rewriteDate(QByteArrayView t, char (&out)[11])
{
    if (t.size() != 10 || t[2] != '/' || t[5] != '/')
        return false;
    for (const int i : {0, 1, 3, 4, 6, 7, 8, 9}) {
        if (!isDigit(t[i]))
            return false;
    }
    const int day = twoDigits(t.data());
    const int month = twoDigits(t.data() + 3);
    const int year = twoDigits(t.data() + 6) * 100 + twoDigits(t.data() + 8);
    if (!QDate::isValid(year, month, day))
        return false;
    out[0] = t[0];
    out[1] = t[1];
    out[2] = '-';
    std::memcpy(out + 3, kMonthTable + 3 * std::size_t(month - 1), 3);
    out[6] = '-';
    std::memcpy(out + 7, t.data() + 6, 4);
    return true;
}

QString rewriteDate(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    char out[11];
    if (rewriteDate(QByteArrayView(utf8), out))
        return QString::fromLatin1(out, sizeof out);
    return text;
}

ExportOutcome exportGrid(GridModel *grid, const ExportExtras &extras)
{
    requireGrid(grid);
    exporting::removeWriterLeftovers();
    QStringList written; // workbooks the spreadsheet program did not open
    QString cutNotice;   // texts longer than a cell holds
    std::optional<exporting::WorkbookNotWritten> notWritten;
    try {
        std::unique_ptr<exporting::Application> excel =
            exporting::createObject(QStringLiteral("Excel.Application"));
        exporting::Workbook &book = excel->Workbooks().add();
        book.Activate();
        excel->setVisible(true);
        excel->setCaption(kApplicationCaption);
        // The active sheet and, for a grid longer than a sheet, the ones after it. The
        // cells take about a third of a large export's time, the workbook the rest.
        {
            const text::WorkPart part(0.0, 0.35);
            fillWorkbook(*grid, book, extras);
        }
        cutNotice = cutCellsNotice(*grid, book, extras);
        const text::WorkPart part(0.35, 1.0);
        try {
            excel->release(showLateLaunchFailure(grid));
        } catch (...) {
            written = excel->workbookPaths();
            throw;
        }
        // The cells of a large workbook take a moment to free too: beside the turns.
        text::aside([&excel] { excel.reset(); });
        if (!cutNotice.isEmpty())
            showMessage(cutNotice);
        return ExportOutcome::Spreadsheet;
    } catch (const exporting::WorkbookNotWritten &error) {
        qCWarning(lcExport).noquote() << "export to a spreadsheet failed:" << error.description();
        notWritten = error;
    } catch (const TabuloError &error) {
        qCWarning(lcExport).noquote()
            << "export to a spreadsheet failed:" << error.number() << error.description();
    } catch (const std::exception &error) {
        qCWarning(lcExport) << "export to a spreadsheet failed:" << error.what();
    }
    copyToClipboardWithNotice(*grid);
    if (notWritten)
        showWorkbookNotWritten(notWritten->folder(), notWritten->reason());
    for (const QString &path : std::as_const(written))
        showMessage(workbookSavedNotice(path), kNoticeTitle, MsgIcon::Information);
    if (!written.isEmpty() && !cutNotice.isEmpty())
        showMessage(cutNotice);
    return ExportOutcome::Clipboard;
}

void showWorkbookNotWritten(const QString &folder, const QString &reason)
{
    showMessage(exporting::workbookNotWrittenText(folder, reason), kNoticeTitle,
                MsgIcon::Information);
}

void copyToClipboardWithNotice(GridModel &grid)
{
    QClipboard &board = clipboard();
    board.clear();
    QString text;
    // The level grids' code columns 0 to 2 stay behind. The ledger's data start at its
    // column 2 (after its two fixed columns), so its first data column is kept.
    const int firstCol = std::min(3, grid.FixedColCount());
    if (grid.Rows() > 0 && grid.Cols() > firstCol) {
        grid.SelectRange(0, firstCol, grid.Rows() - 1, grid.Cols() - 1);
        text = spreadsheetSafeSelectionText(grid);
    }
    setClipboardTable(board, text, grid);
    showMessage(kClipboardNotice, kNoticeTitle, MsgIcon::None);
}

void copyGridToClipboard(GridModel &grid)
{
    QString text;
    if (grid.Rows() > 0 && grid.Cols() > 0) {
        grid.SelectRange(0, 0, grid.Rows() - 1, grid.Cols() - 1);
        text = spreadsheetSafeSelectionText(grid);
    }
    QClipboard &board = clipboard();
    board.clear();
    setClipboardTable(board, text, grid);
}

} // namespace tabulo::exporting
