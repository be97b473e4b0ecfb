#pragma once

// What the parts of the numbers and dates module share: the separators in the form
// the readers compare against, the reading of a decimal number, and the month names.
// Not for use outside src/text.
#include "text/values.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <array>
#include <cstddef>
#include <string>

namespace tabulo::text::detail {

// A separator as the UTF-8 bytes the hot paths compare against.
struct Utf8Sep
{
    char bytes[4] = {};
    int size = 0;
    bool matches(const char *p, const char *end) const
    {
        if (size == 0 || end - p < size || *p != bytes[0])
            return false;
        for (int i = 1; i < size; ++i)
            if (p[i] != bytes[i])
                return false;
        return true;
    }
};

struct SeparatorCache
{
    NumberSeparators chars;
    Utf8Sep decimal;
    Utf8Sep group;
    // Locales that group with a no-break space: a typed plain space groups too.
    bool spaceGroups = false;
};

// The separators ready for comparing, a decimal separator always set.
SeparatorCache separatorCache(NumberSeparators separators);
SeparatorCache systemSeparators();

// The separators in use: the system locale's, read on the first use from whichever
// thread comes first (the initialisation of a function-local static is thread-safe,
// so readers running side by side need no preparation), until a test sets others.
inline SeparatorCache &currentSeparators()
{
    static SeparatorCache cache = systemSeparators();
    return cache;
}
inline const SeparatorCache &seps()
{
    return currentSeparators();
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline void trim(const char *&p, const char *&end)
{
    while (p < end && isSpace(*p))
        ++p;
    while (end > p && isSpace(end[-1]))
        --end;
}

// Digits collected without separators: inline for every ordinary number, on the heap
// only for absurdly long ones.
class DigitBuffer
{
public:
    void push(char c)
    {
        if (m_size < sizeof m_inline) {
            m_inline[m_size++] = c;
            return;
        }
        if (m_heap.empty())
            m_heap.assign(m_inline, m_size);
        m_heap.push_back(c);
        ++m_size;
    }
    const char *data() const { return m_heap.empty() ? m_inline : m_heap.data(); }
    std::size_t size() const { return m_size; }

private:
    char m_inline[120]; // only the first m_size are ever read
    std::string m_heap;
    std::size_t m_size = 0;
};

// A number read from its text: sign, integer digits and fraction digits.
struct Decimal
{
    bool negative = false;
    DigitBuffer digits; // integer digits followed by fraction digits
    std::size_t intDigits = 0;
};

// Reads the whole of [p, end) as a number; see readNumber.
bool parseDecimal(const char *p, const char *end, Decimal &out);
double toDouble(const Decimal &d);

// Runs f on the UTF-8 form of a UTF-16 text, on the stack for short ASCII texts.
template <typename F> auto withUtf8(QStringView text, F f)
{
    if (text.size() <= 256) {
        char buf[256];
        bool ascii = true;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u >= 0x80) {
                ascii = false;
                break;
            }
            buf[i] = char(u);
        }
        if (ascii)
            return f(QByteArrayView(buf, text.size()));
    }
    const QByteArray utf8 = text.toUtf8();
    return f(QByteArrayView(utf8));
}

inline constexpr std::array<const char *, 12> kMonthNames = {
    "JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
    "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

} // namespace tabulo::text::detail
