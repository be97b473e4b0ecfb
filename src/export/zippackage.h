#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <cstdint>
#include <vector>

// The zip container of a workbook. The reader takes apart a package the workbook
// library wrote (one disk, no encryption, no zip64); the writer puts a package
// together from entries copied as they are stored and from entries made of pieces of
// one deflate stream that were compressed side by side. Every failure raises
// TabuloError.
namespace tabulo::automation {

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
    std::uint64_t localHeaderOffset = 0;
};

class ZipReader final
{
public:
    explicit ZipReader(const QString &path);
    const std::vector<ZipEntry> &entries() const { return m_entries; }
    // The entry's bytes as stored (compressed when the entry is deflated).
    QByteArray storedData(const ZipEntry &entry);
    // The entry's contents, inflated.
    QByteArray contents(const ZipEntry &entry);

private:
    QFile m_file;
    std::vector<ZipEntry> m_entries;
};

// A run of bytes compressed as one part of a raw deflate stream: every piece but the
// last ends on a byte boundary without closing the stream, so pieces compressed apart
// follow one another as a single stream.
struct DeflatedPiece
{
    QByteArray data;
    std::uint32_t crc = 0; // of the uncompressed bytes
    std::uint64_t size = 0;
};
DeflatedPiece deflatePiece(QByteArrayView bytes, bool last);

class ZipWriter final
{
public:
    // Writes to the open, seekable file.
    explicit ZipWriter(QFile &out) : m_out(out) {}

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
    void write(QByteArrayView bytes);
    void writeLocalHeader(const ZipEntry &entry, bool zip64);

    QFile &m_out;
    std::vector<ZipEntry> m_entries;
    std::vector<bool> m_zip64;
    std::uint64_t m_offset = 0;
    bool m_open = false;
};

} // namespace tabulo::automation
