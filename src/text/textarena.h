#pragma once

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tabulo::text {

// The most bytes an arena holds, with room to spare below what a 32-bit offset reaches.
constexpr std::size_t kMaxArenaSize = 0xFFFF'FF00u;

// Length-prefixed UTF-8 texts, one after another; the cell references of a grid are
// offsets into it. Offset 0 holds the empty text. Each entry is its length as a
// varint (seven bits a byte, low bits first) followed by the text.
//
// The bytes as they are may be shared with a reader that keeps them unchanged (a print
// preview of the grid): the arena then writes to a copy of its own the first time it
// changes, and lets go of them, without a copy, when it is emptied or swapped.
class TextArena final
{
public:
    TextArena() { reset(); }
    ~TextArena();
    TextArena(const TextArena &) = delete;
    TextArena &operator=(const TextArena &) = delete;

    std::size_t size() const { return m_size; }
    const char *data() const { return m_data; }
    char *data()
    {
        unshare();
        return m_data;
    }
    // The bytes as they are now, kept unchanged for as long as the result lives.
    std::shared_ptr<const char> share() const;
    void reserve(std::size_t capacity);
    // Appends a text with its length in front; returns the offset of the entry.
    std::uint32_t appendEntry(QByteArrayView text);
    void append(const char *bytes, std::size_t n);
    // Grows to the given size; the new bytes are left for the caller to fill.
    void resizeUninitialised(std::size_t size);
    // Grows by n bytes, by half again at least when it needs more room, and returns the
    // offset of the new bytes, which are left for the caller to fill.
    std::size_t extend(std::size_t n);
    // Gives back the room past the texts.
    void shrinkToFit();
    void swap(TextArena &other) noexcept;
    void reset();

private:
    // Before a change: bytes still shared are copied first.
    void unshare();

    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    // Set while the bytes are shared: the last owner frees them.
    mutable std::shared_ptr<char> m_shared;
};

// The bytes the length of an entry takes in front of its text.
inline int varintSize(std::uint32_t n)
{
    int size = 1;
    while (n >= 0x80) {
        n >>= 7;
        ++size;
    }
    return size;
}

// Writes a length at dst; returns the bytes written.
inline int writeVarint(char *dst, std::uint32_t n)
{
    int i = 0;
    while (n >= 0x80) {
        dst[i++] = char((n & 0x7F) | 0x80);
        n >>= 7;
    }
    dst[i++] = char(n);
    return i;
}

// Reads the length at p; *header is set to the bytes it took.
inline std::uint32_t readVarint(const char *p, int *header)
{
    std::uint32_t n = 0;
    int shift = 0;
    int i = 0;
    for (;;) {
        const auto b = static_cast<unsigned char>(p[i++]);
        n |= std::uint32_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
        shift += 7;
    }
    *header = i;
    return n;
}

} // namespace tabulo::text
