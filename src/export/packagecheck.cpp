#include "packagecheck.h"

#include "core/error.h"
#include "export/automation.h"
#include "export/zippackage.h"
#include "text/parallel.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zlib.h>

#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace tabulo::exporting {
namespace {

// What the check found wrong; every other error on the way is one of reading back.
class PackageFault final : public TabuloError
{
public:
    explicit PackageFault(const QString &what) : TabuloError(Error::ObjectDefined, what) {}
};

[[noreturn]] void packageFault(const QString &what)
{
    throw PackageFault(what);
}

[[noreturn]] void partFault(const QByteArray &part, const QString &what)
{
    packageFault(
        QStringLiteral("the written file's part %1 %2").arg(QString::fromUtf8(part), what));
}

// ---- element content ----

using Byte = unsigned char;

// What a byte of character data or of an attribute's value is to the scan.
enum ByteClass : std::uint8_t { Plain, Open, Ampersand, Bracket, Quote, Forbidden, Lead };

constexpr std::array<std::uint8_t, 256> kClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (int c = 0; c < 0x20; ++c)
        classes[std::size_t(c)] = Forbidden;
    classes['\t'] = classes['\n'] = classes['\r'] = Plain;
    classes['<'] = Open;
    classes['&'] = Ampersand;
    classes[']'] = Bracket;
    classes['"'] = classes['\''] = Quote;
    for (int c = 0x80; c < 0x100; ++c)
        classes[std::size_t(c)] = Lead;
    return classes;
}();

// What a byte is in a tag: the start of a name, a character of one (a prefix's colon
// aside), white space.
constexpr std::uint8_t kNameStart = 1, kNameChar = 2, kSpace = 4;
constexpr std::array<std::uint8_t, 256> kTagBytes = [] {
    std::array<std::uint8_t, 256> bytes{};
    for (std::size_t c = 'a'; c <= 'z'; ++c)
        bytes[c] = bytes[c - 'a' + 'A'] = kNameStart | kNameChar;
    bytes['_'] = kNameStart | kNameChar;
    for (int c = '0'; c <= '9'; ++c)
        bytes[std::size_t(c)] = kNameChar;
    bytes['.'] = bytes['-'] = kNameChar;
    bytes[' '] = bytes['\t'] = bytes['\n'] = bytes['\r'] = kSpace;
    return bytes;
}();

bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at p, which starts with a byte of 0x80 or more, when
// it is the shortest form of a character XML allows; else 0.
int characterLength(const Byte *p, const Byte *end)
{
    const unsigned c = p[0];
    int length = 0;
    std::uint32_t code = 0;
    if (c >= 0xC2 && c < 0xE0) {
        length = 2;
        code = c & 0x1F;
    } else if (c >= 0xE0 && c < 0xF0) {
        length = 3;
        code = c & 0x0F;
    } else if (c >= 0xF0 && c < 0xF5) {
        length = 4;
        code = c & 0x07;
    } else {
        return 0;
    }
    if (end - p < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    return code >= kShortest[length] && isXmlChar(code) ? length : 0;
}

QString latin1(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// The scan, one byte after another. Each step takes the place it starts at and gives
// the place after what it read, or nullptr with the fault noted.
class ContentScan final
{
public:
    // Scans the next bytes of the content, which start where the last ended; offset is
    // where they start in the whole. True while nothing is wrong.
    bool feed(QByteArrayView bytes, qsizetype offset)
    {
        m_begin = reinterpret_cast<const Byte *>(bytes.data());
        m_end = m_begin + bytes.size();
        m_offset = offset;
        const Byte *p = m_begin;
        while (p && p < m_end)
            p = *p == '<' ? markup(p) : characters(p, 0);
        // The names of the elements still open point into these bytes: kept apart.
        std::vector<std::string> kept(m_open.begin(), m_open.end());
        m_kept.swap(kept);
        m_open.assign(m_kept.begin(), m_kept.end());
        return p != nullptr;
    }
    // After the last bytes: the fault, or an element left open.
    std::optional<ContentFault> finish(qsizetype end)
    {
        if (!m_fault && !m_open.empty())
            m_fault = ContentFault{
                end, QStringLiteral("the element %1 is not closed").arg(latin1(m_open.back()))};
        return m_fault;
    }

private:
    const Byte *fail(const Byte *at, const QString &reason)
    {
        m_fault = ContentFault{m_offset + qsizetype(at - m_begin), reason};
        return nullptr;
    }

    const Byte *skipSpace(const Byte *p) const
    {
        while (p < m_end && (kTagBytes[*p] & kSpace))
            ++p;
        return p;
    }

    // Character data up to the next tag (quote 0), or an attribute's value up to its
    // closing quote, which it stops at.
    const Byte *characters(const Byte *p, Byte quote)
    {
        const Byte *const end = m_end;
        for (;;) {
            while (p < end && kClasses[*p] == Plain)
                ++p;
            if (p >= end)
                return quote == 0 ? p
                                  : fail(p, QStringLiteral("an attribute's value is not closed"));
            switch (ByteClass(kClasses[*p])) {
            case Plain:
                break;
            case Quote:
                if (*p == quote)
                    return p;
                ++p;
                break;
            case Open:
                return quote == 0 ? p : fail(p, QStringLiteral("a \"<\" in an attribute's value"));
            case Ampersand:
                p = reference(p);
                if (!p)
                    return nullptr;
                break;
            case Bracket:
                if (quote == 0 && end - p >= 3 && p[1] == ']' && p[2] == '>')
                    return fail(p, QStringLiteral("\"]]>\" in text"));
                ++p;
                break;
            case Forbidden:
                return fail(p, QStringLiteral("a character XML cannot carry"));
            case Lead:
                if (const int length = characterLength(p, end); length > 0)
                    p += length;
                else
                    return fail(p, QStringLiteral("bytes that are no character XML allows"));
                break;
            }
        }
    }

    // "&amp;" and the other predefined entities, or a character reference, at its "&".
    const Byte *reference(const Byte *p)
    {
        const Byte *semicolon = p + 1;
        while (semicolon < m_end && semicolon - p <= 12 && *semicolon != ';')
            ++semicolon;
        if (semicolon >= m_end || *semicolon != ';')
            return fail(p, QStringLiteral("a \"&\" that starts no reference"));
        const std::string_view body(reinterpret_cast<const char *>(p + 1),
                                    std::size_t(semicolon - p - 1));
        if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos")
            return semicolon + 1;
        if (body.size() < 2 || body[0] != '#')
            return fail(p, QStringLiteral("a reference to an entity XML does not define"));
        const bool hex = body[1] == 'x';
        const std::string_view digits = body.substr(hex ? 2 : 1);
        std::uint32_t code = 0;
        bool ok = !digits.empty() && digits.size() <= 8;
        for (const char d : digits) {
            int value = -1;
            if (d >= '0' && d <= '9')
                value = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                value = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                value = d - 'A' + 10;
            ok = ok && value >= 0;
            code = code * (hex ? 16 : 10) + std::uint32_t(std::max(value, 0));
        }
        if (!ok || !isXmlChar(code))
            return fail(p, QStringLiteral("a reference to a character XML cannot carry"));
        return semicolon + 1;
    }

    // A name of ASCII letters, digits and "._-"; with a prefix only an attribute's, and
    // only "xml:".
    const Byte *name(const Byte *p, std::string_view &out, bool attribute)
    {
        const Byte *start = p;
        if (p >= m_end || !(kTagBytes[*p] & kNameStart))
            return fail(p, QStringLiteral("a tag without a name the writer writes"));
        while (p < m_end && (kTagBytes[*p] & kNameChar))
            ++p;
        if (p < m_end && *p == ':') {
            const std::string_view prefix(reinterpret_cast<const char *>(start),
                                          std::size_t(p - start));
            if (!attribute || prefix != "xml" || p + 1 >= m_end || !(kTagBytes[p[1]] & kNameStart))
                return fail(start, QStringLiteral("the namespace prefix %1").arg(latin1(prefix)));
            for (++p; p < m_end && (kTagBytes[*p] & kNameChar);)
                ++p;
        }
        out = std::string_view(reinterpret_cast<const char *>(start), std::size_t(p - start));
        if (attribute && out == "xmlns")
            return fail(start, QStringLiteral("a namespace declaration among the rows"));
        return p;
    }

    // A start, empty-element or end tag, at its "<".
    const Byte *markup(const Byte *start)
    {
        const Byte *p = start + 1;
        if (p < m_end && (*p == '!' || *p == '?'))
            return fail(start, QStringLiteral("a comment, CDATA section or processing "
                                              "instruction, which the writer never writes"));
        const bool closing = p < m_end && *p == '/';
        std::string_view element;
        p = name(closing ? p + 1 : p, element, false);
        if (!p)
            return nullptr;
        if (closing) {
            p = skipSpace(p);
            if (p >= m_end || *p != '>')
                return fail(p, QStringLiteral("an end tag that is not closed"));
            if (m_open.empty() || m_open.back() != element)
                return fail(start, QStringLiteral("the end tag of %1 closes no such element")
                                       .arg(latin1(element)));
            m_open.pop_back();
            return p + 1;
        }
        m_attributes.clear();
        for (;;) {
            const Byte *before = p;
            p = skipSpace(p);
            if (p >= m_end)
                return fail(start, QStringLiteral("a tag that is not closed"));
            if (*p == '>') {
                m_open.push_back(element);
                return p + 1;
            }
            if (*p == '/') {
                if (m_end - p < 2 || p[1] != '>')
                    return fail(p, QStringLiteral("a \"/\" inside a tag"));
                return p + 2;
            }
            if (p == before)
                return fail(p, QStringLiteral("attributes not apart"));
            std::string_view attribute;
            p = name(p, attribute, true);
            if (!p)
                return nullptr;
            for (const std::string_view other : m_attributes) {
                if (other == attribute)
                    return fail(
                        p,
                        QStringLiteral("the attribute %1 twice in a tag").arg(latin1(attribute)));
            }
            m_attributes.push_back(attribute);
            p = skipSpace(p);
            if (p >= m_end || *p != '=')
                return fail(p, QStringLiteral("an attribute without a value"));
            p = skipSpace(p + 1);
            if (p >= m_end || (*p != '"' && *p != '\''))
                return fail(p, QStringLiteral("an attribute without a quoted value"));
            p = characters(p + 1, *p);
            if (!p)
                return nullptr;
            ++p; // the closing quote
        }
    }

    const Byte *m_begin = nullptr;
    const Byte *m_end = nullptr;
    qsizetype m_offset = 0;
    std::vector<std::string_view> m_open;
    std::vector<std::string> m_kept;
    std::vector<std::string_view> m_attributes;
    std::optional<ContentFault> m_fault;
};

// ---- the package ----

// A whole XML document's fault as QXmlStreamReader finds it; none when it is well-formed.
std::optional<QString> documentFault(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    if (!reader.hasError())
        return std::nullopt;
    return QStringLiteral("%1 (line %2, column %3)")
        .arg(reader.errorString())
        .arg(reader.lineNumber())
        .arg(reader.columnNumber());
}

bool isXmlPart(const QByteArray &name)
{
    return name.endsWith(".xml") || name.endsWith(".rels");
}

// What the inflation of one run of a raw deflate stream found.
struct Inflated
{
    std::uint32_t crc = 0;
    std::optional<QString> fault;
};

// Inflates the stored bytes, which must give exactly size bytes, into the buffer's room
// after its first `held` bytes, a chunk at a time; after each chunk, take(held) is
// given the bytes held and answers how many of them it used up from the front, which
// go, or -1 for a fault it noted. A run that closes the stream must end with its last
// block and hold nothing after it; one that does not must end at a block boundary on a
// whole byte, so that the runs in a row read as one stream.
template <typename Take>
Inflated inflateRun(QByteArrayView stored, std::uint64_t size, bool closes, QByteArray &buffer,
                    Take take)
{
    constexpr qsizetype kChunk = qsizetype(256) * 1024; // stays in a core's cache while it is read
    Inflated out;
    if (std::uint64_t(stored.size()) >= std::numeric_limits<uInt>::max() / 2) {
        out.fault = QStringLiteral("is too large to be read back at once");
        return out;
    }
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        out.fault = QStringLiteral("cannot be inflated: the decompressor cannot start");
        return out;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stored.data()));
    stream.avail_in = uInt(stored.size());
    qsizetype held = 0;
    std::uint64_t produced = 0;
    uLong crc = 0;
    int result = Z_OK;
    for (;;) {
        if (buffer.size() < held + kChunk)
            buffer.resize(std::max(held + kChunk, buffer.size() * 2));
        Bytef *start = reinterpret_cast<Bytef *>(buffer.data() + held);
        stream.next_out = start;
        stream.avail_out = uInt(kChunk);
        result = inflate(&stream, closes ? Z_NO_FLUSH : Z_BLOCK);
        const qsizetype got = qsizetype(stream.next_out - start);
        produced += std::uint64_t(got);
        if (got > 0 && produced <= size) {
            crc = crc32_z(crc, start, z_size_t(got));
            held += got;
            const qsizetype used = take(held);
            if (used < 0)
                break;
            if (used > 0) {
                std::memmove(buffer.data(), buffer.data() + used, std::size_t(held - used));
                held -= used;
            }
        }
        if (result != Z_OK || produced > size || (stream.avail_in == 0 && stream.avail_out > 0))
            break;
    }
    const bool atBoundary = (stream.data_type & 128) != 0 && (stream.data_type & 7) == 0 &&
                            (stream.data_type & 64) == 0;
    const bool allTaken = stream.avail_in == 0;
    const char *message = stream.msg;
    inflateEnd(&stream);
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
        out.fault = QStringLiteral("cannot be inflated: %1")
                        .arg(message ? QString::fromLatin1(message) : QStringLiteral("damaged"));
    else if (produced != size)
        out.fault = QStringLiteral("does not give the %1 bytes that were written").arg(size);
    else if (!allTaken || (closes ? result != Z_STREAM_END : result == Z_STREAM_END || !atBoundary))
        out.fault = QStringLiteral("does not end where its compressed data ends");
    out.crc = std::uint32_t(crc);
    return out;
}

