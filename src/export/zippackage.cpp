/*
 * Parses a zip archive's central directory into entry records, deflates runs of bytes into pieces
 * that can be joined, and writes a new archive from copied entries and joined pieces. The reader
 * loads the directory once, in its constructor, and goes back to the file for an entry's bytes by
 * the offset recorded there. The writer keeps a running offset that its write method advances, and
 * one record per entry with a parallel zip64 flag, from which the closing directory is built. An
 * entry made of pieces needs beginEntry, then appendPiece in stream order, then endEntry; finish
 * comes after the last entry.
 */
#include "zippackage.h"

#include "core/error.h"
#include "export/automation.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace tabulo::automation {
namespace {

constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kEnd64Signature = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kNoRoom32 = 0xFFFFFFFFu; // the field is in the zip64 extra field
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kVersionDeflate = 20;
constexpr std::uint16_t kVersionZip64 = 45;

[[noreturn]] void packageError(const QString &what)
{
    throw TabuloError(Error::ObjectDefined, QStringLiteral("The workbook package: ") + what);
}

std::uint16_t u16(const char *p)
{
    // The casts to unsigned bytes matter where char is signed: a byte of 0x80 or more would
    // otherwise be sign-extended and set all the higher bits. The low byte comes first, so the
    // bytes 50 4B read as 0x4B50.
    return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8));
}
std::uint32_t u32(const char *p)
{
    return std::uint32_t(u16(p)) | (std::uint32_t(u16(p + 2)) << 16);
}

void put16(QByteArray &out, std::uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}
void put32(QByteArray &out, std::uint32_t v)
{
    put16(out, std::uint16_t(v & 0xFFFF));
    put16(out, std::uint16_t(v >> 16));
}
void put64(QByteArray &out, std::uint64_t v)
{
    put32(out, std::uint32_t(v & 0xFFFFFFFFu));
    put32(out, std::uint32_t(v >> 32));
}

// The largest 32-bit value counts as too large, since in a 32-bit field it is the marker that
// sends a reader to the extra field. 4294967294 is therefore the last value that goes out plainly.
bool needs64(std::uint64_t v)
{
    return v >= kNoRoom32;
}

// Returns exactly size bytes or raises, so callers may index the result up to that size without
// checking its length.
QByteArray readAt(QFile &file, std::uint64_t offset, qint64 size)
{
    if (!file.seek(qint64(offset)))
        packageError(QStringLiteral("cannot seek in %1").arg(file.fileName()));
    QByteArray bytes = file.read(size);
    // QFile::read gives fewer bytes at the end of the file instead of failing, so the length has
    // to be compared here.
    if (bytes.size() != size)
        packageError(QStringLiteral("%1 is cut short").arg(file.fileName()));
    return bytes;
}

} // namespace

// ---- reading ----

ZipReader::ZipReader(const QString &path) : m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        packageError(QStringLiteral("cannot open %1: %2").arg(path, m_file.errorString()));
    const qint64 size = m_file.size();
    // The end record is the last 22 bytes, followed by a comment of up to 65535 bytes.
    const qint64 tail = std::min<qint64>(size, 22 + 65535);
    const QByteArray end = readAt(m_file, std::uint64_t(size - tail), tail);
    qsizetype at = -1;
    // The scan runs backwards from the only place the record can have when there is no archive
    // comment, so such a file matches on the first try. A file shorter than 22 bytes starts below
    // zero, skips the loop and is reported as not being a zip archive.
    for (qsizetype i = end.size() - 22; i >= 0; --i) {
        if (u32(end.constData() + i) == kEndSignature) {
            at = i;
            break;
        }
    }
    if (at < 0)
        packageError(QStringLiteral("%1 is not a zip archive").arg(path));
    const char *e = end.constData() + at;
    const std::uint16_t count = u16(e + 10);
    const std::uint32_t directorySize = u32(e + 12);
    const std::uint32_t directoryOffset = u32(e + 16);
    // These values are markers, not numbers: the real ones would be in a zip64 record, which this
    // constructor does not parse. Without the test the directory would be looked for at offset
    // 4294967295.
    if (count == 0xFFFF || directorySize == kNoRoom32 || directoryOffset == kNoRoom32)
        packageError(QStringLiteral("%1 is a zip64 archive").arg(path));
    const QByteArray directory = readAt(m_file, directoryOffset, directorySize);
    qsizetype p = 0;
    for (int i = 0; i < count; ++i) {
        // The fixed part of a directory record is 46 bytes and must lie within the buffer before
        // any of its fields is read.
        if (p + 46 > directory.size() || u32(directory.constData() + p) != kCentralSignature)
            packageError(QStringLiteral("the directory of %1 is damaged").arg(path));
        const char *h = directory.constData() + p;
        ZipEntry entry;
        entry.method = u16(h + 10);
        entry.time = u16(h + 12);
        entry.date = u16(h + 14);
        entry.crc = u32(h + 16);
        entry.compressedSize = u32(h + 20);
        entry.size = u32(h + 24);
        const std::uint16_t nameLength = u16(h + 28);
        const std::uint16_t extraLength = u16(h + 30);
        const std::uint16_t commentLength = u16(h + 32);
        entry.localHeaderOffset = u32(h + 42);
        if (p + 46 + nameLength > directory.size())
            packageError(QStringLiteral("the directory of %1 is damaged").arg(path));
        entry.name = directory.mid(p + 46, nameLength);
        m_entries.push_back(entry);
        // The three variable parts follow the fixed one in this order. A record with a 24-byte
        // name and neither extra field nor comment is 46 + 24 = 70 bytes long, so the next one
        // starts 70 bytes on.
        p += 46 + nameLength + extraLength + commentLength;
    }
}

