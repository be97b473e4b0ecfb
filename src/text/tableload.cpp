#include "text/tableload.h"

#include "text/delimited.h"
#include "text/parallel.h"
#include "text/rowtexts.h"

#include <QFileDevice>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace tabulo::text {
namespace {

// A table larger than this many cells is refused rather than exhausting memory.
constexpr std::size_t kMaxCells = 200'000'000;
// The bytes read from a file at a time.
constexpr qint64 kChunk = 1 << 20;

// Collects the records of a delimited file as rows of texts in an arena: the fields of
// a record gather in a scratch buffer until its end, then go into the arena as one row.
class LoadSink final : public DelimitedSink
{
public:
    explicit LoadSink(qint64 sizeHint) { reserveFor(sizeHint); }

    void field(QByteArrayView text) override
    {
        if (tooLarge)
            return;
        if (col >= cols)
            ensureCols(col + 1);
        if (tooLarge)
            return;
        m_texts.insert(m_texts.end(), text.begin(), text.end());
        m_ends.push_back(std::uint32_t(m_texts.size()));
        ++col;
    }

    void endRecord() override
    {
        if (tooLarge)
            return;
        // The empty fields at the end of a record take no room: a cell past a row's
        // count is empty.
        int count = col;
        while (count > 0 && m_ends[count - 1] == (count > 1 ? m_ends[count - 2] : 0))
            --count;
        std::uint32_t at = 0;
        if (count > 0) {
            const std::size_t textBytes = m_ends[count - 1];
            const std::size_t bytes = packedRowBytes(textBytes, count);
            if (arena.size() + bytes + 8 > kMaxArenaSize) {
                tooLarge = true;
                return;
            }
            at = std::uint32_t(arena.extend(bytes));
            writePackedRow(arena.data() + at, m_texts.data(), m_ends.data(), count);
        }
        rows.push_back(at);
        m_texts.clear();
        m_ends.clear();
        ++row;
        col = 0;
        const std::size_t need = std::size_t(row + 1) * std::size_t(cols);
        if (need > kMaxCells || row >= std::numeric_limits<int>::max() - 1)
            tooLarge = true;
    }

    std::vector<std::uint32_t> rows; // a record's row in the arena, 0 for no texts
    TextArena arena;
    int cols = 0; // the most fields a record has had
    long long row = 0;
    int col = 0;
    bool tooLarge = false;

    // Makes room for at least this many columns, never beyond the cell limit.
    void ensureCols(int n)
    {
        if (n <= cols)
            return;
        if (std::size_t(row + 1) * std::size_t(n) > kMaxCells) {
            tooLarge = true;
            return;
        }
        cols = n;
    }

    // Empties the sink for another part of a file, keeping its memory.
    void reuse(qint64 sizeHint)
    {
        arena.reset();
        rows.clear();
        reserveFor(sizeHint);
        m_texts.clear();
        m_ends.clear();
        cols = 0;
        row = 0;
        col = 0;
        tooLarge = false;
    }

private:
    // Room for the rows of a text of this size, reserved once: a row takes about the
    // bytes of its line, and a line takes a few bytes at least. Room reserved and never
    // written takes no memory.
    void reserveFor(qint64 sizeHint)
    {
        arena.reserve(std::size_t(sizeHint + sizeHint / 8 + 64));
        rows.reserve(std::size_t(sizeHint / 8 + 16));
    }

    std::vector<char> m_texts;         // the texts of the record being read
    std::vector<std::uint32_t> m_ends; // where each of its fields ends in m_texts
};

// Reads a delimited text block by block. While the reader stands between records, the
// complete lines of a block are split at line breaks and read in parallel, each part
// as if it began a record; the parts are kept only when each ended between records
// (none of the cuts fell inside a quoted field). Otherwise the block is read in order.
class BlockLoader final
{
public:
    BlockLoader(LoadSink &sink, bool transcode)
        : m_sink(sink), m_transcode(transcode), m_parser(sink, transcode),
          m_threads(int(workerCount()))
    {
    }

