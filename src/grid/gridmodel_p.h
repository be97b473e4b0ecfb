#pragma once

// What the grid model's source files share and the header does not show.
namespace tabulo {

// Room around a cell's text, in pixels: the text margins and the grid line.
constexpr int kCellPaddingPx = 7;
constexpr int kRowPaddingPx = 4;

} // namespace tabulo