// Inflates the whole run into bytes.
Inflated inflateWhole(QByteArrayView stored, std::uint64_t size, bool closes, QByteArray &bytes)
{
    bytes.clear();
    Inflated run = inflateRun(stored, size, closes, bytes, [](qsizetype) { return 0; });
    bytes.resize(qsizetype(std::min<std::uint64_t>(size, std::uint64_t(bytes.size()))));
    return run;
}

void checkSizeAndCrc(const ZipEntry &entry, std::uint64_t size, std::uint32_t crc)
{
    if (size != entry.size)
        partFault(entry.name, QStringLiteral("holds %1 bytes, its directory entry says %2")
                                  .arg(size)
                                  .arg(entry.size));
    if (crc != entry.crc)
        partFault(entry.name, QStringLiteral("does not match the CRC of its directory entry"));
}

// An entry written whole: inflated (or taken as stored) and, when it is XML, read.
void checkWholeEntry(ZipReader &package, const ZipEntry &entry)
{
    const QByteArray stored = package.storedData(entry);
    QByteArray bytes;
    std::uint32_t crc = 0;
    if (entry.method == 0) {
        bytes = stored;
        crc = std::uint32_t(
            crc32_z(0, reinterpret_cast<const Bytef *>(bytes.constData()), z_size_t(bytes.size())));
    } else if (entry.method == 8) {
        const Inflated run = inflateWhole(stored, entry.size, true, bytes);
        if (run.fault)
            partFault(entry.name, *run.fault);
        crc = run.crc;
    } else {
        partFault(entry.name, QStringLiteral("is stored by method %1, which readers need not know")
                                  .arg(entry.method));
    }
    checkSizeAndCrc(entry, std::uint64_t(bytes.size()), crc);
    if (isXmlPart(entry.name)) {
        if (const std::optional<QString> fault = documentFault(bytes))
            partFault(entry.name, QStringLiteral("is not well-formed XML: ") + *fault);
    }
}

