/*
 * Reads, measures and writes rows of cell texts packed into one block of bytes. The first byte
 * picks the form, and the readers branch on it before touching the count or offsets, whose width
 * depends on it. writePackedRow lays down the short and long forms that rowBytes measures, and
 * rows of references are only read here.
 */
#include "text/rowtexts.h"

namespace tabulo::text {

// Takes over from rowText once the first byte rules out a short row.
QByteArrayView longRowText(const char *arena, std::uint32_t at, int col)
{
    const char *row = arena + at;
    const std::uint32_t count = readU32(row + 1);
    if (std::uint32_t(col) >= count)
        return {};
    if (static_cast<unsigned char>(row[0]) == kRefsRow) {
        const std::uint32_t ref = readU32(row + 5 + 4 * std::size_t(col));
        if (!ref)
            return {};
        int header;
        const std::uint32_t size = readVarint(arena + ref, &header);
        return QByteArrayView(arena + ref + header, qsizetype(size));
    }
    const char *ends = row + 5;
    // End offsets count from the first text byte, so ends 3, 3, 8 give column 1 no text and column
    // 2 bytes 3 to 7.
    const std::uint32_t begin = col > 0 ? readU32(ends + 4 * std::size_t(col - 1)) : 0;
    const std::uint32_t end = readU32(ends + 4 * std::size_t(col));
    return QByteArrayView(ends + 4 * std::size_t(count) + begin, qsizetype(end - begin));
}

int rowCellCount(const char *arena, std::uint32_t at)
{
    const auto first = static_cast<unsigned char>(arena[at]);
    return first < kLongRow ? int(first) : int(readU32(arena + at + 1));
}

std::size_t rowBytes(const char *arena, std::uint32_t at)
{
    const char *row = arena + at;
    const auto first = static_cast<unsigned char>(row[0]);
    // With the ends starting at row[1], row[first] is the last end, hence the length of all texts:
    // two cells ending at 3 and 5 take 1 + 2 + 5 = 8 bytes.
    if (first < kLongRow)
        return first ? 1 + first + static_cast<unsigned char>(row[first]) : 1;
    const std::uint32_t count = readU32(row + 1);
    if (first == kRefsRow)
        return 5 + 4 * std::size_t(count);
    return 5 + 4 * std::size_t(count) + (count ? readU32(row + 5 + 4 * std::size_t(count - 1)) : 0);
}

std::size_t rowBytesWithTexts(const char *arena, std::uint32_t at)
{
    std::size_t bytes = rowBytes(arena, at);
    if (static_cast<unsigned char>(arena[at]) != kRefsRow)
        return bytes;
    const std::uint32_t count = readU32(arena + at + 1);
    // An entry that two cells refer to counts twice.
    for (std::uint32_t c = 0; c < count; ++c) {
        if (const std::uint32_t ref = readU32(arena + at + 5 + 4 * std::size_t(c))) {
            int header;
            bytes += readVarint(arena + ref, &header) + std::size_t(header);
        }
    }
    return bytes;
}

void writePackedRow(char *dst, const char *texts, const std::uint32_t *ends, int count)
{
    const std::size_t textBytes = count > 0 ? ends[count - 1] : 0;
    if (count <= kShortRowCells && textBytes <= kShortRowText) {
        dst[0] = char(count);
        // Each end fits one byte because none exceeds textBytes, at most 255 here.
        for (int i = 0; i < count; ++i)
            dst[1 + i] = char(ends[i]);
        if (textBytes)
            std::memcpy(dst + 1 + count, texts, textBytes);
        return;
    }
    dst[0] = char(kLongRow);
    writeU32(dst + 1, std::uint32_t(count));
    if (count > 0)
        std::memcpy(dst + 5, ends, 4 * std::size_t(count));
    if (textBytes)
        std::memcpy(dst + 5 + 4 * std::size_t(count), texts, textBytes);
}

} // namespace tabulo::text