// The compressed size is taken from the directory entry rather than from the local header, where a
// zip file may leave it zero and give it after the data.
QByteArray ZipReader::storedData(const ZipEntry &entry)
{
    const QByteArray header = readAt(m_file, entry.localHeaderOffset, 30);
    if (u32(header.constData()) != kLocalSignature)
        packageError(QStringLiteral("a local header of %1 is damaged").arg(m_file.fileName()));
    // The name and extra lengths must come from the local header, because its extra field can
    // differ in length from the one in the directory. For a header at 1000 with a 24-byte name and
    // no extra field, the data starts at 1000 + 30 + 24 = 1054.
    const std::uint64_t data =
        entry.localHeaderOffset + 30 + u16(header.constData() + 26) + u16(header.constData() + 28);
    return readAt(m_file, data, qint64(entry.compressedSize));
}

// ---- compressing ----

namespace {

// The fastest level: a sheet of a million rows compresses in a fraction of the time
// of the default level, for a file about a third larger.
constexpr int kLevel = Z_BEST_SPEED;

// Compresses the whole input with one deflate call on a stream of its own. It uses nothing but its
// arguments and locals, so calls can run in several threads at once.
DeflatedPiece deflateBytes(QByteArrayView bytes, int flush)
{
    // Zeroed so that zlib finds null allocator fields and uses its default allocators.
    z_stream stream{};
    // A raw stream (no zlib header): the zip entry holds the bare deflate data.
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        packageError(QStringLiteral("the compressor cannot start"));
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
    // Success looks different for the two flush modes: finishing must report the end of the
    // stream, while a sync flush returns Z_OK and must have taken all the input.
    const bool done =
        flush == Z_FINISH ? result == Z_STREAM_END : result == Z_OK && stream.avail_in == 0;
    const qsizetype written = qsizetype(stream.total_out);
    // Released before the result is judged, so that raising the error below does not leak the
    // compressor's state.
    deflateEnd(&stream);
    if (!done)
        packageError(QStringLiteral("the compressor failed"));
    piece.data.resize(written);
    return piece;
}

} // namespace

// Each piece starts with an empty window and so never refers back to bytes of the piece before it.
// That costs a little compression at each seam, but lets the pieces be made in any order as long
// as they are appended in the right one.
DeflatedPiece deflatePiece(QByteArrayView bytes, bool last)
{
    // zlib counts the available input and output in uInt. Half its range, 2147483647 bytes where
    // uInt has 32 bits, leaves room for an output buffer somewhat larger than the input.
    if (bytes.size() > qsizetype(std::numeric_limits<uInt>::max() / 2))
        packageError(QStringLiteral("a piece is too large to compress at once"));
    return deflateBytes(bytes, last ? Z_FINISH : Z_SYNC_FLUSH);
}

// ---- writing ----

