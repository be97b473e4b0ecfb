#pragma once

#include "printing/pagespread.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <map>

class QPrinter;

namespace tabulo::printing {

class PrintDocument;

// The pages of a document as the preview shows them: one page under the other, two
// side by side, or thumbnails, at a zoom that follows the view's width, fits a whole
// page or is the user's own. Nothing is laid out or recorded ahead: a page is painted
// when it comes into view, from the document as laid out on the preview's printer, so
// that the preview of a document of any length opens at once. The pages in view are
// kept as pictures until the zoom or the view mode changes.
class PageView final : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum ViewMode { SinglePageView, FacingPagesView, AllPagesView };
    enum ZoomMode { CustomZoom, FitToWidth, FitInView };

    PageView(const PrintDocument &document, QPrinter &printer, QWidget *parent = nullptr);
    ~PageView() override;

    int pageCount() const { return m_spread.pages; }
    // The page in view, from 1.
    int currentPage() const;
    // Scrolls the page (from 1; kept within the document) to the top of the view.
    void setCurrentPage(int page);

    ViewMode viewMode() const { return m_viewMode; }
    void setViewMode(ViewMode mode);
    ZoomMode zoomMode() const { return m_zoomMode; }
    // The page's size on screen over its size on paper.
    double zoomFactor() const { return m_zoom; }
    void fitToWidth();
    void fitInView();
    void zoomIn();
    void zoomOut();
    // Reads the page count and the paper size again (after the printer changed).
    void updatePreview();

    // The pages painted so far, each counted once a zoom.
    int pagesPainted() const { return m_pagesPainted; }

Q_SIGNALS:
    // A page (from 0) has been painted for the first time at the present zoom.
    void pagePainted(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void setZoom(double zoom, ZoomMode mode);
    void arrange();
    double fittingZoom(ZoomMode mode) const;
    QSizeF paperPixels() const; // the paper at zoom 1 on this screen
    const QImage &pageImage(int page);

    const PrintDocument &m_document;
    QPrinter &m_printer;
    ViewMode m_viewMode = SinglePageView;
    ZoomMode m_zoomMode = FitToWidth;
    double m_zoom = 1.0;
    PageSpread m_spread;
    std::map<int, QImage> m_images; // the pages in view, at the present zoom
    int m_pagesPainted = 0;
};

} // namespace tabulo::printing