    // Feeds the next bytes of the file.
    void feed(QByteArrayView bytes)
    {
        m_carry.append(bytes.data(), bytes.size());
        if (m_carry.size() < kBlock)
            return;
        consume(false);
    }

    // Reads up to n more bytes of the file straight into the block.
    qint64 readFrom(QFileDevice &file, qint64 n)
    {
        const qsizetype had = m_carry.size();
        m_carry.resize(had + qsizetype(n));
        const qint64 got = file.read(m_carry.data() + had, n);
        m_carry.resize(had + std::max<qsizetype>(qsizetype(got), 0));
        if (m_carry.size() >= kBlock)
            consume(false);
        return got;
    }

    void finish()
    {
        consume(true);
        m_parser.finish();
    }

    bool sawInvalidUtf8() const { return m_invalid || m_parser.sawInvalidUtf8(); }

private:
    static constexpr qsizetype kBlock = 2 << 20;
    static constexpr qsizetype kMinPart = 128 << 10;

    void consume(bool last)
    {
        const qsizetype cut = QByteArrayView(m_carry).lastIndexOf('\n') + 1;
        if (cut > 0) {
            const QByteArrayView lines = QByteArrayView(m_carry).first(cut);
            if (!(m_parser.clean() && m_threads > 1 && cut >= 2 * kMinPart && tryParallel(lines)))
                m_parser.feed(lines);
        }
        if (last || cut == 0) {
            m_parser.feed(QByteArrayView(m_carry).sliced(cut));
            m_carry.clear();
        } else {
            m_carry.remove(0, cut);
        }
    }

    bool tryParallel(QByteArrayView lines)
    {
        const int parts = int(std::min<qsizetype>(m_threads, lines.size() / kMinPart));
        std::vector<QByteArrayView> ranges;
        qsizetype start = 0;
        for (int k = 1; k <= parts && start < lines.size(); ++k) {
            qsizetype end = lines.size();
            if (k < parts) {
                end = lines.indexOf('\n', std::max(start, lines.size() * k / parts)) + 1;
                if (end <= 0)
                    end = lines.size();
            }
            ranges.push_back(lines.sliced(start, end - start));
            start = end;
        }
        while (m_pieces.size() < ranges.size())
            m_pieces.push_back(std::make_unique<LoadSink>(0));
        std::vector<char> clean(ranges.size(), 0), invalid(ranges.size(), 0);
        auto work = [&](std::size_t k) {
            m_pieces[k]->reuse(ranges[k].size());
            DelimitedParser parser(*m_pieces[k], m_transcode);
            parser.feed(ranges[k]);
            clean[k] = parser.clean() ? 1 : 0;
            invalid[k] = parser.sawInvalidUtf8() ? 1 : 0;
        };
        inThreads(ranges.size(), work);
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            if (!clean[k])
                return false;
        }
        merge(ranges.size(), invalid);
        return true;
    }

    // Appends the parts' records to the sink: where each part's rows land is worked out
    // first, then the parts are copied there in parallel.
    void merge(std::size_t parts, const std::vector<char> &invalid)
    {
        int cols = m_sink.cols;
        for (std::size_t k = 0; k < parts; ++k) {
            m_invalid = m_invalid || invalid[k];
            cols = std::max(cols, m_pieces[k]->cols);
            if (m_pieces[k]->tooLarge)
                m_sink.tooLarge = true;
        }
        m_sink.ensureCols(cols);
        if (m_sink.tooLarge)
            return;
        std::vector<std::size_t> arenaAt(parts);
        std::vector<long long> rowAt(parts);
        std::size_t arenaSize = m_sink.arena.size();
        long long rows = m_sink.row;
        for (std::size_t k = 0; k < parts; ++k) {
            arenaAt[k] = arenaSize;
            rowAt[k] = rows;
            arenaSize += m_pieces[k]->arena.size() - 1;
            rows += m_pieces[k]->row;
        }
        if (arenaSize + 8 > kMaxArenaSize ||
            std::size_t(rows + 1) * std::size_t(cols) > kMaxCells) {
            m_sink.tooLarge = true;
            return;
        }
        m_sink.arena.extend(arenaSize - m_sink.arena.size());
        m_sink.rows.resize(std::size_t(rows));
        auto copy = [&](std::size_t k) {
            const LoadSink &piece = *m_pieces[k];
            // The part's offsets move by where its rows land; its empty entry stays out.
            const auto shift = std::uint32_t(arenaAt[k] - 1);
            std::memcpy(m_sink.arena.data() + arenaAt[k], piece.arena.data() + 1,
                        piece.arena.size() - 1);
            std::uint32_t *to = &m_sink.rows[std::size_t(rowAt[k])];
            for (std::size_t r = 0; r < piece.rows.size(); ++r)
                to[r] = piece.rows[r] ? piece.rows[r] + shift : 0;
        };
        inThreads(parts, copy);
        m_sink.row = rows;
    }

