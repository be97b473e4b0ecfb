/*
 * Shows a document's pages as scrollable pictures, painted at the printer's resolution and scaled
 * to the screen. A zoom change goes through setZoom, which limits the value, has arrange work out
 * the page size, pages per row and scroll ranges in m_spread, and returns to the page that was in
 * view. paintEvent then turns the scroll position into a range of pages and has pageImage paint
 * those not yet held in m_images. Page count is read only in updatePreview, so that must be called
 * after the document or the printer changes.
 */
#include "printing/pageview.h"

#include "printing/printdocument.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tabulo::printing {

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.05;
constexpr double kMaxZoom = 8.0;
constexpr double kThumbnailZoom = 0.2;
constexpr int kGap = 10;
constexpr double kMetresPerInch = 0.0254;
constexpr int kLayoutWaitMs = 50;

} // namespace

// Only references are kept, so the document and the printer must outlive the view.
PageView::PageView(const PrintDocument &document, QPrinter &printer, QWidget *parent)
    : QAbstractScrollArea(parent), m_document(document), m_printer(printer)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Dark);
    updatePreview();
}

PageView::~PageView() = default;

void PageView::updatePreview()
{
    m_spread.pages = m_document.pageCount(&m_printer);
    // setZoom drops the pictures only when the zoom differs; pictures of the old paper would
    // otherwise survive at an unchanged zoom.
    m_images.clear();
    setZoom(m_zoomMode == CustomZoom ? m_zoom : fittingZoom(m_zoomMode), m_zoomMode);
}

QSizeF PageView::paperPixels() const
{
    // Printer pixels over dpi give inches, then screen pixels: 4800 at 600 dpi is 8 inches, or 768
    // pixels at 96 dpi.
    const double dpiX = std::max(1, m_printer.logicalDpiX());
    const double dpiY = std::max(1, m_printer.logicalDpiY());
    return QSizeF(m_printer.width() / dpiX * logicalDpiX(),
                  m_printer.height() / dpiY * logicalDpiY());
}

double PageView::fittingZoom(ZoomMode mode) const
{
    const QSizeF paper = paperPixels();
    const int perRow = m_viewMode == FacingPagesView ? 2 : 1;
    // Neighbouring pages share a gap, hence perRow + 1 of them. For 768 pixel pages in an 800
    // pixel view, one page gets 780 pixels (zoom about 1.02), two get 770 (about 0.50).
    const double width = std::max(1, viewport()->width() - (perRow + 1) * kGap);
    const double byWidth = width / (perRow * std::max(1.0, paper.width()));
    if (mode != FitInView)
        return byWidth;
    const double height = std::max(1, viewport()->height() - 2 * kGap);
    return std::min(byWidth, height / std::max(1.0, paper.height()));
}

void PageView::setZoom(double zoom, ZoomMode mode)
{
    // Must be read before arrange, which changes the row height and the scroll range and so the
    // page a scroll value stands for.
    const int current = currentPage();
    m_zoomMode = mode;
    const QSizeF paper = paperPixels();
    // The whole spread must stay within the range of the scroll bar.
    const double rows = std::max(1, m_spread.pages);
    // Assumes one page per row, the tallest case. A million pages 1056 pixels high allow (2147 -
    // 10) / 1056, a zoom of about 2.02.
    const double highest = (double(INT_MAX) / rows - kGap) / std::max(1.0, paper.height());
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires.
    zoom = std::clamp(zoom, kMinZoom, std::max(kMinZoom, std::min(kMaxZoom, highest)));
    if (zoom != m_zoom)
        m_images.clear();
    m_zoom = zoom;
    arrange();
    setCurrentPage(current);
    viewport()->update();
}

