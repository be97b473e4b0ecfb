#include "colournumbers.h"

#include <iterator>

namespace tabulo {

namespace {

struct SystemColour
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

constexpr QPalette::ColorGroup kCurrent = QPalette::Current;

// The Windows system colours by their index, each as the palette colour that stands for
// it. Index 25 has no colour of its own; it and any index past the end show as Mid.
constexpr SystemColour kSystemColours[] = {
    {kCurrent, QPalette::Button},               // 0 scroll bar
    {kCurrent, QPalette::Dark},                 // 1 desktop
    {QPalette::Active, QPalette::Highlight},    // 2 active caption
    {kCurrent, QPalette::Mid},                  // 3 inactive caption
    {kCurrent, QPalette::Window},               // 4 menu
    {kCurrent, QPalette::Base},                 // 5 window
    {kCurrent, QPalette::Shadow},               // 6 window frame
    {kCurrent, QPalette::WindowText},           // 7 menu text
    {kCurrent, QPalette::Text},                 // 8 window text
    {kCurrent, QPalette::HighlightedText},      // 9 caption text
    {kCurrent, QPalette::Button},               // 10 active border
    {kCurrent, QPalette::Mid},                  // 11 inactive border
    {kCurrent, QPalette::Dark},                 // 12 application workspace
    {kCurrent, QPalette::Highlight},            // 13 highlight
    {kCurrent, QPalette::HighlightedText},      // 14 highlighted text
    {kCurrent, QPalette::Button},               // 15 button face
    {kCurrent, QPalette::Dark},                 // 16 button shadow
    {QPalette::Disabled, QPalette::Text},       // 17 grey text
    {kCurrent, QPalette::ButtonText},           // 18 button text
    {QPalette::Disabled, QPalette::WindowText}, // 19 inactive caption text
    {kCurrent, QPalette::Light},                // 20 button highlight
    {kCurrent, QPalette::Shadow},               // 21 3D dark shadow
    {kCurrent, QPalette::Midlight},             // 22 3D light
    {kCurrent, QPalette::ToolTipText},          // 23 tooltip text
    {kCurrent, QPalette::ToolTipBase},          // 24 tooltip back
    {kCurrent, QPalette::Mid},                  // 25 (none)
    {kCurrent, QPalette::Link},                 // 26 hot-tracked item
    {kCurrent, QPalette::Highlight},            // 27 gradient of the active caption
    {kCurrent, QPalette::Mid},                  // 28 gradient of the inactive caption
    {kCurrent, QPalette::Highlight},            // 29 menu highlight
    {kCurrent, QPalette::Window},               // 30 menu bar
};

QColor systemColour(int index, const QPalette &palette)
{
    if (index < 0 || index >= int(std::size(kSystemColours)))
        return palette.color(QPalette::Mid);
    const SystemColour &colour = kSystemColours[index];
    return palette.color(colour.group, colour.role);
}

} // namespace

QColor colourFromNumber(int number, const QPalette &palette)
{
    if (number < 0)
        return systemColour(number & 0xFF, palette);
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

} // namespace tabulo
