#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace tabulo::exporting {

class FolderFile;

// One cell as a sheet holds it, 16 bytes.
struct SheetCell
{
    enum Kind : std::uint8_t { Blank = 0, Number = 1, Text = 2, Formula = 3 };
    static constexpr int kColumnBits = 14; // 16384 columns

    std::uint32_t row = 0;     // 0-based
    std::uint16_t colKind = 0; // the column in the low 14 bits, the kind above them
    std::uint16_t style = 0;   // an index into the sheet's own table of styles
    std::uint64_t payload = 0; // Number: the value's bits; Text: the text's offset
                               // (low 40 bits) and length (high 24); Formula: its index

    static SheetCell make(int row, int col, Kind kind, std::uint16_t style, std::uint64_t payload)
    {
        return SheetCell{std::uint32_t(row), std::uint16_t(col | (int(kind) << kColumnBits)), style,
                         payload};
    }
    int col() const { return colKind & ((1 << kColumnBits) - 1); }
    Kind kind() const { return Kind(colKind >> kColumnBits); }
    std::uint64_t key() const { return keyOf(int(row), col()); }
    static std::uint64_t keyOf(int row, int col)
    {
        return (std::uint64_t(std::uint32_t(row)) << kColumnBits) | std::uint64_t(col);
    }
    double number() const;
    std::uint64_t textOffset() const { return payload & ((std::uint64_t(1) << 40) - 1); }
    std::uint32_t textLength() const { return std::uint32_t(payload >> 40); }
    static std::uint64_t textPayload(std::uint64_t offset, std::uint32_t length)
    {
        return offset | (std::uint64_t(length) << 40);
    }
};
static_assert(sizeof(SheetCell) == 16);

// The cells of one sheet, kept on disk in the order they are set so that memory does not
// grow with the rows. Cells set in ascending (row, column) order, the usual way to fill a
// sheet, are appended; the last cell can be changed in place; a cell set behind the
// last one is kept in memory and replaces what the file holds for it when the sheet is
// read. Texts longer than 16 MiB are refused by the caller.
//
// The files are made on first need in the workbook folder and removed with the spool;
// when they cannot be made or written, WorkbookNotWritten says why.
// Reading (after seal) may run on several threads at once; writing may not.
class CellSpool final
{
public:
    CellSpool();
    ~CellSpool();
    CellSpool(const CellSpool &) = delete;
    CellSpool &operator=(const CellSpool &) = delete;

    // Sets a cell; text is the text of a Text cell. A blank cell with style 0 removes a
    // cell.
    void put(const SheetCell &given, QByteArrayView text = {});
    // Changes only the style of a cell, which becomes a blank one when it was not set.
    void restyle(int row, int col, std::uint16_t style);
    // The cell as it stands (a blank of style 0 when never set), with its text.
    SheetCell get(int row, int col, QByteArray *text = nullptr) const;

    // Ends the writing: every cell reaches the file.
    void seal();
    // The sheet is read in parts of whole rows, each a few megabytes at most.
    std::size_t partCount() const;
    struct Part
    {
        std::uint32_t firstRow = 0;
        std::uint32_t endRow = 0;     // past the last row of the part
        std::vector<SheetCell> cells; // in (row, column) order, later settings applied
        QByteArray texts;             // the cells' texts; their offsets point in here
    };
    Part readPart(std::size_t index) const;

    std::uint64_t cellCount() const { return m_records + m_later.size(); }
    std::uint64_t textBytes() const { return m_textSize + m_laterTextBytes; }

private:
    struct Later
    {
        SheetCell cell;
        QByteArray text;
    };
    struct Mark
    {
        std::uint64_t record = 0; // the first record of a part
        std::uint64_t text = 0;   // where its texts start
        std::uint32_t row = 0;    // its first row
    };
    void flush();
    void openFiles();
    SheetCell recordAt(std::uint64_t index) const;
    QByteArray textAt(std::uint64_t offset, std::uint32_t length) const;
    void readFile(FolderFile &file, std::uint64_t offset, char *out, std::uint64_t size) const;
    // Copies the bytes [begin, end) of a run written to the file up to flushed and kept
    // in the buffer after that.
    void readRun(FolderFile *file, std::uint64_t flushed, const char *buffer, std::uint64_t begin,
                 std::uint64_t end, char *out) const;

    std::unique_ptr<FolderFile> m_cellFile;
    std::unique_ptr<FolderFile> m_textFile;
    mutable std::mutex m_fileMutex;

    std::vector<SheetCell> m_buffer; // records not yet in the file; the last record is here
    QByteArray m_textBuffer;         // texts not yet in the file
    std::uint64_t m_records = 0;     // records appended, in the file and the buffer
    std::uint64_t m_flushedRecords = 0;
    std::uint64_t m_textSize = 0; // text bytes appended
    std::uint64_t m_flushedText = 0;
    std::uint64_t m_lastKey = 0;
    bool m_any = false;
    std::vector<Mark> m_marks;
    std::map<std::uint64_t, Later> m_later;
    std::uint64_t m_laterTextBytes = 0;
};

} // namespace tabulo::exporting