void PageView::arrange()
{
    const QSizeF paper = paperPixels();
    m_spread.gap = kGap;
    m_spread.page = QSize(std::max(1, int(std::lround(paper.width() * m_zoom))),
                          std::max(1, int(std::lround(paper.height() * m_zoom))));
    m_spread.viewWidth = viewport()->width();
    // With 154 pixel thumbnails in an 800 pixel view, 790 / 164 gives 4 a row.
    if (m_viewMode == AllPagesView)
        m_spread.perRow =
            std::max(1, (viewport()->width() - kGap) / (m_spread.page.width() + kGap));
    else
        m_spread.perRow = m_viewMode == FacingPagesView ? 2 : 1;
    const std::int64_t height = m_spread.height();
    verticalScrollBar()->setRange(
        0, int(std::clamp<std::int64_t>(height - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, m_spread.page.height() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, m_spread.width() - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, m_spread.page.width() / 20));
}

int PageView::currentPage() const
{
    if (m_spread.pages <= 0)
        return 0;
    return m_spread.pageAt(verticalScrollBar()->value()) + 1;
}

void PageView::setCurrentPage(int page)
{
    if (m_spread.pages <= 0)
        return;
    const int index = std::clamp(page, 1, m_spread.pages) - 1;
    const std::int64_t top = m_spread.pageTop(index) - m_spread.gap;
    verticalScrollBar()->setValue(int(std::clamp<std::int64_t>(top, 0, INT_MAX)));
    // setValue does not trigger scrollContentsBy when the value stays the same, so the repaint is
    // requested here too.
    viewport()->update();
}

void PageView::setViewMode(ViewMode mode)
{
    // Set first, because fittingZoom and arrange both read it.
    m_viewMode = mode;
    if (mode == AllPagesView)
        setZoom(kThumbnailZoom, CustomZoom);
    else
        setZoom(m_zoomMode == CustomZoom ? m_zoom : fittingZoom(m_zoomMode), m_zoomMode);
}

void PageView::fitToWidth()
{
    setZoom(fittingZoom(FitToWidth), FitToWidth);
}

void PageView::fitInView()
{
    setZoom(fittingZoom(FitInView), FitInView);
}

void PageView::zoomIn()
{
    setZoom(m_zoom * kZoomStep, CustomZoom);
}

void PageView::zoomOut()
{
    setZoom(m_zoom / kZoomStep, CustomZoom);
}

void PageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A custom zoom leaves the page size alone, so only the arrangement is redone and the pictures
    // stay usable.
    if (m_zoomMode == CustomZoom) {
        const int current = currentPage();
        arrange();
        setCurrentPage(current);
    } else {
        setZoom(fittingZoom(m_zoomMode), m_zoomMode);
    }
}

void PageView::scrollContentsBy(int, int)
{
    viewport()->update();
}

// The reference stays valid while other pages are added, as std::map does not move its entries,
// but ends when this page is erased.
const QImage &PageView::pageImage(int page)
{
    auto found = m_images.find(page);
    if (found != m_images.end())
        return found->second;
    // The page is painted at the printer's resolution, scaled down to its size on screen:
    // the fonts, the row heights and the page breaks are those of the paper.
    QImage image(m_spread.page, QImage::Format_RGB32);
    // Gives fonts sized in points their printer pixel size; the painter's scale then shrinks
    // everything together.
    image.setDotsPerMeterX(int(std::lround(m_printer.logicalDpiX() / kMetresPerInch)));
    image.setDotsPerMeterY(int(std::lround(m_printer.logicalDpiY() / kMetresPerInch)));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.scale(double(image.width()) / std::max(1, m_printer.width()),
                      double(image.height()) / std::max(1, m_printer.height()));
        m_document.paintPage(painter, page, &m_printer);
    }
    ++m_pagesPainted;
    const QImage &kept = m_images.emplace(page, std::move(image)).first->second;
    // Emitted during painting: a directly connected slot must not change the zoom, which would
    // clear m_images and the picture being returned.
    Q_EMIT pagePainted(page);
    return kept;
}

void PageView::paintEvent(QPaintEvent *event)
{
    // Each paint during layout starts another wait, so the check repeats until layout ends.
    if (m_document.layingOut()) {
        // A print to other paper lays the document out again: the pages come once it
        // has done.
        QTimer::singleShot(kLayoutWaitMs, viewport(), qOverload<>(&QWidget::update));
        return;
    }
    QPainter painter(viewport());
    const std::int64_t y = verticalScrollBar()->value();
    const int x = horizontalScrollBar()->value();
    const int height = viewport()->height();
    // With 1056 pixel pages, scroll 1100 and a 600 pixel view give first 1 and end 2: only the
    // second page.
    const int first = m_spread.firstPageIn(y);
    const int end = m_spread.endPageIn(y, height);
    // Only the pages in view keep their pictures.
    for (auto it = m_images.begin(); it != m_images.end();)
        it = (it->first < first || it->first >= end) ? m_images.erase(it) : std::next(it);
    for (int page = first; page < end; ++page) {
        const QRect rect = m_spread.pageRect(page, y, x);
        if (!rect.intersects(event->rect()))
            continue;
        // The picture covers all but a 2 pixel shadow at the right and bottom.
        painter.fillRect(rect.translated(2, 2), Qt::black);
        painter.drawImage(rect.topLeft(), pageImage(page));
    }
}

} // namespace tabulo::printing
