#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

// The ASCII test and the UTF-8 encoder that the readers of texts share. A text of
// ASCII characters only takes their fast paths: byte-wise case folding, the advance
// tables of the fitting, no conversion between UTF-8 and UTF-16.
namespace tabulo::text {

inline bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

inline bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Writes the UTF-8 form of a code point to out, which has room for four bytes, and
// returns the number of bytes written.
inline int encodeUtf8(char32_t u, char *out)
{
    if (u < 0x80) {
        out[0] = char(u);
        return 1;
    }
    if (u < 0x800) {
        out[0] = char(0xC0 | (u >> 6));
        out[1] = char(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        out[0] = char(0xE0 | (u >> 12));
        out[1] = char(0x80 | ((u >> 6) & 0x3F));
        out[2] = char(0x80 | (u & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (u >> 18));
    out[1] = char(0x80 | ((u >> 12) & 0x3F));
    out[2] = char(0x80 | ((u >> 6) & 0x3F));
    out[3] = char(0x80 | (u & 0x3F));
    return 4;
}

inline void appendUtf8(QByteArray &out, char32_t u)
{
    char bytes[4];
    out.append(bytes, encodeUtf8(u, bytes));
}

} // namespace tabulo::text
