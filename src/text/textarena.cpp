#include "text/textarena.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace tabulo {

TextArena::~TextArena()
{
    std::free(m_data);
}

void TextArena::reserve(std::size_t capacity)
{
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
    if (m_size + n > m_capacity)
        reserve(std::max(m_size + n, m_capacity + m_capacity / 2 + 256));
    std::memcpy(m_data + m_size, bytes, n);
    m_size += n;
}

std::uint32_t TextArena::appendEntry(QByteArrayView text)
{
    const std::size_t n = std::size_t(text.size());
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
}

void TextArena::reset()
{
    m_size = 0;
    append("", 1);
}

} // namespace tabulo
