#pragma once

namespace tabulo {

// The rows every ledger and level grid starts with: two title lines, the caption that
// names the active sort and filters, and the column titles; the data rows follow.
constexpr int kCaptionRow = 2;
constexpr int kHeadingRow = 3;
constexpr int kFirstDataRow = 4;

} // namespace tabulo