// Inflates a piece of rows, scanning its bytes as they come, up to the last ">" of
// each chunk; fault, the scan's fault, if any. The writer writes ">" only at the end
// of a tag, so that each scan starts outside one; a ">" elsewhere would leave a tag
// open at the end of a scan, which is refused: never is a fault taken for none.
Inflated inflateRows(QByteArrayView stored, std::uint64_t size, QByteArray &buffer,
                     std::optional<ContentFault> &fault)
{
    ContentScan scan;
    qsizetype scanned = 0; // of the piece, before the buffer's first byte
    Inflated run = inflateRun(stored, size, false, buffer, [&](qsizetype held) -> qsizetype {
        const qsizetype end = QByteArrayView(buffer).first(held).lastIndexOf('>') + 1;
        if (end == 0)
            return 0;
        if (!scan.feed(QByteArrayView(buffer).first(end), scanned)) {
            fault = scan.finish(scanned + end);
            return -1;
        }
        scanned += end;
        return end;
    });
    if (!run.fault && !fault) {
        // What follows the last ">" (text after the last element, if any).
        scan.feed(QByteArrayView(buffer).first(qsizetype(size) - scanned), scanned);
        fault = scan.finish(qsizetype(size));
    }
    return run;
}

// Where the entry's stored data begin in the file: after its local header, found from
// its record in the central directory, both under the entry's name.
std::uint64_t dataOffset(const QString &path, const ZipEntry &entry)
{
    QFile file(path);
    const auto readAt = [&](std::uint64_t at, qsizetype length) {
        return file.seek(qint64(at)) ? file.read(length) : QByteArray();
    };
    const auto u16 = [](const QByteArray &b, int at) {
        return std::uint16_t(std::uint8_t(b[at]) | (std::uint8_t(b[at + 1]) << 8));
    };
    const auto named = [&](const QByteArray &header, const char *signature, int fixed, int nameAt) {
        return header.size() == fixed + entry.name.size() && header.startsWith(signature) &&
               u16(header, nameAt) == entry.name.size() && header.sliced(fixed) == entry.name;
    };
    if (!file.open(QIODevice::ReadOnly))
        partFault(entry.name, QStringLiteral("cannot be read back: ") + file.errorString());
    const QByteArray record = readAt(entry.directoryPosition, 46 + entry.name.size());
    if (!named(record, "PK\x01\x02", 46, 28))
        partFault(entry.name, QStringLiteral("has no record of its own in the central directory"));
    const std::uint64_t local =
        std::uint32_t(u16(record, 42)) | (std::uint32_t(u16(record, 44)) << 16);
    const QByteArray header = readAt(local, 30 + entry.name.size());
    if (!named(header, "PK\x03\x04", 30, 26))
        partFault(entry.name, QStringLiteral("has no local header of its own"));
    return local + 30 + u16(header, 26) + u16(header, 28);
}

