#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

// The compression of a sheet's XML in pieces, side by side: each piece becomes a run of
// one raw deflate stream on its own, so that pieces compressed in different threads,
// put one after another, are the stream of the whole entry.
namespace tabulo::exporting {

// The zlib level of every piece: the fastest. A sheet of a million rows compresses in a
// fraction of the time of the default level, for a file about a third larger.
inline constexpr int kPieceLevel = 1;

// A run of bytes compressed as one part of a raw deflate stream: every piece but the
// last ends on a byte boundary without closing the stream, so pieces compressed apart
// follow one another as a single stream.
struct DeflatedPiece
{
    QByteArray data;
    std::uint32_t crc = 0; // of the uncompressed bytes
    std::uint64_t size = 0;
};
// Raises TabuloError when the compressor fails or the bytes are too many for one piece.
DeflatedPiece deflatePiece(QByteArrayView bytes, bool last);

} // namespace tabulo::exporting