void ZipWriter::write(QByteArrayView bytes)
{
    if (m_out.write(bytes.data(), bytes.size()) != bytes.size())
        packageError(
            QStringLiteral("cannot write %1: %2").arg(m_out.fileName(), m_out.errorString()));
    // The offset is counted here and not asked of the file. It starts at zero, so the offsets
    // stored in the package are right only if the file was empty and at its start when the writer
    // was made.
    m_offset += std::uint64_t(bytes.size());
}

// The header's length depends only on the name and on zip64, never on the sizes or the checksum.
// With a 24-byte name it is 54 bytes, or 74 with zip64, which lets endEntry write it again over
// the first one without touching the data behind it.
void ZipWriter::writeLocalHeader(const ZipEntry &entry, bool zip64)
{
    QByteArray header;
    header.reserve(30 + entry.name.size() + 20);
    put32(header, kLocalSignature);
    put16(header, zip64 ? kVersionZip64 : kVersionDeflate);
    put16(header, 0); // flags
    put16(header, entry.method);
    put16(header, entry.time);
    put16(header, entry.date);
    put32(header, entry.crc);
    put32(header, zip64 ? kNoRoom32 : std::uint32_t(entry.compressedSize));
    put32(header, zip64 ? kNoRoom32 : std::uint32_t(entry.size));
    put16(header, std::uint16_t(entry.name.size()));
    put16(header, zip64 ? 20 : 0);
    header.append(entry.name);
    if (zip64) {
        put16(header, kZip64ExtraId);
        put16(header, 16);
        // The extra field holds the uncompressed size first, the reverse of the order of the two
        // 32-bit fields above. Its 20 bytes are 2 for the id, 2 for the length and 16 for the two
        // sizes.
        put64(header, entry.size);
        put64(header, entry.compressedSize);
    }
    write(header);
}

// Checksum, sizes, method and time are taken over as they are; only the offset is new. The data
// must be exactly the entry's compressed bytes, and its sizes must fit 32 bits, as the plain
// header form is used.
void ZipWriter::addStored(const ZipEntry &stored, QByteArrayView storedData)
{
    ZipEntry entry = stored;
    entry.localHeaderOffset = m_offset;
    writeLocalHeader(entry, false);
    write(storedData);
    m_entries.push_back(entry);
    m_zip64.push_back(false);
}

// Writes a header whose checksum and sizes are still zero, to hold the place until endEntry knows
// them. The choice of zip64 has to be made now, since the extra field cannot be fitted in once
// data follows.
void ZipWriter::beginEntry(const QByteArray &name, std::uint64_t sizeBound, std::uint16_t time,
                           std::uint16_t date)
{
    ZipEntry entry;
    entry.name = name;
    entry.method = 8;
    entry.time = time;
    entry.date = date;
    entry.localHeaderOffset = m_offset;
    // Deflate never grows data by more than a few bytes in every 16 KiB block.
    const bool zip64 = needs64(sizeBound + sizeBound / 1000 + 4096);
    // The margin makes zip64 start a little below 4 GiB. A bound of 4290000000 becomes 4294294096
    // and stays plain, while 4291000000 becomes 4295295096 and gets the zip64 form.
    writeLocalHeader(entry, zip64);
    m_entries.push_back(entry);
    m_zip64.push_back(zip64);
    m_open = true;
}

void ZipWriter::appendPiece(const DeflatedPiece &piece)
{
    ZipEntry &entry = m_entries.back();
    // Joins the two checksums from the length of the second run, without reading the bytes again,
    // so the result depends on the order of the pieces. The entry's checksum starts at 0, that of
    // no bytes, so the first piece simply gives its own.
    entry.crc = std::uint32_t(crc32_combine(entry.crc, piece.crc, z_off_t(piece.size)));
    entry.size += piece.size;
    entry.compressedSize += std::uint64_t(piece.data.size());
    write(piece.data);
}

