#pragma once

#include "text/textarena.h"

#include <QByteArrayView>

#include <cstdint>
#include <vector>

class QFileDevice;

// Reading a whole delimited file into cells: the file is read as UTF-8 when it is valid
// UTF-8 and again as Windows-1252 when it is not (see DelimitedParser for the format).
// A large file is read block by block, the complete lines of each block in parts side
// by side; the parts are kept only when each of them ended between records, so the
// cells are always those of one reader reading the whole text in order.
namespace tabulo {

// The records of a delimited file: cols references a record, row by row, each an
// offset into the arena (0, the empty text, for a field the record does not have).
struct LoadedTable
{
    std::vector<std::uint32_t> refs;
    TextArena arena;
    long long records = 0;
    int cols = 0; // the most fields a record has

    QByteArrayView text(long long record, int col) const
    {
        const char *entry = arena.data() + refs[std::size_t(record) * std::size_t(cols) + col];
        int header = 0;
        const std::uint32_t size = readVarint(entry, &header);
        return QByteArrayView(entry + header, qsizetype(size));
    }
};

enum class TableLoad {
    Loaded,
    TooLarge,   // more cells or text than a grid can hold
    ReadFailed, // the file could not be read: its errorString() says why
};

// Reads the file from its start into the table.
TableLoad loadDelimitedTable(QFileDevice &file, LoadedTable &table);
// Reads the bytes into the table; never ReadFailed.
TableLoad loadDelimitedTable(QByteArrayView bytes, LoadedTable &table);

} // namespace tabulo
