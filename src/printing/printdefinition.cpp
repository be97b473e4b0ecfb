#include "printing/printdefinition.h"

#include "core/error.h"
#include "grid/gridtexts.h"
#include "printing/printdriver.h"

#include <algorithm>
#include <limits>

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
    m_arena.clear();
    m_ends.clear();
    m_filled = 0;
    m_rows = texts ? texts->rowCount() + 1 : 1;
    m_columns = std::max(m_columns, int(columns.size()));
    m_grid = std::move(texts);
    m_rules = std::move(columns);
    m_braces = braces;
    m_bold = bold.empty() ? nullptr : std::make_shared<const std::vector<bool>>(std::move(bold));
}

PrintedCell PrintBody::cell(int column, int row) const
{
    if (!m_grid) {
        const QByteArrayView stored = utf8(column, row);
        QByteArrayView inner;
        const bool bold = isBoldMarked(stored, &inner);
        return {QString::fromUtf8(bold ? inner : stored), bold};
    }
    if (row < 1 || row >= m_rows || column < 0 || column >= int(m_rules.size()))
        return {};
    const PrintedColumn &rule = m_rules[std::size_t(column)];
    PrintedCell printed;
    printed.text = printedText(m_grid->utf8(row - 1, column), rule.dataType, rule.first, m_braces);
    if (m_bold)
        printed.bold = (*m_bold)[std::size_t(row - 1) * m_rules.size() + std::size_t(column)];
    return printed;
}

QString PrintBody::text(int column, int row) const
{
    if (!m_grid)
        return QString::fromUtf8(utf8(column, row));
    PrintedCell printed = cell(column, row);
    return printed.bold ? boldMark(printed.text) : std::move(printed.text);
}

qsizetype PrintBody::printedBytes(int column, int row) const
{
    if (!m_grid) {
        const QByteArrayView stored = utf8(column, row);
        QByteArrayView inner;
        return isBoldMarked(stored, &inner) ? inner.size() : stored.size();
    }
    return utf8Bytes(cell(column, row).text);
}

QByteArrayView PrintBody::utf8(int column, int row) const
{
    if (column < 0 || column >= m_columns || row < 0 || row >= m_rows)
        return {};
    const qsizetype index = qsizetype(row) * m_columns + column;
    // Slots of the last row that were not given yet are empty.
    if (index >= m_ends.size())
        return {};
    const std::uint32_t begin = index == 0 ? 0 : m_ends[index - 1];
    return QByteArrayView(m_arena.constData() + begin, qsizetype(m_ends[index] - begin));
}

void PrintBody::appendRow()
{
    if (m_grid)
        return;
    if (m_rows > 0 && m_columns > 0) {
        const auto end = std::uint32_t(m_arena.size());
        for (; m_filled < m_columns; ++m_filled)
            m_ends.append(end);
    }
    ++m_rows;
    m_filled = 0;
}

void PrintBody::appendCell(QStringView text)
{
    appendCell(QByteArrayView(text.toUtf8()));
}

void PrintBody::appendCell(QByteArrayView utf8)
{
    if (m_grid || m_rows == 0 || m_filled >= m_columns)
        return;
    if (quint64(m_arena.size()) + quint64(utf8.size()) > std::numeric_limits<std::uint32_t>::max())
        throw TabuloError(ErrorNumber::OutOfMemory, QStringLiteral("Out of memory"));
    m_arena.append(utf8.data(), utf8.size());
    m_ends.append(std::uint32_t(m_arena.size()));
    ++m_filled;
}

void PrintBody::reserve(int rows, qsizetype bytes)
{
    m_ends.reserve(qsizetype(rows) * m_columns);
    m_arena.reserve(bytes);
}

} // namespace tabulo::printing
