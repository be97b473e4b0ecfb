#include "printing/printdriver.h"

#include "grid/gridmodel.h"
#include "grid/gridrows.h"
#include "grid/gridtexts.h"
#include "text/checkpoint.h"
#include "text/decimal.h"
#include "text/values.h"

#include <algorithm>

namespace tabulo::printing {

namespace {

const QString kNumberPattern = QStringLiteral("#,##0.00");
constexpr QByteArrayView kBoldOpen = "{\\b ";

bool isLedgerGrid(const GridModel &grid)
{
    return grid.Name().endsWith(QLatin1Char('3'));
}

// A column that takes no room on screen prints as a hidden one: hidden, or dragged by
// its border to no width (on paper it would come back at the width of its heading).
bool printsAsHidden(const GridModel &grid, int col)
{
    return grid.colWidthPx(col) == 0;
}

// The page header's lines come from column 5 of the title rows; a grid narrower than
// that takes them from its last column, which holds the same titles.
QString headerCell(const GridModel &grid, int row)
{
    const int col = std::min(5, grid.Cols() - 1);
    return col >= 0 && grid.Rows() > row ? grid.TextMatrix(row, col) : QString();
}

QString formatNumberCell(const QString &v, bool braces)
{
    QString formatted = text::formatNumberText(v, kNumberPattern);
    // A negative that rounds to zero comes back without its sign: it prints as the
    // positive zero does, never with a brace around a text that lost its first digit.
    const bool negative = formatted.startsWith(QLatin1Char('-'));
    if (!negative)
        return formatted + QLatin1Char(' ');
    if (!braces)
        return formatted;
    return QLatin1Char('(') + formatted.mid(1) + QLatin1Char(')');
}

} // namespace

QString boldMark(const QString &text)
{
    return QLatin1String(kBoldOpen.data(), kBoldOpen.size()) + text + QLatin1Char('}');
}

bool isBoldMarked(QByteArrayView utf8, QByteArrayView *inner)
{
    if (utf8.size() < kBoldOpen.size() + 1 || !utf8.startsWith(kBoldOpen) || !utf8.endsWith('}'))
        return false;
    if (inner)
        *inner = utf8.sliced(kBoldOpen.size(), utf8.size() - kBoldOpen.size() - 1);
    return true;
}

QString printedText(QByteArrayView stored, int dataType, bool firstPrinted, bool braces)
{
    QString v = QString::fromUtf8(stored);
    if (!firstPrinted && dataType != text::DataType::Text && !text::readDate(stored)) {
        if (dataType == text::DataType::Boolean) {
            const auto number = text::readNumber(stored);
            v = (number && *number == -1.0) ? QStringLiteral("Y") : QStringLiteral("N");
        } else if (text::readNumber(stored)) {
            v = formatNumberCell(v, braces);
        }
    }
    return v;
}

bool printsBold(const GridModel &grid, int row, int col)
{
    const CellLook &look = grid.look(row, col);
    return look.backColour == Colour::LightGrey || look.bold;
}

QString printCellText(const GridModel &grid, int row, int col, int firstPrintedCol, bool braces)
{
    const QString v =
        printedText(grid.textUtf8(row, col), grid.ColDataType(col), col == firstPrintedCol, braces);
    return printsBold(grid, row, col) ? boldMark(v) : v;
}

QList<QStringList> ledgerTotalRows(const GridModel &ledger, int lines,
                                   const QList<PrintedTotal> &totals, const QString &printBraces)
{
    const bool braces = printBraces == QLatin1String("(B");
    QList<QStringList> rows;
    rows << QStringList{lines == 1 ? QStringLiteral("1 line")
                                   : text::formatAmount(text::Amount{lines, 0}, 0) +
                                         QStringLiteral(" lines")};
    for (const PrintedTotal &total : totals) {
        if (total.column < 2 || total.column >= ledger.Cols() ||
            printsAsHidden(ledger, total.column))
            continue;
        const bool number = text::readNumber(QStringView(total.amount)).has_value();
        rows << QStringList{total.heading,
                            number ? formatNumberCell(total.amount, braces) : total.amount};
    }
    return rows;
}

PrintDefinition buildPrintDefinition(const GridModel &grid, const QString &printBraces)
{
    const bool ledger = isLedgerGrid(grid);
    const bool braces = printBraces == QLatin1String("(B");
    const int firstCol = ledger ? 2 : 3;
    const int lastCol = grid.Cols() - 1;

    int lastVisibleRow = 0;
    for (int r = grid.Rows() - 1; r >= 0; --r) {
        if (!grid.RowHidden(r)) {
            lastVisibleRow = r;
            break;
        }
    }

    qint64 totalWidth = 0;
    for (int c = 3; c <= lastCol; ++c) {
        if (!printsAsHidden(grid, c))
            totalWidth += grid.ColWidth(c);
    }

    PrintDefinition def;
    const QChar lf = QLatin1Char('\n');
    def.pageHeader = ledger ? QLatin1Char('|') + headerCell(grid, 0) + lf + headerCell(grid, 1) +
                                  QLatin1Char('|')
                            : QLatin1Char('|') + headerCell(grid, 0) + lf + headerCell(grid, 1) +
                                  lf + headerCell(grid, 2) + QLatin1Char('|');
    def.engineOption = true;
    def.marginTop = QStringLiteral("3cm");
    def.marginBottom = QStringLiteral("2cm");
    def.marginLeft = QStringLiteral("1cm");
    def.marginRight = QStringLiteral("1.3cm");
    def.fontSize = 8;
    def.orientation = totalWidth <= 9750 ? 0 : 1;
    def.tableGroupSize = 1;
    def.reportId = QStringLiteral("VELREP");
    // A grid without data rows has no row 4 to take the height from: the engine then
    // uses its own row height.
    def.rowHeight = grid.Rows() > kFirstDataRow ? grid.rowheight(kFirstDataRow) : 0;
    def.dataRowCount = lastVisibleRow - kHeadingRow;

    std::vector<int> printedCols;
    for (int c = firstCol; c <= lastCol; ++c) {
        if (!printsAsHidden(grid, c))
            printedCols.push_back(c);
    }

    // The body keeps the grid's texts as they are now and prints them as its pages are
    // painted; only which cells print bold is read here.
    PrintTable table;
    table.body = PrintBody(grid.Cols() - 2);
    std::vector<PrintedColumn> rules;
    rules.reserve(printedCols.size());
    for (int c : printedCols)
        rules.push_back(PrintedColumn{grid.ColDataType(c), c == firstCol});
    std::vector<bool> bold;
    std::size_t kept = 0;
    for (int r = kFirstDataRow; r <= lastVisibleRow; ++r) {
        if (r % 4096 == 4095)
            text::checkpoint(double(r) / lastVisibleRow);
        if (grid.RowHidden(r))
            continue;
        for (std::size_t i = 0; i < printedCols.size(); ++i) {
            if (!printsBold(grid, r, printedCols[i]))
                continue;
            if (bold.empty())
                bold.resize(std::size_t(std::max(0, lastVisibleRow - kHeadingRow)) *
                            printedCols.size());
            bold[kept * printedCols.size() + i] = true;
        }
        ++kept;
    }
    bold.resize(bold.empty() ? 0 : kept * printedCols.size());
    table.body.takeGridTexts(std::make_shared<const GridTexts>(
                                 grid.keepTexts(kFirstDataRow, lastVisibleRow, printedCols)),
                             std::move(rules), braces, std::move(bold));

    QStringList formats;
    QStringList headings;
    for (int c : printedCols) {
        formats.append(
            (grid.ColDataType(c) == text::DataType::Numeric ? QLatin1Char('>') : QLatin1Char('<')) +
            QString::number(grid.ColWidth(c)));
        // The headings are joined by bars: a bar inside a heading would shift every
        // heading after it, so it prints as a broken bar.
        QString heading = grid.Rows() > kHeadingRow ? grid.TextMatrix(kHeadingRow, c) : QString();
        heading.replace(QLatin1Char('|'), QChar(0x00A6));
        headings.append(heading);
    }
    table.columnFormat = formats.join(QLatin1Char('|'));
    table.headings = headings.join(QLatin1Char('|'));
    table.headerBackColour = Colour::White;
    table.tableStyle = 1;

    def.tables.resize(2);
    def.tables[1] = std::move(table);
    return def;
}

} // namespace tabulo::printing
