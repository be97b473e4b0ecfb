/*
 * Compresses one run of bytes with zlib and returns it with its CRC-32 and uncompressed length.
 * The size check and the choice of flush come first; then a stream made for this call alone takes
 * the whole input in a single deflate call, into a buffer sized beforehand.
 */
#include "deflatepiece.h"

#include "core/error.h"
#include "export/automation.h"

#include <zlib.h>

#include <limits>

namespace tabulo::exporting {
namespace {

// The header names the level without including zlib.h; this ties the two together.
static_assert(kPieceLevel == Z_BEST_SPEED);

[[noreturn]] void compressorError(const QString &what)
{
    throw TabuloError(Error::ObjectDefined, QStringLiteral("The workbook package: ") + what);
}

DeflatedPiece deflateBytes(QByteArrayView bytes, int flush)
{
    z_stream stream{};
    // A raw stream (no zlib header): the zip entry holds the bare deflate data.
    if (deflateInit2(&stream, kPieceLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        compressorError(QStringLiteral("the compressor cannot start"));
    DeflatedPiece piece;
    piece.size = std::uint64_t(bytes.size());
    piece.crc = std::uint32_t(
        crc32_z(0, reinterpret_cast<const Bytef *>(bytes.data()), z_size_t(bytes.size())));
    // Room for the worst case plus the few bytes of the closing empty block.
    piece.data.resize(qsizetype(deflateBound(&stream, uLong(bytes.size()))) + 16);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(piece.data.data());
    stream.avail_out = uInt(piece.data.size());
    const int result = deflate(&stream, flush);
    // Only Z_FINISH reports the stream's end; a sync flush is complete when it returns Z_OK with
    // all the input taken.
    const bool done =
        flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    // Read before deflateEnd, which in turn runs before the throw, so a failure frees the stream
    // as well.
    const qsizetype written = qsizetype(stream.total_out);
    deflateEnd(&stream);
    if (!done)
        compressorError(QStringLiteral("the compressor failed"));
    piece.data.resize(written);
    return piece;
}

} // namespace

DeflatedPiece deflatePiece(QByteArrayView bytes, bool last)
{
    // zlib counts in uInt. Half its range leaves room for the output buffer, which is larger than
    // the input and must fit avail_out.
    if (bytes.size() > qsizetype(std::numeric_limits<uInt>::max() / 2))
        compressorError(QStringLiteral("a piece is too large to compress at once"));
    return deflateBytes(bytes, last ? Z_FINISH : Z_SYNC_FLUSH);
}

} // namespace tabulo::exporting
