#include "workbookexport.h"

#include "export/automation.h"
#include "export/gridexport.h"
#include "export/sheetformats.h"
#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "text/checkpoint.h"
#include "text/decimal.h"
#include "text/values.h"

#include <QDir>

#include <vector>

namespace tabulo::exporting {
namespace {

// The level grids' column holding each row's type ("Group", "Code", "Formula", ...).
constexpr int kRowTypeColumn = 0;
// The level grids' column holding the level's name ("Level 1", "Level 1/2", ...).
constexpr int kLevelNameColumn = 3;

// The print's rule: landscape when the columns from grid column 3 on are wider than
// this, in twips.
constexpr qint64 kPortraitWidth = 9750;

bool typeIs(const GridModel &grid, int row, QByteArrayView type)
{
    return grid.textUtf8(row, kRowTypeColumn) == type;
}

// The colours of the program's selection, not of the data: the cursor cell (yellow),
// the cells of a cursor that cannot drill (light red) and a layout's marked columns
// (green).
bool isSelectionColour(int colour)
{
    return colour == Colour::Yellow || colour == Colour::LightRed || colour == Colour::Green;
}

// Every sheet prints one page wide and as many tall as it takes, its title rows
// (0: none) on every page, its name and the page's number in the footer.
void setUpPages(exporting::Worksheet &sheet, bool landscape, int titleRows)
{
    exporting::PageSetup &page = sheet.pageSetup();
    page.orientation = landscape ? exporting::PageSetup::Orientation::Landscape
                                 : exporting::PageSetup::Orientation::Portrait;
    page.fitToPagesWide = 1;
    page.fitToPagesTall = 0;
    if (titleRows > 0) {
        page.printTitleFirstRow = 1;
        page.printTitleLastRow = titleRows;
    }
    page.leftFooter = QStringLiteral("&A");
    page.rightFooter = QStringLiteral("Page &P of &N");
}

// What the export adds up in one marked column: the exact sum of its visible lines, as
// the totals grid has it, and whether a line's number has more digits than an exact
// sum keeps.
struct ColumnTotal
{
    int gridCol = 0;
    int sheetCol = 0; // 1-based
    text::AmountSum exact;
    bool tooLong = false;
};

// Fills one workbook from a grid, sheet after sheet.
class SheetFiller final
{
public:
    SheetFiller(const GridModel &grid, exporting::Workbook &book, const ExportExtras &extras)
        : m_grid(grid), m_book(book), m_extras(extras)
    {
    }
    void run();
    // Whether the grid's sheets print in landscape.
    bool landscape() const { return m_landscape; }

private:
    // What one sheet holds, in its own 1-based rows.
    struct Sheet
    {
        exporting::Worksheet *sheet = nullptr;
        int headingRows = 0;
        int titleRow = 0; // the column titles; 0 when they are not on the sheet
        int bodyFirst = 0;
        int bodyLast = 0;
        int lastRow = 0;
        std::vector<std::pair<int, int>> detailRuns; // rows outlined under their group
    };

    void startSheet();
    void writeRow(int i);
    void writeTotals();
    void finishSheet(Sheet &part);
    QString baseName() const;
    // The stored result of a totals cell: the exact sum, or where none can be had the
    // sum of the lines' doubles, as the totals grid shows it.
    void setTotal(exporting::CellRef cell, const QString &formula, const ColumnTotal &total) const;