// An entry the writer put together from pieces: each inflated and read side by side.
void checkPiecedEntry(const QString &path, const ZipEntry &entry, const PiecedEntry &layout)
{
    if (entry.method != 8)
        partFault(entry.name, QStringLiteral("is not deflated as it was written"));
    const std::uint64_t data = dataOffset(path, entry);
    const std::size_t count = layout.pieces.size();
    std::vector<std::uint64_t> storedAt(count + 1, 0), sizeAt(count + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        storedAt[i + 1] = storedAt[i] + layout.pieces[i].stored;
        sizeAt[i + 1] = sizeAt[i] + layout.pieces[i].size;
    }
    if (storedAt[count] != entry.compressedSize)
        partFault(entry.name, QStringLiteral("holds %1 compressed bytes where %2 were written")
                                  .arg(entry.compressedSize)
                                  .arg(storedAt[count]));
    std::vector<Inflated> runs(count);
    std::vector<std::optional<ContentFault>> contentFaults(count);
    QByteArray head, tail; // the frame, read as one document
    // As many threads as compressed the pieces, each taking the next piece in turn.
    std::atomic<std::size_t> next = 0;
    text::inThreads(std::min(text::workerCount(text::Work::Compression), count), [&](std::size_t) {
        QFile file(path); // a file of each thread's own, read at its own places
        const bool open = file.open(QIODevice::ReadOnly);
        QByteArray piece, bytes;
        for (std::size_t i = next++; i < count; i = next++) {
            const bool frame = i == 0 || i + 1 == count;
            try {
                const qint64 length = qint64(layout.pieces[i].stored);
                piece.resize(length);
                if (!open || !file.seek(qint64(data) + qint64(storedAt[i])) ||
                    file.read(piece.data(), length) != length)
                    runs[i].fault = QStringLiteral("cannot be read back: %1")
                                        .arg(open ? QStringLiteral("the file is cut short")
                                                  : file.errorString());
                else if (frame)
                    runs[i] = inflateWhole(piece, layout.pieces[i].size, i + 1 == count,
                                           i == 0 ? head : tail);
                else
                    runs[i] = inflateRows(piece, layout.pieces[i].size, bytes, contentFaults[i]);
            } catch (const std::exception &error) {
                runs[i].fault = QString::fromLocal8Bit(error.what());
            }
        }
    });
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // A scan's fault first: the inflation stopped there.
        if (contentFaults[i])
            partFault(entry.name, QStringLiteral("is not well-formed XML: %1 at byte %2")
                                      .arg(contentFaults[i]->reason)
                                      .arg(sizeAt[i] + std::uint64_t(contentFaults[i]->offset)));
        if (runs[i].fault)
            partFault(entry.name,
                      QStringLiteral("%1 at byte %2").arg(*runs[i].fault).arg(sizeAt[i]));
        crc = std::uint32_t(crc32_combine(crc, runs[i].crc, z_off_t(layout.pieces[i].size)));
    }
    checkSizeAndCrc(entry, sizeAt[count], crc);
    if (const std::optional<QString> fault = documentFault(head + tail))
        partFault(entry.name, QStringLiteral("is not well-formed XML around its rows: ") + *fault);
}

} // namespace

