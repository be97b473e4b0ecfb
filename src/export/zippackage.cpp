#include "zippackage.h"

#include "core/error.h"
#include "export/automation.h"

#include <QtEndian>

#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace tabulo::exporting {

// The file a package is read from or written to, as minizip's file functions reach it.
struct detail::ZipStream
{
    QFileDevice &file;
    // A writer's stream tells minizip that a failed write or seek was done, so that
    // minizip keeps its state whole (on its own error paths it loses what it holds),
    // and the writer raises the failure after the call.
    bool writing = false;
    bool failed = false; // a read, write or seek of the file failed
};

namespace {

using detail::ZipStream;

// The largest run handed to minizip at once: its lengths are unsigned int.
constexpr std::uint64_t kChunk = std::uint64_t(1) << 30;

[[noreturn]] void packageError(const QString &what)
{
    throw TabuloError(Error::ObjectDefined, QStringLiteral("The workbook package: ") + what);
}

bool needs64(std::uint64_t v)
{
    return v >= 0xFFFFFFFFu;
}

ZipStream &streamOf(voidpf stream)
{
    return *static_cast<ZipStream *>(stream);
}

// minizip opens "a file" by the name it was given: here the stream, over a file that is
// open already and stays open after minizip closes it.
voidpf ZCALLBACK openStream(voidpf, const void *stream, int)
{
    return const_cast<void *>(stream);
}

uLong ZCALLBACK readStream(voidpf, voidpf stream, void *buffer, uLong size)
{
    ZipStream &s = streamOf(stream);
    const qint64 read = s.file.read(static_cast<char *>(buffer), qint64(size));
    if (read < 0) {
        s.failed = true;
        return 0;
    }
    return uLong(read);
}

uLong ZCALLBACK writeStream(voidpf, voidpf stream, const void *buffer, uLong size)
{
    ZipStream &s = streamOf(stream);
    // Once a write failed the package is lost: nothing more reaches the file.
    if (!s.failed && s.file.write(static_cast<const char *>(buffer), qint64(size)) != qint64(size))
        s.failed = true;
    return s.failed && !s.writing ? 0 : size;
}

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf stream)
{
    return ZPOS64_T(streamOf(stream).file.pos());
}

long ZCALLBACK seekStream(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    ZipStream &s = streamOf(stream);
    const qint64 base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? s.file.pos()
                        : origin == ZLIB_FILEFUNC_SEEK_END ? s.file.size()
                                                           : 0;
    if (!s.file.seek(base + qint64(offset))) {
        s.failed = true;
        return s.writing ? 0 : -1;
    }
    return 0;
}

int ZCALLBACK closeStream(voidpf, voidpf)
{
    return 0;
}

int ZCALLBACK streamError(voidpf, voidpf stream)
{
    const ZipStream &s = streamOf(stream);
    return s.failed && !s.writing ? 1 : 0;
}

zlib_filefunc64_def streamFunctions()
{
    zlib_filefunc64_def functions{};
    functions.zopen64_file = openStream;
    functions.zread_file = readStream;
    functions.zwrite_file = writeStream;
    functions.ztell64_file = tellStream;
    functions.zseek64_file = seekStream;
    functions.zclose_file = closeStream;
    functions.zerror_file = streamError;
    return functions;
}

// Whether the directory's record of an entry leaves a size or the place of the entry to
// its zip64 field, as for an entry whose size or place passes 4 GiB. minizip 1.1 (Debian
// 12's) reads those fields wrongly on 64-bit systems, where it compares them with a
// 64-bit (unsigned long)-1, so such an entry is refused rather than read wrong.
bool leavesFieldsToZip64(const unz_file_info64 &info, QByteArrayView extra)
{
    constexpr ZPOS64_T kInZip64 = 0xFFFFFFFFu;
    if (info.uncompressed_size == kInZip64 || info.compressed_size == kInZip64)
        return true;
    // With both sizes in the record, a zip64 field with data holds the entry's place.
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const auto id = qFromLittleEndian<quint16>(extra.data() + at);
        const auto length = qFromLittleEndian<quint16>(extra.data() + at + 2);
        if (id == 0x0001 && length > 0)
            return true;
        at += 4 + length;
    }
    return false;
}

