#pragma once

#include "text/decimal.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <variant>
#include <vector>

// The bands [from, to) that a numeric column's amounts are grouped in: the user's own
// (from, to, step), or chosen from the amounts, about ten of them, each 1, 2 or 5 times a
// power of ten wide.
namespace tabulo::analysis {

// Bands of one width from `from` up to `to`; the last may be narrower. All three amounts
// are at one scale, step above zero and to above from.
struct BandChoice
{
    text::Amount from;
    text::Amount to;
    text::Amount step;

    // How many bands lie in [from, to).
    std::int64_t count() const;
    // The band of an amount: -1 below from, count() at or above to.
    std::int64_t indexOf(const text::Amount &amount) const;
    // The edges of band index (0 to count() - 1); the last ends at to.
    text::Amount lowEdge(std::int64_t index) const;
    text::Amount highEdge(std::int64_t index) const;
};

// The most bands the user's own choice may make.
constexpr std::int64_t kMostBands = 1000;

// The user's texts read as bands, or the message that says what is wrong with them.
std::variant<BandChoice, QString> readBandChoice(QStringView from, QStringView to,
                                                 QStringView step);

// About ten bands over the amounts from smallest to largest: the narrowest width of 1, 2
// or 5 times a power of ten (down to the amounts' own smallest decimal) that covers them
// in at most ten bands, starting at a multiple of the width. Nullopt when no width fits
// the amounts' range.
std::optional<BandChoice> automaticBands(const text::Amount &smallest, const text::Amount &largest);

} // namespace tabulo::analysis