void ZipWriter::endEntry()
{
    const ZipEntry &entry = m_entries.back();
    const bool zip64 = m_zip64.back();
    // A plain header has no room for 64-bit sizes, and making it longer now would overwrite the
    // start of the data.
    if (!zip64 && (needs64(entry.size) || needs64(entry.compressedSize)))
        packageError(
            QStringLiteral("%1 outgrew the bound given for it").arg(QString::fromUtf8(entry.name)));
    const std::uint64_t end = m_offset;
    if (!m_out.seek(qint64(entry.localHeaderOffset)))
        packageError(QStringLiteral("cannot seek in %1").arg(m_out.fileName()));
    // The write method only adds to the offset, so it is moved back along with the file position
    // and set to the saved end afterwards. Otherwise the header's bytes would be counted twice and
    // every later offset would be wrong.
    m_offset = entry.localHeaderOffset;
    writeLocalHeader(entry, zip64);
    if (!m_out.seek(qint64(end)))
        packageError(QStringLiteral("cannot seek in %1").arg(m_out.fileName()));
    m_offset = end;
    m_open = false;
}

void ZipWriter::finish()
{
    if (m_open)
        endEntry();
    const std::uint64_t directoryOffset = m_offset;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const ZipEntry &entry = m_entries[i];
        // An entry begun in the zip64 form keeps it in the directory even if it turned out small,
        // so that both headers describe it alike.
        const bool sizes64 = m_zip64[i] || needs64(entry.size) || needs64(entry.compressedSize);
        const bool offset64 = needs64(entry.localHeaderOffset);
        QByteArray extra;
        if (sizes64 || offset64) {
            QByteArray fields;
            if (sizes64) {
                put64(fields, entry.size);
                put64(fields, entry.compressedSize);
            }
            // The extra field holds just the values whose 32-bit field carries the marker. A small
            // entry that starts beyond 4 GiB gets only the offset, 4 + 8 = 12 bytes; one that
            // needs all three gets 4 + 24 = 28.
            if (offset64)
                put64(fields, entry.localHeaderOffset);
            put16(extra, kZip64ExtraId);
            put16(extra, std::uint16_t(fields.size()));
            extra.append(fields);
        }
        const std::uint16_t version = extra.isEmpty() ? kVersionDeflate : kVersionZip64;
        QByteArray header;
        header.reserve(46 + entry.name.size() + extra.size());
        put32(header, kCentralSignature);
        put16(header, version); // made by: MS-DOS attributes
        put16(header, version);
        put16(header, 0);
        put16(header, entry.method);
        put16(header, entry.time);
        put16(header, entry.date);
        put32(header, entry.crc);
        put32(header, sizes64 ? kNoRoom32 : std::uint32_t(entry.compressedSize));
        put32(header, sizes64 ? kNoRoom32 : std::uint32_t(entry.size));
        put16(header, std::uint16_t(entry.name.size()));
        put16(header, std::uint16_t(extra.size()));
        put16(header, 0); // comment
        put16(header, 0); // disk
        put16(header, 0); // internal attributes
        put32(header, 0); // external attributes
        put32(header, offset64 ? kNoRoom32 : std::uint32_t(entry.localHeaderOffset));
        header.append(entry.name);
        header.append(extra);
        write(header);
    }
    const std::uint64_t directorySize = m_offset - directoryOffset;
    const std::uint64_t count = m_entries.size();
    // 65535 is itself the marker in the 16-bit count field, so 65534 entries are the most that the
    // plain end record can state.
    const bool end64 = needs64(directoryOffset) || needs64(directorySize) || count >= 0xFFFF;
    QByteArray end;
    if (end64) {
        // The zip64 record comes first in the buffer, which is written in one go, so the present
        // offset is where the locator has to point.
        const std::uint64_t record = m_offset;
        put32(end, kEnd64Signature);
        // The length leaves out the signature and this field itself: 2 + 2 + 4 + 4 + 4 × 8 = 44,
        // for a record of 56 bytes in all.
        put64(end, 44);
        put16(end, kVersionZip64);
        put16(end, kVersionZip64);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, directorySize);
        put64(end, directoryOffset);
        put32(end, kEnd64LocatorSignature);
        put32(end, 0);
        put64(end, record);
        put32(end, 1);
    }
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, std::uint16_t(std::min<std::uint64_t>(count, 0xFFFF)));
    put16(end, std::uint16_t(std::min<std::uint64_t>(count, 0xFFFF)));
    // Once the zip64 record exists, both fields carry the marker, even if only one value or just
    // the count was too large.
    put32(end, end64 ? kNoRoom32 : std::uint32_t(directorySize));
    put32(end, end64 ? kNoRoom32 : std::uint32_t(directoryOffset));
    put16(end, 0);
    write(end);
}

} // namespace tabulo::automation