// The entry minizip's reader stands on.
ZipEntry currentEntry(unzFile unzip, const QString &path)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(unzip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        packageError(QStringLiteral("the directory of %1 is damaged").arg(path));
    ZipEntry entry;
    entry.name.resize(qsizetype(info.size_filename));
    QByteArray extra(qsizetype(info.size_file_extra), Qt::Uninitialized);
    if (unzGetCurrentFileInfo64(unzip, nullptr, entry.name.data(), uLong(entry.name.size()),
                                extra.data(), uLong(extra.size()), nullptr, 0) != UNZ_OK)
        packageError(QStringLiteral("the directory of %1 is damaged").arg(path));
    if (info.flag & 1)
        packageError(QStringLiteral("%1 holds an encrypted entry").arg(path));
    if (leavesFieldsToZip64(info, extra))
        packageError(QStringLiteral("the entry %1 of %2 lies beyond 4 GiB, which minizip 1.1 "
                                    "cannot read")
                         .arg(QString::fromUtf8(entry.name), path));
    entry.method = std::uint16_t(info.compression_method);
    entry.time = std::uint16_t(info.dosDate & 0xFFFF);
    entry.date = std::uint16_t(info.dosDate >> 16);
    entry.crc = std::uint32_t(info.crc);
    entry.compressedSize = info.compressed_size;
    entry.size = info.uncompressed_size;
    entry.directoryPosition = unzGetOffset64(unzip);
    return entry;
}

} // namespace

// ---- reading ----

ZipReader::ZipReader(const QString &path)
    : m_file(path), m_stream(std::make_unique<ZipStream>(ZipStream{m_file}))
{
    if (!m_file.open(QIODevice::ReadOnly))
        packageError(QStringLiteral("cannot open %1: %2").arg(path, m_file.errorString()));
    zlib_filefunc64_def functions = streamFunctions();
    m_unzip = unzOpen2_64(m_stream.get(), &functions);
    if (!m_unzip) {
        if (m_stream->failed)
            packageError(QStringLiteral("cannot read %1: %2").arg(path, m_file.errorString()));
        packageError(QStringLiteral("%1 is not a zip archive").arg(path));
    }
    try {
        int result = unzGoToFirstFile(m_unzip);
        for (; result == UNZ_OK; result = unzGoToNextFile(m_unzip))
            m_entries.push_back(currentEntry(m_unzip, path));
        if (result != UNZ_END_OF_LIST_OF_FILE)
            packageError(QStringLiteral("the directory of %1 is damaged").arg(path));
    } catch (...) {
        unzClose(m_unzip);
        throw;
    }
}

ZipReader::~ZipReader()
{
    unzClose(m_unzip);
}

QByteArray ZipReader::read(const ZipEntry &entry, bool raw)
{
    const QString path = m_file.fileName();
    const QString name = QString::fromUtf8(entry.name);
    auto damaged = [&] {
        if (m_stream->failed)
            packageError(QStringLiteral("cannot read %1: %2").arg(path, m_file.errorString()));
        packageError(QStringLiteral("the entry %1 of %2 is damaged").arg(name, path));
    };
    // The entry is one of this package's: its place in the directory names it.
    if (unzSetOffset64(m_unzip, entry.directoryPosition) != UNZ_OK ||
        currentEntry(m_unzip, path).name != entry.name)
        packageError(QStringLiteral("%1 holds no entry %2").arg(path, name));
    int method = 0;
    if (unzOpenCurrentFile2(m_unzip, &method, nullptr, raw ? 1 : 0) != UNZ_OK)
        damaged();
    const std::uint64_t size = raw ? entry.compressedSize : entry.size;
    // A damaged directory can claim any size: no entry holds more than the file, nor
    // more than its stored bytes inflate to (at most 1032 to 1).
    const std::uint64_t most =
        entry.method == 0 ? entry.compressedSize : entry.compressedSize * 1032 + 64;
    if (entry.compressedSize > std::uint64_t(m_file.size()) || size > most ||
        size > std::uint64_t(std::numeric_limits<qsizetype>::max() / 2)) {
        unzCloseCurrentFile(m_unzip);
        damaged();
    }
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    std::uint64_t got = 0;
    int read = 1;
    while (got < size && read > 0) {
        read =
            unzReadCurrentFile(m_unzip, bytes.data() + got, unsigned(std::min(size - got, kChunk)));
        if (read > 0)
            got += std::uint64_t(read);
    }
    // Closing the entry after its last byte checks the CRC of its contents.
    const int closed = unzCloseCurrentFile(m_unzip);
    if (read < 0 || got < size || closed != UNZ_OK)
        damaged();
    return bytes;
}

QByteArray ZipReader::storedData(const ZipEntry &entry)
{
    return read(entry, true);
}

QByteArray ZipReader::contents(const ZipEntry &entry)
{
    return read(entry, false);
}

