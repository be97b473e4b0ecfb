#include "gridexport.h"

#include <algorithm>

#include "core/error.h"
#include "core/messages.h"
#include "export/automation.h"
#include "export/spreadsheettext.h"
#include "grid/gridmodel.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QLoggingCategory>

#include <cstring>
#include <vector>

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

void requireGrid(const GridModel *grid)
{
    if (!grid)
        throw TabuloError(ErrorNumber::NoGrid,
                          QStringLiteral("Object variable or With block variable not set"));
}

// Writes the visible cells of the grid into the sheet, packed together.
void writeCells(const GridModel &grid, automation::Worksheet &sheet)
{
    std::vector<int> columns;
    columns.reserve(std::size_t(grid.Cols()));
    for (int j = 0; j < grid.Cols(); ++j) {
        if (!grid.ColHidden(j))
            columns.push_back(j);
    }
    const int lastRow = grid.Rows() - 1;
    int outRow = 0;
    char rewritten[11];
    for (int i = 0; i <= lastRow; ++i) {
        if (grid.RowHidden(i))
            continue;
        ++outRow;
        int outCol = 0;
        for (const int j : columns) {
            ++outCol;
            // Of the first row written (the title) only the first three cells go out.
            if (outRow == 1 && outCol > 3)
                break;
            automation::CellRef cell = sheet.Rows().Cells(outRow, outCol);
            if (i == 2) { // the caption row goes out empty
                cell.setValue(QByteArrayView());
                continue;
            }
            const QByteArrayView text = grid.textUtf8(i, j);
            if (rewriteDate(text, rewritten))
                cell.setValue(QByteArrayView(rewritten, sizeof rewritten));
            else
                cell.setValue(text);
        }
    }
}

// The rows of texts into a sheet of their own, each text as typed input.
void writeRows(const QList<QStringList> &rows, automation::Worksheet &sheet)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            sheet.Cells(int(r) + 1, int(c) + 1).setValue(QStringView(rows[r][c]));
    }
    sheet.Columns().AutoFit();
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
    std::memcpy(out + 3, kMonthTable + 3 * (month - 1), 3);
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

ExportOutcome exportGrid(GridModel *grid, const QList<QStringList> &sourceRows)
{
    requireGrid(grid);
    try {
        const std::unique_ptr<automation::Application> excel =
            automation::createObject(QStringLiteral("Excel.Application"));
        automation::Workbook &book = excel->Workbooks().add();
        book.Activate();
        excel->setVisible(true);
        automation::Worksheet &sheet = book.ActiveSheet();
        excel->setCaption(kApplicationCaption);
        writeCells(*grid, sheet);
        sheet.Columns().AutoFit();
        if (!sourceRows.isEmpty())
            writeRows(sourceRows, book.addSheet(kSourceSheetName));
        excel->release();
        return ExportOutcome::Spreadsheet;
    } catch (const TabuloError &error) {
        qCWarning(lcExport).noquote()
            << "export to a spreadsheet failed:" << error.number() << error.description();
    } catch (const std::exception &error) {
        qCWarning(lcExport) << "export to a spreadsheet failed:" << error.what();
    }
    copyToClipboardWithNotice(*grid);
    return ExportOutcome::Clipboard;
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
    board.setText(text);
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
    board.setText(text);
}

} // namespace tabulo::exporting
