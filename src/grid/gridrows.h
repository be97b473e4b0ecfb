#pragma once

#include <QString>

namespace tabulo {

// The rows every ledger and level grid starts with: two title lines, the caption that
// names the active sort and filters, and the column titles; the data rows follow.
constexpr int kCaptionRow = 2;
constexpr int kHeadingRow = 3;
constexpr int kFirstDataRow = 4;

// The labels the caption row's two captions start from, the sort's and the filters';
// both keep their trailing space.
inline const QString kFilterCaptionLabel = QStringLiteral("Filtered on: ");
inline const QString kSortCaptionLabel = QStringLiteral("Sorted on: ");

} // namespace tabulo