// ---- writing ----

ZipWriter::ZipWriter(QFile &out)
    : m_out(out), m_stream(std::make_unique<ZipStream>(ZipStream{out, true}))
{
    zlib_filefunc64_def functions = streamFunctions();
    m_zip = zipOpen2_64(m_stream.get(), APPEND_STATUS_CREATE, nullptr, &functions);
    if (!m_zip)
        fail(ZIP_INTERNALERROR, QStringLiteral("cannot start the package"));
}

ZipWriter::~ZipWriter()
{
    // A package left unfinished by a failure: minizip frees what it holds, writing the
    // directory of what it has into a file that is thrown away.
    if (m_zip)
        zipClose(m_zip, nullptr);
}

void ZipWriter::fail(int result, const QString &what)
{
    if (m_stream->failed)
        packageError(
            QStringLiteral("cannot write %1: %2").arg(m_out.fileName(), m_out.errorString()));
    packageError(QStringLiteral("%1 (minizip error %2)").arg(what).arg(result));
}

void ZipWriter::open(const QByteArray &name, int method, int level, bool zip64, std::uint16_t time,
                     std::uint16_t date)
{
    if (m_open)
        endEntry();
    if (name.isEmpty() || name.contains('\0'))
        packageError(
            QStringLiteral("an entry cannot be named \"%1\"").arg(QString::fromUtf8(name)));
    zip_fileinfo info{};
    info.dosDate = (uLong(date) << 16) | time;
    if (info.dosDate == 0) // minizip reads a time of nothing as the fields below: 1 January 1980
        info.tmz_date = tm_zip{0, 0, 0, 1, 0, 1980};
    // Raw: the bytes given are the entry's data as stored; their CRC and size come at
    // the close.
    const int result = zipOpenNewFileInZip4_64(
        m_zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
        -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, zip64 ? 1 : 0);
    if (result != ZIP_OK || m_stream->failed)
        fail(result, QStringLiteral("cannot add %1").arg(QString::fromUtf8(name)));
    m_name = name;
    m_open = true;
    m_zip64 = zip64;
    m_crc = 0;
    m_size = 0;
    m_compressedSize = 0;
}

void ZipWriter::write(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const auto n = unsigned(std::min(std::uint64_t(bytes.size() - at), kChunk));
        const int result = zipWriteInFileInZip(m_zip, bytes.data() + at, n);
        if (result != ZIP_OK || m_stream->failed)
            fail(result, QStringLiteral("cannot write %1").arg(QString::fromUtf8(m_name)));
        at += qsizetype(n);
    }
    m_compressedSize += std::uint64_t(bytes.size());
}

void ZipWriter::close(std::uint64_t size, std::uint32_t crc)
{
    m_open = false;
    const int result = zipCloseFileInZipRaw64(m_zip, size, crc);
    if (result != ZIP_OK || m_stream->failed)
        fail(result, QStringLiteral("cannot end %1").arg(QString::fromUtf8(m_name)));
}

void ZipWriter::addStored(const ZipEntry &stored, QByteArrayView storedData)
{
    open(stored.name, stored.method, Z_DEFAULT_COMPRESSION,
         needs64(stored.size) || needs64(std::uint64_t(storedData.size())), stored.time,
         stored.date);
    write(storedData);
    close(stored.size, stored.crc);
}

void ZipWriter::beginEntry(const QByteArray &name, std::uint64_t sizeBound, std::uint16_t time,
                           std::uint16_t date)
{
    // Deflate never grows data by more than a few bytes in every 16 KiB block.
    open(name, Z_DEFLATED, kPieceLevel, needs64(sizeBound + sizeBound / 1000 + 4096), time, date);
}

void ZipWriter::appendPiece(const DeflatedPiece &piece)
{
    m_crc = std::uint32_t(crc32_combine(m_crc, piece.crc, z_off_t(piece.size)));
    m_size += piece.size;
    write(piece.data);
}

void ZipWriter::endEntry()
{
    if (!m_zip64 && (needs64(m_size) || needs64(m_compressedSize))) {
        m_open = false;
        packageError(
            QStringLiteral("%1 outgrew the bound given for it").arg(QString::fromUtf8(m_name)));
    }
    close(m_size, m_crc);
}

void ZipWriter::finish()
{
    if (m_open)
        endEntry();
    const int result = zipClose(std::exchange(m_zip, nullptr), nullptr);
    if (result != ZIP_OK || m_stream->failed)
        fail(result, QStringLiteral("cannot write the directory"));
}

} // namespace tabulo::exporting
