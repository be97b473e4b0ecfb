#pragma once

#include "export/deflatepiece.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The zip container of a workbook, through minizip. The writer puts a package together
// from entries copied as they are stored and from entries made of pieces of one deflate
// stream that were compressed side by side (deflatepiece.h), each written raw with the
// CRC and size of its pieces, in the zip64 form where an entry's sizes or place pass
// 4 GiB. The reader takes apart the package that the workbook library wrote, or reads
// back a written one whose entries lie within its first 4 GiB: it refuses an entry
// beyond, whose zip64 fields minizip 1.1 reads wrongly. Every failure raises
// TabuloError.
namespace tabulo::exporting {

// One entry as the central directory of a package describes it.
struct ZipEntry
{
    QByteArray name;
    std::uint16_t method = 0; // 0 stored, 8 deflated
    std::uint16_t time = 0;   // MS-DOS time and date
    std::uint16_t date = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    // Where the reader finds the entry in its package's central directory.
    std::uint64_t directoryPosition = 0;
};

namespace detail {
struct ZipStream;
}

class ZipReader final
{
public:
    explicit ZipReader(const QString &path);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    const std::vector<ZipEntry> &entries() const { return m_entries; }
    // Of an entry of entries() (another raises TabuloError): its bytes as stored
    // (compressed when the entry is deflated).
    QByteArray storedData(const ZipEntry &entry);
    // The entry's contents, inflated and checked against its CRC.
    QByteArray contents(const ZipEntry &entry);

private:
    QByteArray read(const ZipEntry &entry, bool raw);

    QFile m_file;
    std::unique_ptr<detail::ZipStream> m_stream;
    void *m_unzip = nullptr;
    std::vector<ZipEntry> m_entries;
};

class ZipWriter final
{
public:
    // Writes to the open, seekable file, from where it stands.
    explicit ZipWriter(QFile &out);
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    // Copies an entry of another package as it is stored.
    void addStored(const ZipEntry &stored, QByteArrayView storedData);
    // An entry made of deflated pieces, given in order, the last one closing the
    // stream. sizeBound is an upper bound of the uncompressed size: above 4 GiB the
    // entry is written in the zip64 form.
    void beginEntry(const QByteArray &name, std::uint64_t sizeBound, std::uint16_t time,
                    std::uint16_t date);
    void appendPiece(const DeflatedPiece &piece);
    void endEntry();
    // Writes the central directory; the package is then complete.
    void finish();

private:
    void open(const QByteArray &name, int method, int level, bool zip64, std::uint16_t time,
              std::uint16_t date);
    void write(QByteArrayView bytes);
    void close(std::uint64_t size, std::uint32_t crc);
    [[noreturn]] void fail(int result, const QString &what);

    QFile &m_out;
    std::unique_ptr<detail::ZipStream> m_stream;
    void *m_zip = nullptr;
    // The entry being written.
    QByteArray m_name;
    bool m_open = false;
    bool m_zip64 = false;
    std::uint32_t m_crc = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_compressedSize = 0;
};

} // namespace tabulo::exporting
