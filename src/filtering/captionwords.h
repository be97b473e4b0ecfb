#pragma once

#include "filtering/comparison.h"
#include "grid/gridrows.h"

#include <QString>

namespace tabulo {
class GridModel;
}

// The words of the ledger's caption row: what a filter adds to the filter caption, the
// sort caption an entry sets, and how the two captions make the row. The labels both
// captions start from live with the grid's rows (gridrows.h), where the ledger load
// writes them too.
namespace tabulo::filtering {

struct FilterEntry;

// What a comparison adds to the filter caption after the column's heading ("=PIG FEED",
// " Between 1 and 9"); empty for a comparison that names its own words.
QString captionPiece(Op op, const QString &v1, const QString &v2);
// The sort caption an entry sets on the grid ("Sorted on: " + heading + "(ASC) "), or
// an empty text when the entry leaves the sort caption as it is.
QString entrySortCaption(const GridModel &grid, const FilterEntry &entry);
// A caption that holds only its label counts as empty in the caption row.
bool captionIsEmpty(const QString &caption);
// The caption row's text: the sort caption, six spaces, the filter caption.
QString captionRowText(const QString &sortCaption, const QString &filterCaption);

} // namespace tabulo::filtering
