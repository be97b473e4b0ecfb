/*
 * Tells UTF-8 from Windows-1252 and converts between Windows-1252, UTF-8 and QString. One table,
 * kHigh, serves both directions: it is indexed to decode a byte and searched to encode a
 * character. Validity is judged on the whole input, so a single bad sequence makes decode() read
 * all of it as Windows-1252.
 */
#include "text/textcodec.h"

#include "text/ascii.h"

namespace tabulo::text {
namespace {

// Code points of the bytes 0x80 to 0x9F; 0 marks the five unassigned bytes.
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t cp1252CodePoint(unsigned char byte)
{
    // Outside 0x80 to 0x9F a byte equals its code point; 0x80 gives U+20AC through the table, and
    // 0x81 gives U+FFFD.
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t u = kHigh[byte - 0x80];
    return u ? u : 0xFFFD;
}

} // namespace

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int extra;
        char32_t u;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            u = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            u = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            u = c & 0x07;
        } else {
            return false;
        }
        // The sequence needs extra + 1 bytes; one cut off by the end of the input is invalid, and
        // this check keeps the loop below within bounds.
        if (end - p <= extra)
            return false;
        for (int i = 1; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            u = (u << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
        if ((extra == 1 && u < 0x80) || (extra == 2 && u < 0x800) || (extra == 3 && u < 0x10000) ||
            u > 0x10FFFF || (u >= 0xD800 && u <= 0xDFFF))
            return false;
        p += extra + 1;
    }
    return true;
}

void appendCp1252AsUtf8(QByteArray &out, QByteArrayView bytes)
{
    for (char ch : bytes)
        appendUtf8(out, cp1252CodePoint(static_cast<unsigned char>(ch)));
}

QByteArray cp1252ToUtf8(QByteArrayView bytes)
{
    QByteArray out;
    // A starting size for mostly ASCII text, since other characters take two or three bytes.
    out.reserve(bytes.size() + bytes.size() / 8);
    appendCp1252AsUtf8(out, bytes);
    return out;
}

QString decode(QByteArrayView bytes)
{
    if (isValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    QString out;
    // Each byte becomes exactly one UTF-16 unit, as no code point here is above U+FFFF.
    out.reserve(bytes.size());
    for (char ch : bytes)
        out.append(QChar(char16_t(cp1252CodePoint(static_cast<unsigned char>(ch)))));
    return out;
}

namespace {
// The byte for a UTF-16 unit, or -1 when there is none, as for U+0081 and U+FFFD.
int cp1252Byte(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] && kHigh[i] == u)
            return 0x80 + i;
    }
    return -1;
}
} // namespace

bool fitsCp1252(QStringView text)
{
    for (QChar ch : text) {
        if (cp1252Byte(ch.unicode()) < 0)
            return false;
    }
    return true;
}

QByteArray toCp1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const int b = cp1252Byte(ch.unicode());
        // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question
        // marks.
        out.append(char(b < 0 ? '?' : b));
    }
    return out;
}

} // namespace tabulo::text
