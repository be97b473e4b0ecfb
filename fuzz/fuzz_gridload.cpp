// Arbitrary bytes as a delimited file: the streaming reader must give the same records
// however the input is cut into chunks, the grid must hold exactly those records
// (read as Windows-1252 when the bytes are not UTF-8), the file path must agree with
// the in-memory path, and sorting must only reorder whole rows.
#include "core/error.h"
#include "fuzzsupport.h"
#include "grid/gridmodel.h"
#include "text/delimited.h"
#include "text/textcodec.h"
#include "text/values.h"

#include <algorithm>
#include <vector>

using namespace tabulo;

namespace {

using Records = std::vector<std::vector<QByteArray>>;

// Copies each field out of the view it is handed, so the records stay valid whatever the reader
// does with its buffer afterwards.
class Recorder final : public text::DelimitedSink
{
public:
    void field(QByteArrayView text) override { m_current.emplace_back(text.data(), text.size()); }
    void endRecord() override
    {
        records.push_back(std::move(m_current));
        // A moved-from vector holds unspecified contents; clearing it makes sure the next record
        // starts with no fields.
        m_current.clear();
    }
    Records records;

private:
    std::vector<QByteArray> m_current;
};

// Runs one reader over the bytes, in one go when chunk is 0 or less, otherwise in slices with a
// shorter last one: 10 bytes with chunk 4 go in as 4, 4 and 2. invalid may be null when the caller
// has no use for the UTF-8 result.
Records parse(QByteArrayView bytes, bool transcode, qsizetype chunk, bool *invalid)
{
    Recorder recorder;
    text::DelimitedParser parser(recorder, transcode);
    if (chunk <= 0) {
        parser.feed(bytes);
    } else {
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            parser.feed(bytes.sliced(at, std::min(chunk, bytes.size() - at)));
    }
    // Input can stop in the middle of a record, so the checks on state and count wait until the
    // reader has been told that nothing more follows.
    parser.finish();
    FUZZ_CHECK(parser.clean(), QStringLiteral("reader not between records after finish"));
    FUZZ_CHECK(parser.records() == qsizetype(recorder.records.size()),
               QStringLiteral("record count"));
    if (invalid)
        *invalid = parser.sawInvalidUtf8();
    // A member of a local object is not moved implicitly; without std::move this would copy the
    // nested vectors.
    return std::move(recorder.records);
}

// Shows both texts in hex, so that control characters, broken UTF-8 and trailing spaces stay
// visible in a failure message.
QString describe(int row, int col, QByteArrayView got, QByteArrayView want)
{
    return QStringLiteral("cell %1,%2: got [%3] want [%4]")
        .arg(row)
        .arg(col)
        .arg(QString::fromLatin1(got.toByteArray().toHex()),
             QString::fromLatin1(want.toByteArray().toHex()));
}

// Requires one row more than there are records, and as many columns as the longest record has
// fields. Cells past the end of a short record, and the whole extra row, must be empty: records of
// 2, 5 and 1 fields need 4 rows of 5 columns, with cell 0,3 empty. No records means one row and no
// columns.
void checkGrid(const GridModel &grid, const Records &records)
{
    int cols = 0;
    for (const auto &r : records)
        cols = std::max(cols, int(r.size()));
    FUZZ_CHECK(grid.Rows() == int(records.size()) + 1,
               QStringLiteral("rows %1 for %2 records").arg(grid.Rows()).arg(records.size()));
    FUZZ_CHECK(grid.Cols() == cols, QStringLiteral("cols %1, want %2").arg(grid.Cols()).arg(cols));
    for (int r = 0; r < grid.Rows(); ++r) {
        for (int c = 0; c < cols; ++c) {
            const QByteArrayView want = r < int(records.size()) && c < int(records[r].size())
                                            ? QByteArrayView(records[r][c])
                                            : QByteArrayView();
            const QByteArrayView got = grid.textUtf8(r, c);
            FUZZ_CHECK(got == want, describe(r, c, got, want));
        }
    }
}

// Turns rows r1 to r2, both included, into one sorted list, so two calls compare equal when the
// same rows are present in any order, duplicates counted. The length prefix keeps cell borders
// apart: "ab","c" gives "2:ab1:c" while "a","bc" gives "1:a2:bc".
std::vector<QByteArray> rowsOf(const GridModel &grid, int r1, int r2)
{
    std::vector<QByteArray> rows;
    for (int r = r1; r <= r2; ++r) {
        QByteArray row;
        for (int c = 0; c < grid.Cols(); ++c) {
            const QByteArrayView cell = grid.textUtf8(r, c);
            row += QByteArray::number(cell.size()) + ':' + cell.toByteArray();
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::Input in(data, size);
    // Bit 0 selects the load through a file, bit 1 the first sorted row, bits 2 to 7 the key
    // column and bits 5 to 7 the sort setting. Taking the bytes in another order would change what
    // saved inputs exercise.
    const std::uint8_t options = in.byte();
    const std::uint8_t chunkByte = in.byte();
    const QByteArray bytes = in.rest().toByteArray();

    bool invalid = false;
    const Records whole = parse(bytes, false, 0, &invalid);
    bool chunkedInvalid = false;
    // Chunks run from 1 to 64 bytes: chunkByte 64 gives 1, which splits every multi-byte character
    // and every CR LF pair.
    const Records chunked = parse(bytes, false, 1 + chunkByte % 64, &chunkedInvalid);
    FUZZ_CHECK(whole == chunked, QStringLiteral("records differ when read in chunks"));
    FUZZ_CHECK(invalid == chunkedInvalid, QStringLiteral("UTF-8 check differs in chunks"));
    // (Not the converse: quotes dropped from a field can join the two halves of a
    // character that the file itself splits.)
    FUZZ_CHECK(!invalid || !text::isValidUtf8(bytes),
               QStringLiteral("reader found invalid UTF-8 in a valid file"));

    Records expected = whole;
    // Invalid input is parsed again with transcoding on. Converting during the parse must match
    // converting each raw field afterwards, with the record and field borders unmoved.
    if (invalid) {
        expected = parse(bytes, true, 1 + chunkByte % 64, nullptr);
        FUZZ_CHECK(expected.size() == whole.size(), QStringLiteral("transcoding changed records"));
        for (std::size_t r = 0; r < whole.size(); ++r) {
            FUZZ_CHECK(expected[r].size() == whole[r].size(),
                       QStringLiteral("transcoding changed fields"));
            for (std::size_t c = 0; c < whole[r].size(); ++c)
                FUZZ_CHECK(expected[r][c] == text::cp1252ToUtf8(whole[r][c]),
                           QStringLiteral("transcoded field"));
        }
    }

    GridModel grid;
    try {
        grid.loadDelimitedBytes(bytes);
    } catch (const TabuloError &e) {
        FUZZ_CHECK(false, e.description());
    }
    checkGrid(grid, expected);

    if (options & 1) {
        const QString path = fuzz::writeScratchFile(QStringLiteral("ledger.csv"), bytes);
        GridModel fromFile;
        QString error;
        FUZZ_CHECK(fromFile.LoadDelimitedFile(path, &error), error);
        checkGrid(fromFile, expected);
    }

    // Sorting reorders whole rows and loses none.
    if (grid.Rows() > 2 && grid.Cols() > 0) {
        // With more than two rows, r1 is 1 or 2 and r2 at least 2, so the range is never reversed.
        // For options 166 and 5 columns, r1 is 2, key is 41 % 5 = 1 and the setting is 1 + 5 = 6.
        const int r1 = 1 + (options >> 1) % 2;
        const int r2 = grid.Rows() - 1;
        const int key = (options >> 2) % grid.Cols();
        const auto setting = SortSetting(1 + (options >> 5) % 6);
        const auto before = rowsOf(grid, r1, r2);
        // Only the key column is selected, yet the comparison below covers full rows, so a sort
        // that moved just the selected cells would fail.
        grid.SelectRange(r1, key, r2, key);
        grid.SortSelection(setting);
        FUZZ_CHECK(rowsOf(grid, r1, r2) == before, QStringLiteral("sorting changed the rows"));
        if (setting == SortSetting::NumericAscending || setting == SortSetting::NumericDescending) {
            auto number = [&](int r) {
                const QByteArrayView cell = grid.textUtf8(r, key);
                const auto v = text::readNumber(cell);
                return v ? *v : text::leadingNumber(cell);
            };
            // Neighbours may be equal; checking each adjacent pair is enough to prove the whole
            // range ordered.
            for (int r = r1; r < r2; ++r) {
                const bool ordered = setting == SortSetting::NumericAscending
                                         ? number(r) <= number(r + 1)
                                         : number(r) >= number(r + 1);
                FUZZ_CHECK(ordered,
                           QStringLiteral("rows %1 and %2 out of order").arg(r).arg(r + 1));
            }
        }
    }

    // Cells written after the load and the sort, a column moved and one cut off: every
    // storage form the load chose (texts in rows, dictionaries) reads as a plain copy.
    if (grid.Rows() > 0 && grid.Cols() > 0) {
        // Taken from the grid after the sort, then given the same changes as the grid in the same
        // order.
        std::vector<std::vector<QByteArray>> copy(std::size_t(grid.Rows()));
        for (int r = 0; r < grid.Rows(); ++r) {
            for (int c = 0; c < grid.Cols(); ++c)
                copy[std::size_t(r)].push_back(grid.textUtf8(r, c).toByteArray());
        }
        for (int k = 0; k < 8; ++k) {
            // Spreads the writes by fixed strides, wrapped to the grid: chunkByte 10 with 4 rows
            // gives row 2, then row 3. A cell hit twice keeps the later text in both grid and
            // copy.
            const int r = int((chunkByte * 7u + unsigned(k) * 13u) % unsigned(grid.Rows()));
            const int c = int((options + unsigned(k) * 5u) % unsigned(grid.Cols()));
            const std::vector<QByteArray> &other = copy[std::size_t((r + k) % grid.Rows())];
            // Another cell's text (one the column may have already), longer, or empty.
            QByteArray text = other[std::size_t((c + 1) % grid.Cols())];
            if (k % 3 == 1)
                text += QByteArray::number(k);
            else if (k % 3 == 2)
                text.clear();
            grid.setTextUtf8(r, c, text);
            copy[std::size_t(r)][std::size_t(c)] = text;
        }
        // Moving column 0 to the end turns a,b,c into b,c,a, which a left rotation by one mirrors;
        // the cut then leaves b,c. Two columns are needed so that one remains to compare.
        if (grid.Cols() > 1) {
            grid.MoveColumn(0, grid.Cols() - 1);
            for (std::vector<QByteArray> &row : copy)
                std::rotate(row.begin(), row.begin() + 1, row.end());
            grid.setCols(grid.Cols() - 1);
            for (std::vector<QByteArray> &row : copy)
                row.pop_back();
        }
        for (int r = 0; r < grid.Rows(); ++r) {
            for (int c = 0; c < grid.Cols(); ++c) {
                const QByteArrayView got = grid.textUtf8(r, c);
                const QByteArray &want = copy[std::size_t(r)][std::size_t(c)];
                FUZZ_CHECK(got == QByteArrayView(want), describe(r, c, got, want));
            }
        }
    }
    return 0;
}