    const GridModel &m_grid;
    exporting::Workbook &m_book;
    const ExportExtras &m_extras;
    std::vector<int> m_columns;     // the visible grid columns, in order
    std::vector<int> m_headingRows; // the visible heading rows of the grid
    std::vector<Sheet> m_sheets;
    QList<bool> m_detail;
    // The totals of the marked columns that are exported, and the lines they are over.
    std::vector<ColumnTotal> m_totals;
    qint64 m_lines = 0;
    const text::AmountReader m_reader;
    bool m_landscape = false;
};

QString SheetFiller::baseName() const
{
    switch (m_extras.kind) {
    case GridKind::Ledger:
        return m_grid.TextMatrix(1, 0).trimmed();
    case GridKind::Level1:
    case GridKind::Level2:
    case GridKind::Level12:
        return m_grid.TextMatrix(0, kLevelNameColumn).trimmed();
    case GridKind::Plain:
        break;
    }
    return QString();
}

void SheetFiller::startSheet()
{
    exporting::Worksheet &sheet =
        m_sheets.empty() ? m_book.ActiveSheet() : m_book.Worksheets().add();
    m_sheets.emplace_back();
    m_sheets.back().sheet = &sheet;
    if (m_extras.kind != GridKind::Plain) {
        static const QString kFallbacks[] = {QStringLiteral("Sheet"), QStringLiteral("Ledger"),
                                             QStringLiteral("Level 1"), QStringLiteral("Level 2"),
                                             QStringLiteral("Level 1-2")};
        sheet.setName(sheetName(baseName(), kFallbacks[int(m_extras.kind)], int(m_sheets.size())));
    }
    // On screen every ledger value that begins with a minus sign is red.
    sheet.setNegativeNumbersRed(m_extras.kind == GridKind::Ledger);
    if (m_sheets.size() > 1) {
        for (const int row : m_headingRows)
            writeRow(row);
    }
}

void SheetFiller::writeRow(int i)
{
    Sheet &current = m_sheets.back();
    exporting::Worksheet &sheet = *current.sheet;
    const int outRow = ++current.lastRow;
    const bool heading = i < m_grid.FixedRowCount();
    if (heading) {
        current.headingRows = outRow;
        if (i == kHeadingRow)
            current.titleRow = outRow;
        else if (i < kHeadingRow)
            sheet.setTitleRow(outRow);
    } else {
        ++m_lines;
        if (current.bodyFirst == 0)
            current.bodyFirst = outRow;
        current.bodyLast = outRow;
        if (i < m_detail.size() && m_detail[i]) {
            auto &runs = current.detailRuns;
            if (!runs.empty() && runs.back().second + 1 == outRow)
                runs.back().second = outRow;
            else
                runs.emplace_back(outRow, outRow);
        }
        for (ColumnTotal &total : m_totals) {
            text::Amount amount;
            const text::AmountRead read = m_reader.read(m_grid.textUtf8(i, total.gridCol), &amount);
            if (read == text::AmountRead::Number)
                total.exact.add(amount);
            total.tooLong = total.tooLong || read == text::AmountRead::TooLong;
        }
    }
    char rewritten[11];
    int outCol = 0;
    for (const int j : m_columns) {
        ++outCol;
        // Of the first row written (the title) only the first three cells go out.
        if (outRow == 1 && outCol > 3)
            break;
        exporting::CellRef cell = sheet.Rows().Cells(outRow, outCol);
        if (i == kCaptionRow) { // the caption row goes out empty
            cell.setValue(QByteArrayView());
            continue;
        }
        const QByteArrayView text = m_grid.textUtf8(i, j);
        if (rewriteDate(text, rewritten))
            cell.setValue(QByteArrayView(rewritten, sizeof rewritten));
        else
            cell.setValue(text);
        const CellLook &look = m_grid.look(i, j);
        if (look.bold && !heading)
            cell.setBold(true);
        if (look.backColour != Colour::None && !isSelectionColour(look.backColour)) {
            if (const std::optional<std::int32_t> rgb = backColourRgb(look.backColour))
                cell.setInteriorColour(*rgb);
        }
    }
}

void SheetFiller::setTotal(exporting::CellRef cell, const QString &formula,
                           const ColumnTotal &total) const
{
    if (!total.tooLong && !total.exact.overflowed()) {
        cell.setFormula(formula, total.exact.value());
        return;
    }
    double sum = 0;
    for (int i = m_grid.FixedRowCount(); i < m_grid.Rows(); ++i) {
        if (m_grid.RowHidden(i))
            continue;
        if (const std::optional<double> value = text::readNumber(m_grid.textUtf8(i, total.gridCol)))
            sum += *value;
    }
    cell.setFormula(formula, sum);
}

void SheetFiller::writeTotals()
{
    if (m_totals.empty())
        return;
    // One empty row, then the totals; a full sheet leaves them to a sheet of their own.
    if (m_sheets.back().lastRow + 2 > exporting::kMaxRows)
        startSheet();
    Sheet &current = m_sheets.back();
    const int row = current.lastRow + 2;
    current.lastRow = row;
    exporting::Worksheet &sheet = *current.sheet;
    for (int col = 1; col <= int(m_columns.size()); ++col) {
        if (std::none_of(m_totals.begin(), m_totals.end(),
                         [col](const ColumnTotal &total) { return total.sheetCol == col; })) {
            sheet.Cells(row, col).setText(totalsLabel(m_lines));
            break;
        }
    }
    for (const ColumnTotal &total : m_totals) {
        const int col = total.sheetCol;
        QStringList references;
        for (const Sheet &part : m_sheets) {
            if (part.bodyFirst > 0)
                references << columnReference(part.sheet->Name(), col, part.bodyFirst,
                                              part.bodyLast);
        }
        // No visible line: the empty row above the totals is the range, which sums to 0.
        if (references.isEmpty())
            references << columnReference(sheet.Name(), col, row - 1, row - 1);
        setTotal(sheet.Cells(row, col), visibleTotalFormula(references), total);
    }
    sheet.range(row, 1, row, int(m_columns.size())).setBold(true);
}

void SheetFiller::finishSheet(Sheet &part)
{
    exporting::Worksheet &sheet = *part.sheet;
    const int cols = int(m_columns.size());
    if (part.headingRows > 0) {
        sheet.freezeTopRows(part.headingRows);
        sheet.range(1, 1, part.headingRows, cols).setBold(true);
    }
    // The column formats hold for every row below the headings, the totals included.
    if (part.lastRow > part.headingRows) {
        for (int k = 0; k < cols; ++k) {
            const int j = m_columns[std::size_t(k)];
            if (const std::optional<QString> code =
                    workbookNumberFormat(m_grid.ColumnFormat(j), m_grid.ColDataType(j)))
                sheet.range(part.headingRows + 1, k + 1, part.lastRow, k + 1)
                    .setNumberFormat(*code);
        }
    }
    if (m_extras.kind == GridKind::Ledger && part.titleRow > 0)
        sheet.range(part.titleRow, 1, std::max(part.titleRow, part.bodyLast), cols).AutoFilter();
    for (const auto &[first, last] : part.detailRuns)
        sheet.range(first, 1, last, 1).setOutlineLevel(1);
    sheet.Columns().AutoFit();
    setUpPages(sheet, m_landscape, part.titleRow > 0 ? part.titleRow : part.headingRows);
}

void SheetFiller::run()
{
    qint64 printedWidth = 0;
    for (int j = 0; j < m_grid.Cols(); ++j) {
        if (m_grid.ColHidden(j))
            continue;
        m_columns.push_back(j);
        if (j >= 3 && m_grid.colWidthPx(j) > 0)
            printedWidth += m_grid.ColWidth(j);
    }
    m_landscape = printedWidth > kPortraitWidth;
    for (int i = 0; i < m_grid.FixedRowCount(); ++i) {
        if (!m_grid.RowHidden(i))
            m_headingRows.push_back(i);
    }
    if (m_extras.kind == GridKind::Level12)
        m_detail = groupDetailRows(m_grid);
    if (m_extras.kind == GridKind::Ledger) {
        for (const int j : m_extras.totalColumns) {
            const auto at = std::find(m_columns.begin(), m_columns.end(), j);
            if (at == m_columns.end())
                continue; // a hidden column is not exported, nor is its total
            ColumnTotal total;
            total.gridCol = j;
            total.sheetCol = int(at - m_columns.begin()) + 1;
            m_totals.push_back(total);
        }
    }

    m_book.setTitle(m_grid.TextMatrix(0, 0).trimmed());
    m_book.setSubject(baseName());
    startSheet();
    for (int i = 0; i < m_grid.Rows(); ++i) {
        if (i % 1024 == 1023)
            text::checkpoint(double(i) / m_grid.Rows());
        if (m_grid.RowHidden(i))
            continue;
        if (m_sheets.back().lastRow >= exporting::kMaxRows)
            startSheet();
        writeRow(i);
    }
    if (m_columns.empty())
        return;
    writeTotals();
    for (Sheet &part : m_sheets)
        finishSheet(part);
}

// A name for a new sheet that no sheet of the workbook has yet: the wanted one, or it
// with the first free number.
QString freeSheetName(exporting::Workbook &book, const QString &wanted)
{
    exporting::WorksheetCollection &sheets = book.Worksheets();
    for (int number = 1;; ++number) {
        QString name = sheetName(wanted, wanted, number);
        bool taken = false;
        for (int i = 1; i <= sheets.Count() && !taken; ++i)
            taken = sheets.Item(i).Name().compare(name, Qt::CaseInsensitive) == 0;
        if (!taken)
            return name;
    }
}

// The number format of an amount of the source: two decimals, or all of its own.
QString amountFormat(const QString &text)
{
    const QString decimal = text::separators().decimal;
    const qsizetype point = text.lastIndexOf(decimal);
    qsizetype decimals = 0;
    for (qsizetype i = point < 0 ? text.size() : point + decimal.size();
         i < text.size() && text[i].isDigit(); ++i)
        ++decimals;
    return QStringLiteral("#,##0.") + QString(std::max<qsizetype>(2, decimals), QLatin1Char('0'));
}

// The source rows on a sheet of their own after the others: amounts as numbers, every
// other cell as a text, the headings bold, the title lines left out of the fit.
void writeSourceSheet(exporting::Workbook &book, const ExportExtras &extras, bool landscape)
{
    const QList<QStringList> &rows = extras.sourceRows;
    const QString name = freeSheetName(book, kSourceSheetName);
    exporting::Worksheet &sheet = book.Worksheets().add();
    sheet.setName(name);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const int row = int(r) + 1;
        if (rows[r].size() == 1)
            sheet.setTitleRow(row);
        const QList<int> amounts = extras.sourceAmountColumns.value(r);
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            exporting::CellRef cell = sheet.Cells(row, int(c) + 1);
            if (!amounts.contains(int(c))) {
                cell.setText(rows[r][c]);
                continue;
            }
            cell.setValue(QStringView(rows[r][c]));
            sheet.range(row, int(c) + 1, row, int(c) + 1).setNumberFormat(amountFormat(rows[r][c]));
        }
        if (extras.sourceHeadingRows.contains(int(r)) && !rows[r].isEmpty())
            sheet.range(row, 1, row, int(rows[r].size())).setBold(true);
    }
    sheet.Columns().AutoFit();
    setUpPages(sheet, landscape, 0);
}

} // namespace

