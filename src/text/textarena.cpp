/*
 * Keeps the texts in one malloc block that grows by realloc, and lends that block to readers
 * without copying it. While it is lent, m_shared owns the block m_data points to. Appending,
 * growing and resetting settle ownership first: the block is taken back when no reader is left,
 * otherwise it stays with the readers.
 */
#include "text/textarena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tabulo::text {

namespace {

// Frees shared bytes when their last owner lets go, unless the arena has taken them
// back as its own.
struct SharedBytesFree
{
    bool owned = true;
    void operator()(char *bytes) const
    {
        if (owned)
            std::free(bytes);
    }
};

} // namespace

TextArena::~TextArena()
{
    if (m_shared)
        m_shared.reset();
    else
        std::free(m_data);
}

std::shared_ptr<const char> TextArena::share() const
{
    if (!m_shared)
        m_shared = std::shared_ptr<char>(m_data, SharedBytesFree{});
    return m_shared;
}

void TextArena::unshare()
{
    if (!m_shared)
        return;
    if (m_shared.use_count() == 1) {
        // No reader holds them any more: the bytes are the arena's own again.
        std::get_deleter<SharedBytesFree>(m_shared)->owned = false;
        m_shared.reset();
        return;
    }
    // Allocated at full capacity, not just m_size, so that m_capacity still holds for the new
    // block.
    auto *copy = static_cast<char *>(std::malloc(std::max<std::size_t>(m_capacity, 1)));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, m_data, m_size);
    m_shared.reset();
    m_data = copy;
}

void TextArena::reserve(std::size_t capacity)
{
    // realloc may move or free the block, so readers have to be detached from it first.
    unshare();
    if (capacity <= m_capacity)
        return;
    auto *grown = static_cast<char *>(std::realloc(m_data, capacity));
    if (!grown)
        throw std::bad_alloc();
    m_data = grown;
    m_capacity = capacity;
}

void TextArena::append(const char *bytes, std::size_t n)
{
    unshare();
    // Growing by half keeps repeated appends cheap: a full 256-byte block that needs one more byte
    // becomes max(257, 256 + 128 + 256) = 640.
    if (m_size + n > m_capacity)
        reserve(std::max(m_size + n, m_capacity + m_capacity / 2 + 256));
    std::memcpy(m_data + m_size, bytes, n);
    m_size += n;
}

std::uint32_t TextArena::appendEntry(QByteArrayView text)
{
    unshare();
    const std::size_t n = std::size_t(text.size());
    // A 32-bit length takes at most five bytes at seven bits each; a 200-byte text takes two, 0xC8
    // 0x01.
    if (m_size + n + 5 > m_capacity)
        reserve(std::max(m_size + n + 5, m_capacity + m_capacity / 2 + 256));
    const auto offset = std::uint32_t(m_size);
    m_size += std::size_t(writeVarint(m_data + m_size, std::uint32_t(n)));
    std::memcpy(m_data + m_size, text.data(), n);
    m_size += n;
    return offset;
}

void TextArena::resizeUninitialised(std::size_t size)
{
    reserve(size);
    m_size = size;
}

std::size_t TextArena::extend(std::size_t n)
{
    unshare();
    if (m_size + n > m_capacity)
        reserve(std::max(m_size + n, m_capacity + m_capacity / 2 + 256));
    const std::size_t at = m_size;
    m_size += n;
    return at;
}

void TextArena::shrinkToFit()
{
    if (m_size == m_capacity)
        return;
    if (auto *shrunk = static_cast<char *>(std::realloc(m_data, m_size))) {
        m_data = shrunk;
        m_capacity = m_size;
    }
}

void TextArena::swap(TextArena &other) noexcept
{
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
    // The owner travels with its block, or the wrong arena would release it.
    std::swap(m_shared, other.m_shared);
}

void TextArena::reset()
{
    if (m_shared && m_shared.use_count() > 1) {
        // The readers keep the bytes; the arena starts afresh without copying them.
        m_shared.reset();
        m_data = nullptr;
        m_capacity = 0;
    }
    unshare();
    m_size = 0;
    // Copies the literal's terminating zero: a length of 0, which is the empty entry at offset 0.
    append("", 1);
}

} // namespace tabulo::text
