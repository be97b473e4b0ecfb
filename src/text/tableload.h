#pragma once

#include "text/rowtexts.h"
#include "text/textarena.h"

#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFileDevice;

// Reading a whole delimited file into cells: the file is read as UTF-8 when it is valid
// UTF-8 and again as Windows-1252 when it is not (see DelimitedParser for the format).
// A large file is read block by block, the complete lines of each block in parts side
// by side; the parts are kept only when each of them ended between records, so the
// cells are always those of one reader reading the whole text in order.
namespace tabulo::text {

// The records of a delimited file: each record's texts are one row of the arena
// (text/rowtexts.h) at its offset in rows (0 for a record without texts).
struct LoadedTable
{
    std::vector<std::uint32_t> rows;
    TextArena arena;
    long long records = 0;
    int cols = 0; // the most fields a record has

    QByteArrayView text(long long record, int col) const
    {
        return rowText(arena.data(), rows[std::size_t(record)], col);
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

// Reads a delimited text handed over in pieces, in order, as loadDelimitedTable reads a
// file, while the pieces come (the ledger load hands over each block it copies): the
// text is read as UTF-8. A text that shows not to be UTF-8 (utf8() turns false) needs
// no more pieces; it must be read again from its start by loadDelimitedTable, which
// then reads it as Windows-1252.
class TableStream final
{
public:
    explicit TableStream(qint64 sizeHint);
    ~TableStream();
    TableStream(const TableStream &) = delete;
    TableStream &operator=(const TableStream &) = delete;

    void feed(QByteArrayView bytes);
    bool utf8() const;
    // Ends the text: Loaded with the table, or TooLarge; nothing when the text was not
    // UTF-8 after all.
    std::optional<TableLoad> finish(LoadedTable &table);

private:
    struct Reader;
    std::unique_ptr<Reader> m_reader;
};

} // namespace tabulo::text
