/*
 * Keeps a printed table's body as the grid's texts with one rule per column, and makes a cell's
 * printed text only when asked. takeGridTexts() fills the body; cell() applies the column's rule,
 * and the marked text and the byte count are both derived from its result.
 */
#include "printing/printdefinition.h"

#include "grid/gridtexts.h"
#include "printing/printdriver.h"

#include <algorithm>

namespace tabulo::printing {

namespace {

// The bytes a text takes in UTF-8.
qsizetype utf8Bytes(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // A surrogate pair takes four bytes, two for each half.
        bytes += u < 0x80 ? 1 : (u < 0x800 ? 2 : (ch.isSurrogate() ? 2 : 3));
    }
    return bytes;
}

} // namespace

void PrintBody::takeGridTexts(std::shared_ptr<const GridTexts> texts,
                              std::vector<PrintedColumn> columns, bool braces,
                              std::vector<bool> bold)
{
    // Row 0 is counted too: three data rows give 4, and no texts give 1.
    m_rows = texts ? texts->rowCount() + 1 : 1;
    m_columns = std::max(m_columns, int(columns.size()));
    m_grid = std::move(texts);
    m_rules = std::move(columns);
    m_braces = braces;
    m_bold = bold.empty() ? nullptr : std::make_shared<const std::vector<bool>>(std::move(bold));
}

PrintedCell PrintBody::cell(int column, int row) const
{
    // Bounded by the rules, not by m_columns: a slot without a rule gives an empty cell.
    if (!m_grid || row < 1 || row >= m_rows || column < 0 || column >= int(m_rules.size()))
        return {};
    const PrintedColumn &rule = m_rules[std::size_t(column)];
    PrintedCell printed;
    printed.text = printedText(m_grid->utf8(row - 1, column), rule.dataType, rule.first, m_braces);
    // Flags lie row by row: with three columns, row 2, column 1 reads flag (2 - 1) * 3 + 1 = 4.
    if (m_bold)
        printed.bold = (*m_bold)[std::size_t(row - 1) * m_rules.size() + std::size_t(column)];
    return printed;
}

QString PrintBody::text(int column, int row) const
{
    PrintedCell printed = cell(column, row);
    return printed.bold ? boldMark(printed.text) : std::move(printed.text);
}

qsizetype PrintBody::printedBytes(int column, int row) const
{
    return utf8Bytes(cell(column, row).text);
}

} // namespace tabulo::printing
