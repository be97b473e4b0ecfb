#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares, the ones over the text library too, which need no
// application object: a check that stops the run with a readable reason, scratch
// files, and the choices a target takes from the front of its input.
namespace tabulo::fuzz {

// Aborts with the reason and the failing condition: libFuzzer then saves the input.
[[noreturn]] void fail(const char *file, int line, const char *condition, const QString &detail);

// Writes the bytes to a file of that name in a folder of the run's own and returns its
// path; the folder goes when the run ends.
QString writeScratchFile(const QString &name, QByteArrayView bytes);

// Takes bytes from the front of the input, for the choices a target makes.
class Input final
{
public:
    Input(const std::uint8_t *data, std::size_t size)
        : m_data(reinterpret_cast<const char *>(data)), m_size(size)
    {
    }
    std::uint8_t byte()
    {
        if (m_at >= m_size)
            return 0;
        return std::uint8_t(m_data[m_at++]);
    }
    // The rest of the input.
    QByteArrayView rest() const { return QByteArrayView(m_data + m_at, qsizetype(m_size - m_at)); }
    // Up to the next occurrence of the separator byte (dropped), or the rest.
    QByteArrayView until(char separator)
    {
        const QByteArrayView tail = rest();
        const qsizetype at = tail.indexOf(separator);
        if (at < 0) {
            m_at = m_size;
            return tail;
        }
        m_at += std::size_t(at) + 1;
        return tail.first(at);
    }
    bool empty() const { return m_at >= m_size; }

private:
    const char *m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

} // namespace tabulo::fuzz

#define FUZZ_CHECK(condition, detail)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::tabulo::fuzz::fail(__FILE__, __LINE__, #condition, (detail));                        \
    } while (false)
