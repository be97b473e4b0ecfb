// The parallel path of the delimited loader: pieces of the input are planted, among
// plain filler lines, where the loader cuts a large file into parts read at once. The
// table must hold what one reader reading the whole text in order finds, whether the
// cuts fall between records, inside quoted fields or inside characters.
#include "fuzzcheck.h"
#include "text/delimited.h"
#include "text/tableload.h"

#include <algorithm>
#include <vector>

using namespace tabulo;

namespace {

// The whole text in one go, cell by cell, as the table should hold it.
class Cells final : public text::DelimitedSink
{
public:
    void field(QByteArrayView text) override
    {
        cells.emplace_back(text.data(), text.size());
        ++m_col;
    }
    void endRecord() override
    {
        rowLengths.push_back(m_col);
        cols = std::max(cols, m_col);
        m_col = 0;
    }
    std::vector<QByteArray> cells;
    std::vector<int> rowLengths;
    int cols = 0;

private:
    int m_col = 0;
};

constexpr qsizetype kSize = (3 << 20) / 2; // one block, above the size the loader splits
constexpr int kSlots = 8;                  // as many as the loader's parts at most

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > 4096)
        return 0;
    fuzz::Input in(data, size);
    const int shift = in.byte(); // moves the planted pieces against the cuts
    const QByteArrayView input = in.rest();

    static const QByteArray filler = [] {
        // Long lines of few fields keep the cell count, and the time per input, small.
        const QByteArray line = QByteArray(400, 'x') + ",\"" + QByteArray(100, ' ') + "\"," +
                                QByteArray(400, 'y') + "\r\n";
        QByteArray f;
        while (f.size() < kSize)
            f += line;
        return f;
    }();
    QByteArray bytes = filler;
    // Each slot takes one piece, centred near a k/8 mark of the file.
    const qsizetype piece = (input.size() + kSlots - 1) / kSlots;
    for (int k = 0; k < kSlots && piece > 0; ++k) {
        const qsizetype from = k * piece;
        if (from >= input.size())
            break;
        const QByteArrayView part = input.sliced(from, std::min(piece, input.size() - from));
        const qsizetype at = std::clamp<qsizetype>(
            kSize * k / kSlots - part.size() / 2 + shift - 128, 0, kSize - part.size());
        std::copy(part.begin(), part.end(), bytes.begin() + at);
    }

    Cells expected;
    {
        Cells probe;
        text::DelimitedParser parser(probe, false);
        parser.feed(bytes);
        parser.finish();
        text::DelimitedParser reader(expected, parser.sawInvalidUtf8());
        reader.feed(bytes);
        reader.finish();
    }

    const long long records = (long long)expected.rowLengths.size();
    text::LoadedTable table;
    FUZZ_CHECK(
        text::loadDelimitedTable(bytes, table) == text::TableLoad::Loaded,
        QStringLiteral("too large: %1 records of up to %2 fields").arg(records).arg(expected.cols));
    FUZZ_CHECK(table.records == records,
               QStringLiteral("%1 records, want %2").arg(table.records).arg(records));
    FUZZ_CHECK(table.cols == expected.cols,
               QStringLiteral("cols %1, want %2").arg(table.cols).arg(expected.cols));
    std::size_t at = 0;
    for (long long r = 0; r < records; ++r) {
        for (int c = 0; c < expected.cols; ++c) {
            const QByteArrayView got = table.text(r, c);
            if (c < expected.rowLengths[std::size_t(r)]) {
                FUZZ_CHECK(got == QByteArrayView(expected.cells[at]),
                           QStringLiteral("cell %1,%2 differs").arg(r).arg(c));
                ++at;
            } else {
                FUZZ_CHECK(got.isEmpty(), QStringLiteral("cell %1,%2 not empty").arg(r).arg(c));
            }
        }
    }
    return 0;
}
