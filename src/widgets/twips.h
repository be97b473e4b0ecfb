#pragma once

#include <Qt>

class QPaintDevice;

namespace tabulo {

// A twip is a twentieth of a point: the unit of the row heights and column widths of
// the grids, of the print definitions' lengths and of the dialogs' designs.
constexpr int kTwipsPerInch = 1440;

// The twips that one pixel of the device spans at its logical resolution across
// (Qt::Horizontal) or down (Qt::Vertical): 15 at 96 dpi. A device that reports no
// resolution counts as 96 dpi.
double twipsPerPixel(const QPaintDevice &device, Qt::Orientation orientation = Qt::Vertical);

} // namespace tabulo
