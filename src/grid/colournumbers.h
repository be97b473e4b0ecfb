#pragma once

#include <QColor>
#include <QPalette>

namespace tabulo {

// The colour a colour number stands for (red in the low byte, green in the second,
// blue in the third); a number with the top bit set names a Windows system colour by
// its index in the low byte, which the palette's colour of the same use stands for.
QColor colourFromNumber(int number, const QPalette &palette);

} // namespace tabulo
