#include "packagecheck.h"

#include "core/error.h"
#include "export/automation.h"
#include "export/zippackage.h"
#include "text/parallel.h"

#include <QFile>
#include <QXmlStreamReader>

#include <zlib.h>

#include <array>
#include <cstring>
#include <limits>

namespace tabulo::automation {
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

bool isNameStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':';
}

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isXmlChar(std::uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The length of the UTF-8 sequence at p, which starts with a byte of 0x80 or more, when
// it is the shortest form of a character XML allows; else 0.
int characterLength(const unsigned char *p, const unsigned char *end)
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

class ContentScan final
{
public:
    explicit ContentScan(QByteArrayView xml)
        : m_begin(reinterpret_cast<const unsigned char *>(xml.data())), m_p(m_begin),
          m_end(m_begin + xml.size())
    {
    }

    std::optional<ContentFault> run()
    {
        while (m_p < m_end) {
            const bool ok = *m_p == '<' ? markup() : characters(0);
            if (!ok)
                return m_fault;
        }
        if (!m_open.empty())
            return ContentFault{qsizetype(m_end - m_begin),
                                QStringLiteral("the element %1 is not closed")
                                    .arg(QString::fromLatin1(m_open.back()))};
        return std::nullopt;
    }

private:
    bool fail(const unsigned char *at, const QString &reason)
    {
        m_fault = ContentFault{qsizetype(at - m_begin), reason};
        return false;
    }

    // A character that is not plain ASCII, at m_p, in text or in a value.
    bool character(ByteClass kind)
    {
        if (kind == Forbidden)
            return fail(m_p, QStringLiteral("a character XML cannot carry"));
        const int length = characterLength(m_p, m_end);
        if (length == 0)
            return fail(m_p, QStringLiteral("bytes that are no character XML allows"));
        m_p += length;
        return true;
    }

    // Character data up to the next tag (quote 0), or an attribute's value up to its
    // closing quote.
    bool characters(unsigned char quote)
    {
        while (m_p < m_end) {
            const auto kind = ByteClass(kClasses[*m_p]);
            switch (kind) {
            case Plain:
                ++m_p;
                break;
            case Quote:
                if (*m_p == quote)
                    return true;
                ++m_p;
                break;
            case Open:
                return quote == 0 || fail(m_p, QStringLiteral("a \"<\" in an attribute's value"));
            case Ampersand:
                if (!reference())
                    return false;
                break;
            case Bracket:
                if (quote == 0 && m_end - m_p >= 3 && m_p[1] == ']' && m_p[2] == '>')
                    return fail(m_p, QStringLiteral("\"]]>\" in text"));
                ++m_p;
                break;
            case Forbidden:
            case Lead:
                if (!character(kind))
                    return false;
                break;
            }
        }
        return quote == 0 || fail(m_p, QStringLiteral("an attribute's value is not closed"));
    }

    // "&amp;" and the other predefined entities, or a character reference, at m_p.
    bool reference()
    {
        const unsigned char *start = m_p;
        const unsigned char *semicolon = m_p + 1;
        while (semicolon < m_end && semicolon - m_p <= 12 && *semicolon != ';')
            ++semicolon;
        if (semicolon >= m_end || *semicolon != ';')
            return fail(start, QStringLiteral("a \"&\" that starts no reference"));
        const QByteArrayView body(reinterpret_cast<const char *>(m_p + 1), semicolon - m_p - 1);
        m_p = semicolon + 1;
        if (body == "amp" || body == "lt" || body == "gt" || body == "quot" || body == "apos")
            return true;
        if (body.size() >= 2 && body[0] == '#') {
            const bool hex = body[1] == 'x';
            const QByteArrayView digits = body.sliced(hex ? 2 : 1);
            std::uint32_t code = 0;
            bool ok = !digits.isEmpty() && digits.size() <= 8;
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
            if (ok && isXmlChar(code))
                return true;
            return fail(start, QStringLiteral("a reference to a character XML cannot carry"));
        }
        return fail(start, QStringLiteral("a reference to an entity XML does not define"));
    }

    // A name of ASCII letters, digits and ".-_:", at m_p; a prefix only "xml:", and only
    // for an attribute.
    bool name(QByteArrayView &out, bool attribute)
    {
        const unsigned char *start = m_p;
        if (m_p >= m_end || !isNameStart(*m_p))
            return fail(m_p, QStringLiteral("a tag without a name the writer writes"));
        while (m_p < m_end && isNameChar(*m_p))
            ++m_p;
        out = QByteArrayView(reinterpret_cast<const char *>(start), m_p - start);
        const qsizetype colon = out.indexOf(':');
        if (colon >= 0 && !(attribute && out.first(colon) == "xml" && colon + 1 < out.size() &&
                            out.indexOf(':', colon + 1) < 0))
            return fail(start, QStringLiteral("the namespace prefix of %1")
                                   .arg(QString::fromLatin1(out.data(), out.size())));
        if (attribute && (out == "xmlns" || out.startsWith("xmlns:")))
            return fail(start, QStringLiteral("a namespace declaration among the rows"));
        return true;
    }

    void skipSpace()
    {
        while (m_p < m_end && isSpace(*m_p))
            ++m_p;
    }

    // An attribute's quoted value, at its opening quote.
    bool value()
    {
        if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
            return fail(m_p, QStringLiteral("an attribute without a quoted value"));
        const unsigned char quote = *m_p++;
        if (!characters(quote))
            return false;
        ++m_p;
        return true;
    }

    // A start, empty-element or end tag, at its "<".
    bool markup()
    {
        const unsigned char *start = m_p++;
        if (m_p < m_end && (*m_p == '!' || *m_p == '?'))
            return fail(start, QStringLiteral("a comment, CDATA section or processing "
                                              "instruction, which the writer never writes"));
        const bool closing = m_p < m_end && *m_p == '/';
        if (closing)
            ++m_p;
        QByteArrayView element;
        if (!name(element, false))
            return false;
        if (closing) {
            skipSpace();
            if (m_p >= m_end || *m_p != '>')
                return fail(m_p, QStringLiteral("an end tag that is not closed"));
            ++m_p;
            if (m_open.empty() || m_open.back() != element)
                return fail(start, QStringLiteral("the end tag of %1 closes no such element")
                                       .arg(QString::fromLatin1(element.data(), element.size())));
            m_open.pop_back();
            return true;
        }
        m_attributes.clear();
        for (;;) {
            const unsigned char *before = m_p;
            skipSpace();
            if (m_p >= m_end)
                return fail(start, QStringLiteral("a tag that is not closed"));
            if (*m_p == '>') {
                ++m_p;
                m_open.push_back(element);
                return true;
            }
            if (*m_p == '/') {
                if (m_end - m_p < 2 || m_p[1] != '>')
                    return fail(m_p, QStringLiteral("a \"/\" inside a tag"));
                m_p += 2;
                return true;
            }
            if (m_p == before)
                return fail(m_p, QStringLiteral("attributes not apart"));
            QByteArrayView attribute;
            if (!name(attribute, true))
                return false;
            for (const QByteArrayView other : m_attributes) {
                if (other == attribute)
                    return fail(m_p,
                                QStringLiteral("the attribute %1 twice in a tag")
                                    .arg(QString::fromLatin1(attribute.data(), attribute.size())));
            }
            m_attributes.push_back(attribute);
            skipSpace();
            if (m_p >= m_end || *m_p != '=')
                return fail(m_p, QStringLiteral("an attribute without a value"));
            ++m_p;
            skipSpace();
            if (!value())
                return false;
        }
    }

    const unsigned char *m_begin;
    const unsigned char *m_p;
    const unsigned char *m_end;
    std::vector<QByteArrayView> m_open;
    std::vector<QByteArrayView> m_attributes;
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

// One run of a raw deflate stream, inflated.
struct Inflated
{
    QByteArray bytes;
    std::uint32_t crc = 0;
    std::optional<QString> fault;
};

// Inflates the stored bytes, which must give exactly size bytes. A run that closes the
// stream must end with its last block and hold nothing after it; one that does not must
// end at a block boundary on a whole byte, so that the runs in a row read as one stream.
Inflated inflateRun(QByteArrayView stored, std::uint64_t size, bool closes)
{
    Inflated out;
    if (size >= std::numeric_limits<uInt>::max() / 2 ||
        std::uint64_t(stored.size()) >= std::numeric_limits<uInt>::max() / 2) {
        out.fault = QStringLiteral("is too large to be read back at once");
        return out;
    }
    out.bytes.resize(qsizetype(size) + 1); // one more: a run that gives more is caught
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        out.fault = QStringLiteral("cannot be inflated: the decompressor cannot start");
        return out;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stored.data()));
    stream.avail_in = uInt(stored.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.bytes.data());
    stream.avail_out = uInt(out.bytes.size());
    int result = Z_OK;
    while (result == Z_OK && stream.avail_in > 0 && stream.avail_out > 0)
        result = inflate(&stream, closes ? Z_NO_FLUSH : Z_BLOCK);
    const bool atBoundary = (stream.data_type & 128) != 0 && (stream.data_type & 7) == 0 &&
                            (stream.data_type & 64) == 0;
    const std::uint64_t produced = stream.total_out;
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
    if (out.fault)
        return out;
    out.bytes.resize(qsizetype(size));
    out.crc = std::uint32_t(
        crc32_z(0, reinterpret_cast<const Bytef *>(out.bytes.constData()), z_size_t(size)));
    return out;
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
        Inflated run = inflateRun(stored, entry.size, true);
        if (run.fault)
            partFault(entry.name, *run.fault);
        bytes = std::move(run.bytes);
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

// Where the entry's stored data begin: after its local header, which must be there
// under the entry's name.
std::uint64_t dataOffset(const QString &path, const ZipEntry &entry)
{
    QFile file(path);
    QByteArray header;
    if (file.open(QIODevice::ReadOnly) && file.seek(qint64(entry.localHeaderOffset)))
        header = file.read(30 + entry.name.size());
    const auto u16 = [&](int at) {
        return std::uint16_t(std::uint8_t(header[at]) | (std::uint8_t(header[at + 1]) << 8));
    };
    if (header.size() != 30 + entry.name.size() || !header.startsWith("PK\x03\x04") ||
        u16(26) != entry.name.size() || header.sliced(30) != entry.name)
        partFault(entry.name, QStringLiteral("has no local header of its own"));
    return entry.localHeaderOffset + 30 + u16(26) + u16(28);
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
    inParallel(
        count,
        [&](std::size_t begin, std::size_t end) {
            QFile file(path); // a file of each thread's own, read at its own places
            const bool open = file.open(QIODevice::ReadOnly);
            for (std::size_t i = begin; i < end; ++i) {
                const bool frame = i == 0 || i + 1 == count;
                try {
                    const qint64 length = qint64(layout.pieces[i].stored);
                    QByteArray stored;
                    if (open && file.seek(qint64(data + storedAt[i])))
                        stored = file.read(length);
                    if (stored.size() != length)
                        runs[i].fault = QStringLiteral("cannot be read back: %1")
                                            .arg(open ? QStringLiteral("the file is cut short")
                                                      : file.errorString());
                    else
                        runs[i] = inflateRun(stored, layout.pieces[i].size, i + 1 == count);
                    if (!runs[i].fault && !frame)
                        contentFaults[i] = elementContentFault(runs[i].bytes);
                } catch (const std::exception &error) {
                    runs[i].fault = QString::fromLocal8Bit(error.what());
                }
                if (!frame) // only the frame is kept, to be read as one document
                    runs[i].bytes = QByteArray();
            }
        },
        2);
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (runs[i].fault)
            partFault(entry.name,
                      QStringLiteral("%1 at byte %2").arg(*runs[i].fault).arg(sizeAt[i]));
        if (contentFaults[i])
            partFault(entry.name, QStringLiteral("is not well-formed XML: %1 at byte %2")
                                      .arg(contentFaults[i]->reason)
                                      .arg(sizeAt[i] + std::uint64_t(contentFaults[i]->offset)));
        crc = std::uint32_t(crc32_combine(crc, runs[i].crc, z_off_t(layout.pieces[i].size)));
    }
    checkSizeAndCrc(entry, sizeAt[count], crc);
    const QByteArray frame =
        count > 1 ? runs.front().bytes + runs.back().bytes : runs.front().bytes;
    if (const std::optional<QString> fault = documentFault(frame))
        partFault(entry.name, QStringLiteral("is not well-formed XML around its rows: ") + *fault);
}

} // namespace

std::optional<ContentFault> elementContentFault(QByteArrayView xml)
{
    return ContentScan(xml).run();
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

} // namespace tabulo::automation
