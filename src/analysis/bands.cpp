/*
 * Divides a range of amounts into bands of one step and finds the band an amount lies in.
 * readBandChoice() and automaticBands() bring their amounts to one scale first, because count(),
 * lowEdge() and highEdge() then compute with bare units. Products and differences are taken in 128
 * bits, and both makers narrow a choice's units to 64 bits after fits() has passed them.
 */
#include "analysis/bands.h"

#include <algorithm>
#include <limits>

namespace tabulo::analysis {

namespace {

__extension__ using Wide = __int128;

// The units of an amount at a larger or equal scale.
Wide unitsAt(const text::Amount &amount, int scale)
{
    // The scale must not be below the amount's own, or the index turns negative. 12.5 is 125 at
    // scale 1; at scale 3 it becomes 125 * 100 = 12500.
    return Wide(amount.units) * text::kPowersOfTen[std::size_t(scale - amount.scale)];
}

Wide floorDiv(Wide a, Wide b)
{
    // Division in C++ cuts toward zero, which is one too high for a negative quotient with a
    // remainder: -7 / 5 gives -1, the floor is -2.
    const Wide q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

bool fits(Wide units)
{
    return units >= Wide(std::numeric_limits<std::int64_t>::min()) + 2 &&
           units <= Wide(std::numeric_limits<std::int64_t>::max());
}

QString bandProblem(const QString &what)
{
    return QStringLiteral("The bands cannot be made: %1.").arg(what);
}

} // namespace

std::int64_t BandChoice::count() const
{
    // Rounded up, so that a narrower last band counts: 0 to 25 by 10 gives (25 + 9) / 10 = 3
    // bands.
    const Wide span = Wide(to.units) - Wide(from.units);
    return std::int64_t((span + step.units - 1) / step.units);
}

std::int64_t BandChoice::indexOf(const text::Amount &amount) const
{
    if (text::compareAmounts(amount, from) < 0)
        return -1;
    if (text::compareAmounts(amount, to) >= 0)
        return count();
    // Both at or above from's scale; an amount with more decimals than the bands still
    // falls in the band its value lies in.
    const int scale = std::max(amount.scale, from.scale);
    // With bands from 0 by 10, the amount 19.99 is compared at scale 2: 1999 / 1000 gives band 1.
    return std::int64_t(
        floorDiv(unitsAt(amount, scale) - unitsAt(from, scale), unitsAt(step, scale)));
}

text::Amount BandChoice::lowEdge(std::int64_t index) const
{
    return {std::int64_t(Wide(from.units) + Wide(index) * step.units), from.scale};
}

text::Amount BandChoice::highEdge(std::int64_t index) const
{
    // The last band is cut off at to: for 0 to 25 by 10, band 2 would end at 30 and ends at 25.
    const Wide high = Wide(from.units) + Wide(index + 1) * step.units;
    return high >= Wide(to.units) ? to : text::Amount{std::int64_t(high), from.scale};
}

std::variant<BandChoice, QString> readBandChoice(QStringView from, QStringView to, QStringView step)
{
    text::Amount amounts[3];
    const QStringView texts[3] = {from.trimmed(), to.trimmed(), step.trimmed()};
    const char *names[3] = {"from", "to", "step"};
    for (int k = 0; k < 3; ++k) {
        if (text::readAmount(texts[k], &amounts[k]) != text::AmountRead::Number)
            return bandProblem(QStringLiteral("\"%1\" is not an amount for \"%2\"")
                                   .arg(texts[k].toString(), QLatin1String(names[k])));
    }
    // The finest of the three scales, so that no decimal is lost: 0, 1 and 0.25 become 0, 100 and
    // 25 units at scale 2.
    const int scale = std::max({amounts[0].scale, amounts[1].scale, amounts[2].scale});
    Wide units[3];
    for (int k = 0; k < 3; ++k) {
        units[k] = unitsAt(amounts[k], scale);
        if (!fits(units[k]))
            return bandProblem(QStringLiteral("the amounts are too large"));
    }
    if (units[2] <= 0)
        return bandProblem(QStringLiteral("the step must be above zero"));
    if (units[1] <= units[0])
        return bandProblem(QStringLiteral("\"to\" must be above \"from\""));
    BandChoice choice{{std::int64_t(units[0]), scale},
                      {std::int64_t(units[1]), scale},
                      {std::int64_t(units[2]), scale}};
    // The same rounding up as count(), but still in 128 bits, so a huge range over a tiny step is
    // refused before its count could be cut to 64.
    if ((units[1] - units[0] + units[2] - 1) / units[2] > kMostBands)
        return bandProblem(QStringLiteral("they would be more than %1 bands; choose a larger step")
                               .arg(kMostBands));
    return choice;
}

std::optional<BandChoice> automaticBands(const text::Amount &smallest, const text::Amount &largest)
{
    const int scale = std::max(smallest.scale, largest.scale);
    const Wide low = unitsAt(smallest, scale);
    const Wide high = unitsAt(largest, scale);
    // Widths in units of the scale: 1, 2, 5, 10, 20, 50, ...
    Wide power = 1;
    for (int decade = 0; decade < 38 - 1; ++decade, power *= 10) {
        for (const int factor : {1, 2, 5}) {
            const Wide width = power * factor;
            // Starting at a multiple of the width can itself cost a band. For 3 to 47, width 5
            // starts at 0 and needs 47 / 5 + 1 = 10 bands, ending at 50.
            const Wide from = floorDiv(low, width) * width;
            // The 1 added keeps the largest amount below the open upper end: 0 to 50 by 5 needs 11
            // bands, so width 10 is taken, with 6 bands up to 60.
            const Wide bands = floorDiv(high - from, width) + 1;
            if (bands > 10)
                continue;
            const Wide to = from + bands * width;
            // Rounding outward can leave the 64-bit range even when both amounts are inside it.
            if (!fits(from) || !fits(to) || !fits(width))
                return std::nullopt;
            return BandChoice{{std::int64_t(from), scale},
                              {std::int64_t(to), scale},
                              {std::int64_t(width), scale}};
        }
    }
    return std::nullopt;
}

} // namespace tabulo::analysis
