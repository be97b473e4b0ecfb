#pragma once

#include <QRect>
#include <QSize>

#include <algorithm>
#include <cstdint>

// Where the preview puts the pages of a document: rows of pages of one size, a gap
// around each, the rows centred in the view's width when they are narrower. The
// arrangement is arithmetic on the page number, so that a document of any number of
// pages costs nothing until a page comes into view.
namespace tabulo::printing {

struct PageSpread
{
    int pages = 0;
    int perRow = 1; // pages side by side
    QSize page;     // one page as shown, in pixels
    int gap = 10;   // around every page, in pixels
    int viewWidth = 0;

    int rows() const { return perRow > 0 ? (pages + perRow - 1) / perRow : 0; }
    std::int64_t rowHeight() const { return std::int64_t(page.height()) + gap; }
    int width() const { return perRow * (page.width() + gap) + gap; }
    std::int64_t height() const { return rows() * rowHeight() + gap; }
    // The left edge of the first page of a row, centred in the view when it is wider.
    int left() const { return viewWidth > width() ? (viewWidth - width()) / 2 : 0; }

    // The top of page (from 0) in the whole spread.
    std::int64_t pageTop(int index) const
    {
        return gap + std::int64_t(index / perRow) * rowHeight();
    }
    // The page's rectangle in the view, whose top is at scroll y and left at scroll x.
    QRect pageRect(int index, std::int64_t scrollY, int scrollX) const
    {
        const int x = left() - scrollX + gap + (index % perRow) * (page.width() + gap);
        return QRect(x, int(pageTop(index) - scrollY), page.width(), page.height());
    }
    // The first and one past the last page that a band of the spread of this height at
    // scroll y shows.
    int firstPageIn(std::int64_t scrollY) const
    {
        // The first row whose bottom lies below the band's top.
        const std::int64_t above = scrollY - gap - page.height();
        const std::int64_t row = above < 0 ? 0 : above / rowHeight() + 1;
        return int(std::min<std::int64_t>(pages, row * perRow));
    }
    int endPageIn(std::int64_t scrollY, int height) const
    {
        // One past the last row whose top lies above the band's bottom.
        const std::int64_t reach = scrollY + height - gap;
        const std::int64_t rows = reach <= 0 ? 0 : (reach + rowHeight() - 1) / rowHeight();
        return int(std::min<std::int64_t>(pages, rows * perRow));
    }
    // The page that a view at scroll y is on: the first of the row that holds the view's
    // top line, the lower half of the gap above a row counted with it.
    int pageAt(std::int64_t scrollY) const
    {
        if (pages <= 0)
            return 0;
        const std::int64_t row = std::max<std::int64_t>(0, (scrollY + gap / 2) / rowHeight());
        return int(std::min<std::int64_t>(pages - 1, row * perRow));
    }
};

} // namespace tabulo::printing