    LoadSink &m_sink;
    bool m_transcode;
    DelimitedParser m_parser;
    std::vector<std::unique_ptr<LoadSink>> m_pieces;
    QByteArray m_carry;
    int m_threads;
    bool m_invalid = false;
};

// The table a sink collected.
TableLoad take(LoadSink &sink, LoadedTable &table)
{
    if (sink.tooLarge)
        return TableLoad::TooLarge;
    table.rows.swap(sink.rows);
    table.arena.swap(sink.arena);
    table.records = sink.row;
    table.cols = sink.cols;
    return TableLoad::Loaded;
}

} // namespace

// Each reads the text once as UTF-8 and, when it is not, once more as Windows-1252: the
// second reading always returns.
TableLoad loadDelimitedTable(QFileDevice &file, LoadedTable &table)
{
    for (int attempt = 0;; ++attempt) {
        if (!file.seek(0))
            return TableLoad::ReadFailed;
        const bool transcode = attempt == 1;
        LoadSink sink(file.size());
        BlockLoader loader(sink, transcode);
        const double size = double(std::max<qint64>(file.size(), 1));
        for (;;) {
            checkpoint(double(file.pos()) / size);
            const qint64 n = loader.readFrom(file, kChunk);
            if (n < 0)
                return TableLoad::ReadFailed;
            if (n == 0)
                break;
            if (sink.tooLarge || (!transcode && loader.sawInvalidUtf8()))
                break;
        }
        if (!transcode && loader.sawInvalidUtf8())
            continue; // not UTF-8: read it again as Windows-1252
        loader.finish();
        checkpoint();
        if (!transcode && loader.sawInvalidUtf8())
            continue;
        return take(sink, table);
    }
}

struct TableStream::Reader
{
    explicit Reader(qint64 sizeHint) : sink(sizeHint), loader(sink, false) {}
    LoadSink sink;
    BlockLoader loader;
};

TableStream::TableStream(qint64 sizeHint) : m_reader(std::make_unique<Reader>(sizeHint)) {}

TableStream::~TableStream() = default;

void TableStream::feed(QByteArrayView bytes)
{
    if (utf8() && !m_reader->sink.tooLarge)
        m_reader->loader.feed(bytes);
}

bool TableStream::utf8() const
{
    return !m_reader->loader.sawInvalidUtf8();
}

std::optional<TableLoad> TableStream::finish(LoadedTable &table)
{
    if (!utf8())
        return std::nullopt;
    m_reader->loader.finish();
    if (!utf8())
        return std::nullopt;
    return take(m_reader->sink, table);
}

TableLoad loadDelimitedTable(QByteArrayView bytes, LoadedTable &table)
{
    for (int attempt = 0;; ++attempt) {
        const bool transcode = attempt == 1;
        LoadSink sink(bytes.size());
        BlockLoader loader(sink, transcode);
        for (qsizetype at = 0; at < bytes.size(); at += kChunk)
            loader.feed(bytes.sliced(at, std::min<qsizetype>(kChunk, bytes.size() - at)));
        loader.finish();
        if (!transcode && loader.sawInvalidUtf8())
            continue;
        return take(sink, table);
    }
}

} // namespace tabulo::text