void fillWorkbook(const GridModel &grid, exporting::Workbook &book, const ExportExtras &extras)
{
    SheetFiller filler(grid, book, extras);
    filler.run();
    if (!extras.sourceRows.isEmpty())
        writeSourceSheet(book, extras, filler.landscape());
}

QString totalsLabel(qint64 lines)
{
    const QString count = text::formatAmount(text::Amount{lines, 0}, 0);
    return lines == 1 ? QStringLiteral("Total (1 line)")
                      : QStringLiteral("Total (%1 lines)").arg(count);
}

QString cutCellsNotice(const GridModel &grid, exporting::Workbook &book, const ExportExtras &extras)
{
    constexpr int kListed = 10;
    std::vector<int> columns; // the grid column of each sheet column
    for (int j = 0; j < grid.Cols(); ++j) {
        if (!grid.ColHidden(j))
            columns.push_back(j);
    }
    exporting::WorksheetCollection &sheets = book.Worksheets();
    const int sourceSheet = extras.sourceRows.isEmpty() ? 0 : sheets.Count();
    int cut = 0, listed = 0;
    QStringList groups;
    for (int s = 1; s <= sheets.Count(); ++s) {
        exporting::Worksheet &sheet = sheets.Item(s);
        std::vector<std::pair<int, int>> cells; // (column, row), 0-based
        for (const auto &[row, col] : sheet.cutCells())
            cells.emplace_back(col, row);
        std::sort(cells.begin(), cells.end());
        cut += int(cells.size());
        for (std::size_t k = 0; k < cells.size() && listed < kListed;) {
            const int col = cells[k].first;
            QString title;
            if (s != sourceSheet && std::size_t(col) < columns.size())
                title = grid.TextMatrix(kHeadingRow, columns[std::size_t(col)]).simplified();
            if (title.isEmpty()) {
                QByteArray letters;
                exporting::sheetxml::appendColumnName(letters, col);
                title = QStringLiteral("column ") + QString::fromLatin1(letters);
            }
            QStringList rows;
            for (; k < cells.size() && cells[k].first == col && listed < kListed; ++k, ++listed)
                rows << QString::number(cells[k].second + 1);
            while (k < cells.size() && cells[k].first == col)
                ++k; // beyond the ten listed
            QString group =
                QStringLiteral("%1 in sheet %2 %3")
                    .arg(title, rows.size() == 1 ? QStringLiteral("row") : QStringLiteral("rows"),
                         rows.join(QStringLiteral(", ")));
            if (sheets.Count() > 1)
                group += QStringLiteral(" of ") + sheet.Name();
            groups << group;
        }
    }
    if (cut == 0)
        return QString();
    QString text =
        cut == 1 ? QStringLiteral("1 cell was longer than a spreadsheet cell holds and was cut: ")
                 : QStringLiteral("%1 cells were longer than a spreadsheet cell holds and "
                                  "were cut: ")
                       .arg(cut);
    text += groups.join(QStringLiteral("; "));
    if (cut > listed)
        text += QStringLiteral(" and %1 more").arg(cut - listed);
    return text;
}

QString workbookSavedNotice(const QString &path)
{
    return QStringLiteral("The spreadsheet program did not open the workbook. It is saved as %1")
        .arg(QDir::toNativeSeparators(path));
}

QList<bool> groupDetailRows(const GridModel &grid)
{
    QList<bool> detail(grid.Rows(), false);
    int runStart = -1; // the first "Code" row since the last "Group" or "Formula" row
    for (int i = grid.FixedRowCount(); i < grid.Rows(); ++i) {
        if (typeIs(grid, i, "Group")) {
            for (int r = std::max(runStart, 0); runStart >= 0 && r < i; ++r)
                detail[r] = true;
            runStart = -1;
        } else if (typeIs(grid, i, "Formula")) {
            runStart = -1;
        } else if (runStart < 0 && typeIs(grid, i, "Code")) {
            runStart = i;
        }
    }
    return detail;
}

} // namespace tabulo::exporting
