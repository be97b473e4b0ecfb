/*
 * Packs the cell texts back to back in one buffer and finds each again by its end offset;
 * appendRow opens a row, appendCell fills it from the left, and utf8 reads a cell back.
 */
#include "printing/printdefinition.h"

#include "core/error.h"

#include <limits>

namespace tabulo::printing {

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
    if (m_rows > 0 && m_columns > 0) {
        // Repeated end offsets make the unfilled slots empty and keep row * columns + column
        // pointing at the right entry.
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
    if (m_rows == 0 || m_filled >= m_columns)
        return;
    // End offsets are 32-bit, so a buffer beyond that range must throw before anything is
    // appended.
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