std::optional<ContentFault> elementContentFault(QByteArrayView xml)
{
    ContentScan scan;
    scan.feed(xml, 0);
    return scan.finish(xml.size());
}

void checkPackage(const QString &path, const std::vector<PiecedEntry> &pieced)
{
    std::optional<ZipReader> package;
    try {
        package.emplace(path);
    } catch (const TabuloError &error) {
        packageFault(QStringLiteral("the written file's central directory cannot be read: ") +
                     error.description());
    }
    const std::vector<ZipEntry> &entries = package->entries();
    for (const PiecedEntry &layout : pieced) {
        const bool found = std::any_of(entries.begin(), entries.end(),
                                       [&](const ZipEntry &e) { return e.name == layout.name; });
        if (!found)
            packageFault(QStringLiteral("the written file has no part %1")
                             .arg(QString::fromUtf8(layout.name)));
    }
    for (const ZipEntry &entry : entries) {
        const auto layout = std::find_if(pieced.begin(), pieced.end(), [&](const PiecedEntry &p) {
            return p.name == entry.name;
        });
        try {
            if (layout == pieced.end() || layout->pieces.empty())
                checkWholeEntry(*package, entry);
            else
                checkPiecedEntry(path, entry, *layout);
        } catch (const PackageFault &) {
            throw;
        } catch (const TabuloError &error) {
            partFault(entry.name, QStringLiteral("cannot be read back: ") + error.description());
        }
    }
}

} // namespace tabulo::exporting
