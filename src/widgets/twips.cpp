/*
 * Divides 1440 twips an inch by the device's dots an inch: 120 dpi gives 12 twips a pixel.
 */
#include "widgets/twips.h"

#include <QPaintDevice>

namespace tabulo {
namespace {
constexpr int kDefaultDpi = 96;
} // namespace

double twipsPerPixel(const QPaintDevice &device, Qt::Orientation orientation)
{
    const int dpi = orientation == Qt::Horizontal ? device.logicalDpiX() : device.logicalDpiY();
    return double(kTwipsPerInch) / (dpi > 0 ? dpi : kDefaultDpi);
}

} // namespace tabulo
