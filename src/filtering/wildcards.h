#pragma once

#include <QStringView>

#include <string_view>

// The wildcard language of the filters' Equal test, on upper-case texts: "*" any run of
// characters, "#" a digit, "?" anything but a digit; without wildcards it is plain
// equality. The templates serve UTF-16 texts and the grid's ASCII bytes alike.
namespace tabulo::filtering {

namespace wildcard {

template <typename C> using View = std::basic_string_view<C>;

inline View<char16_t> u16(QStringView text)
{
    return {reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size())};
}

template <typename C> constexpr bool isDigit(C c)
{
    return c >= C('0') && c <= C('9');
}

template <typename C> bool charMatchIn(View<C> pattern, View<C> text)
{
    if (text.size() < pattern.size())
        return false;
    if (pattern == text)
        return true;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const C p = pattern[i];
        const C t = text[i];
        if (p == C('#')) {
            if (!isDigit(t))
                return false;
        } else if (p == C('?')) {
            if (isDigit(t))
                return false;
        } else if (p != t) {
            return false;
        }
    }
    return true;
}

template <typename C> bool starMatchIn(View<C> pattern, View<C> text)
{
    const std::size_t firstStar = pattern.find(C('*'));
    if (firstStar == View<C>::npos)
        return pattern.size() == text.size() && charMatchIn(pattern, text);
    // The part before the first star is compared as it stands: "#" and "?" are plain.
    if (text.substr(0, firstStar) != pattern.substr(0, firstStar))
        return false;
    std::size_t position = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t star = pattern.find(C('*'), start);
        const View<C> piece =
            pattern.substr(start, star == View<C>::npos ? View<C>::npos : star - start);
        bool found = false;
        for (std::size_t p = position; p + piece.size() <= text.size(); ++p) {
            if (charMatchIn(piece, text.substr(p, piece.size()))) {
                position = p; // the next piece is searched from here, not after it
                found = true;
                break;
            }
        }
        if (!found)
            return false;
        if (star == View<C>::npos)
            return true;
        start = star + 1;
    }
}

template <typename C> bool valueMatchesIn(View<C> value, View<C> cell)
{
    if (value.find(C('*')) != View<C>::npos)
        return starMatchIn(value, cell);
    return value.size() == cell.size() && charMatchIn(value, cell);
}

} // namespace wildcard

// The Equal test with wildcards on upper-case texts. Without wildcards it is plain
// equality.
bool valueMatches(QStringView value, QStringView cellText);
// Texts of equal length, position by position with "#" and "?" as above.
bool charMatch(QStringView pattern, QStringView text);
// A pattern holding "*": its part before the first "*" must start the text as it
// stands, then the pieces between the stars are found in order, each where the
// search for it starts or later (pieces may overlap).
bool starMatch(QStringView pattern, QStringView text);
// Whether a value holds any of the three wildcards.
bool hasWildcard(QStringView value);

} // namespace tabulo::filtering
