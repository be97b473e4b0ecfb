// Where the preview puts the pages: rows of pages, which pages a band of the view shows,
// and which page the view is on, for documents of one page to hundreds of thousands.
#include "printing/pagespread.h"

#include <QTest>

using namespace tabulo::printing;

class PageSpreadTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesInView_data();
    void pagesInView();
    void rowsCentredInAWiderView();
};

void PageSpreadTest::pagesInView_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("perRow");
    QTest::addColumn<qint64>("scrollY");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("current");

    // Pages 100 by 200 with a gap of 10: a row every 210 pixels, 200 pixels in view.
    QTest::newRow("top of one page") << 1 << 1 << qint64(0) << 0 << 1 << 0;
    QTest::newRow("top of a long document") << 1000 << 1 << qint64(0) << 0 << 1 << 0;
    QTest::newRow("page 2 scrolled to its top") << 1000 << 1 << qint64(210) << 1 << 2 << 1;
    QTest::newRow("half way down page 2") << 1000 << 1 << qint64(310) << 1 << 3 << 1;
    QTest::newRow("the gap above page 3") << 1000 << 1 << qint64(415) << 1 << 3 << 2;
    QTest::newRow("facing pages, second row") << 7 << 2 << qint64(210) << 2 << 4 << 2;
    QTest::newRow("facing pages, the last one alone") << 7 << 2 << qint64(630) << 6 << 7 << 6;
    QTest::newRow("thumbnails, rows of five") << 23 << 5 << qint64(420) << 10 << 15 << 10;
    QTest::newRow("the last of 188,680 pages")
        << 188'680 << 1 << qint64(188'679) * 210 << 188'679 << 188'680 << 188'679;
    QTest::newRow("no pages") << 0 << 1 << qint64(0) << 0 << 0 << 0;
}

void PageSpreadTest::pagesInView()
{
    QFETCH(int, pages);
    QFETCH(int, perRow);
    QFETCH(qint64, scrollY);
    QFETCH(int, first);
    QFETCH(int, end);
    QFETCH(int, current);
    PageSpread spread;
    spread.pages = pages;
    spread.perRow = perRow;
    spread.page = QSize(100, 200);
    spread.gap = 10;
    const int height = 200;
    QCOMPARE(spread.firstPageIn(scrollY), first);
    QCOMPARE(spread.endPageIn(scrollY, height), end);
    QCOMPARE(spread.pageAt(scrollY), current);
    // Every page from first to end reaches into the band, and the pages around do not.
    for (int p = first; p < end; ++p) {
        const QRect rect = spread.pageRect(p, scrollY, 0);
        QVERIFY(rect.bottom() >= 0 && rect.top() < height);
    }
    if (first > 0)
        QVERIFY(spread.pageRect(first - 1, scrollY, 0).bottom() < 0);
    if (end < pages)
        QVERIFY(spread.pageRect(end, scrollY, 0).top() >= height);
    // Scrolled to a page's top (less its gap), the view is on that page.
    if (pages > 0)
        QCOMPARE(spread.pageAt(spread.pageTop(current) - spread.gap), current);
}

void PageSpreadTest::rowsCentredInAWiderView()
{
    PageSpread spread;
    spread.pages = 4;
    spread.perRow = 2;
    spread.page = QSize(100, 200);
    spread.gap = 10;
    QCOMPARE(spread.width(), 230);
    QCOMPARE(spread.height(), qint64(430));
    spread.viewWidth = 430;
    QCOMPARE(spread.pageRect(0, 0, 0), QRect(110, 10, 100, 200));
    QCOMPARE(spread.pageRect(3, 0, 0), QRect(220, 220, 100, 200));
    spread.viewWidth = 100; // narrower: from the left edge, scrolled across
    QCOMPARE(spread.pageRect(1, 0, 50), QRect(70, 10, 100, 200));
}

QTEST_MAIN(PageSpreadTest)
#include "tst_pagespread.moc"
