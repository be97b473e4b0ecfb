#include "colournumbers.h"

namespace tabulo {
namespace {

// Windows system colour indexes and the palette colour that stands for each.
QColor systemColour(int index, const QPalette &p)
{
    switch (index) {
    case 0: // scroll bar
        return p.color(QPalette::Button);
    case 1: // desktop
        return p.color(QPalette::Dark);
    case 2: // active caption
        return p.color(QPalette::Active, QPalette::Highlight);
    case 3: // inactive caption
        return p.color(QPalette::Mid);
    case 4: // menu
        return p.color(QPalette::Window);
    case 5: // window
        return p.color(QPalette::Base);
    case 6: // window frame
        return p.color(QPalette::Shadow);
    case 7: // menu text
        return p.color(QPalette::WindowText);
    case 8: // window text
        return p.color(QPalette::Text);
    case 9: // caption text
        return p.color(QPalette::HighlightedText);
    case 10: // active border
        return p.color(QPalette::Button);
    case 11: // inactive border
        return p.color(QPalette::Mid);
    case 12: // application workspace
        return p.color(QPalette::Dark);
    case 13: // highlight
        return p.color(QPalette::Highlight);
    case 14: // highlighted text
        return p.color(QPalette::HighlightedText);
    case 15: // button face
        return p.color(QPalette::Button);
    case 16: // button shadow
        return p.color(QPalette::Dark);
    case 17: // grey text
        return p.color(QPalette::Disabled, QPalette::Text);
    case 18: // button text
        return p.color(QPalette::ButtonText);
    case 19: // inactive caption text
        return p.color(QPalette::Disabled, QPalette::WindowText);
    case 20: // button highlight
        return p.color(QPalette::Light);
    case 21: // 3D dark shadow
        return p.color(QPalette::Shadow);
    case 22: // 3D light
        return p.color(QPalette::Midlight);
    case 23: // tooltip text
        return p.color(QPalette::ToolTipText);
    case 24: // tooltip back
        return p.color(QPalette::ToolTipBase);
    case 26: // hot-tracked item
        return p.color(QPalette::Link);
    case 27: // gradient of the active caption
        return p.color(QPalette::Highlight);
    case 28: // gradient of the inactive caption
        return p.color(QPalette::Mid);
    case 29: // menu highlight
        return p.color(QPalette::Highlight);
    case 30: // menu bar
        return p.color(QPalette::Window);
    default:
        return p.color(QPalette::Mid);
    }
}

} // namespace

QColor colourFromNumber(int number, const QPalette &palette)
{
    if (number < 0)
        return systemColour(number & 0xFF, palette);
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

} // namespace tabulo
