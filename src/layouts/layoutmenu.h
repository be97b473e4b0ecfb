#pragma once

#include <QString>

#include <array>

// The layout menu as data: the shell mirrors it onto the QActions of the "User Defined
// Layouts" submenu (the separator `sepudl` and the slots `cd1(0)` to `cd1(19)`), and the
// manage dialog lists its shown slots. readLayouts fills it; nothing else writes it.
namespace tabulo::layouts {

// A report type keeps at most this many layouts, one per menu slot.
constexpr int kLayoutSlotCount = 20;

struct LayoutSlot
{
    bool visible = false;
    QString caption;    // the layout's name
    int index = 0;      // the layout's index within its report type
    QString definition; // the layout definition line
    bool operator==(const LayoutSlot &) const = default;
};

struct LayoutMenu
{
    bool separatorVisible = false;
    std::array<LayoutSlot, kLayoutSlotCount> cd1;
    // The report type whose layouts the slots show (the last readLayouts argument).
    QString reportType;

    int visibleCount() const
    {
        int count = 0;
        for (const LayoutSlot &slot : cd1)
            count += slot.visible ? 1 : 0;
        return count;
    }
};

} // namespace tabulo::layouts
