// The progress window's bar as the checkpoints of the work fill it.
#include "testsupport.h"
#include "text/checkpoint.h"

#include <QTest>

using namespace tabulo;

class TestCheckpoint final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A bar over a share of the work opens at 0, whatever came before it, fills with the
    // work that its checkpoints report inside that share, and stays full after it.
    void bar_fillsOverItsShareOfTheWork()
    {
        test::RecordingBars bars;
        {
            const text::WorkPart before(0.0, 0.4);
            text::checkpoint(0.7);
        }
        std::optional<text::ProgressBar> bar(std::in_place, 200, 0.4, 0.8);
        QCOMPARE(bars.opened, 1);
        QCOMPARE(bars.maximum, 200);
        QCOMPARE(bars.current, 0);
        {
            const text::WorkPart reading(0.4, 0.8);
            text::checkpoint(0.25);
            QCOMPARE(text::shownBar()->value, 50);
            text::checkpoint(0.1); // the work never goes back
            QCOMPARE(text::shownBar()->value, 50);
        }
        QCOMPARE(text::shownBar()->value, 200);
        {
            const text::WorkPart formatting(0.8, 0.95);
            text::checkpoint(0.5);
        }
        QCOMPARE(text::shownBar()->value, 200);
        bar.reset();
        QCOMPARE(bars.closed, 1);
        QVERIFY(!bars.isOpen);
        QVERIFY(!text::shownBar());
    }

    // Steps said outright: the bar is told of each change, never goes back and never
    // passes its maximum; inside a part of the work its share is that part's.
    void bar_takesStepsSaidOutright()
    {
        test::RecordingBars bars;
        const text::WorkPart printing(0.03, 1.0);
        text::ProgressBar bar(121);
        bar.setValue(60);
        bar.setValue(120);
        QCOMPARE(bars.current, 120);
        QCOMPARE(bars.updates, 2);
        QCOMPARE(bar.value(), 120);
        bar.setValue(50);
        QCOMPARE(bar.value(), 120);
        QCOMPARE(bars.updates, 2);
        bar.setValue(500);
        QCOMPARE(bars.current, 121);
        bar.close();
        bar.setValue(10);
        QCOMPARE(bars.closed, 1);
        QCOMPARE(bars.current, 121);
    }

    // A bar opened inside another stands for it until it closes; nobody following the
    // work, a bar keeps the steps said to it and tells no one.
    void bar_nestedAndUnfollowed()
    {
        {
            test::RecordingBars bars;
            text::ProgressBar outer(10);
            {
                text::ProgressBar inner(4);
                QCOMPARE(text::shownBar()->maximum, 4);
            }
            QCOMPARE(text::shownBar()->maximum, 10);
            QCOMPARE(bars.opened, 3); // the outer bar, the inner, the outer again
            QCOMPARE(bars.maximum, 10);
        }
        QVERIFY(!text::takesTurns());
        text::ProgressBar bar(10);
        bar.setValue(3);
        QCOMPARE(bar.value(), 3);
        bar.setValue(2);
        QCOMPARE(bar.value(), 3);
    }
};

QTEST_GUILESS_MAIN(TestCheckpoint)
#include "tst_checkpoint.moc"
