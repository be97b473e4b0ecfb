/*
 * Drives text::inOrder with one function that makes the results, possibly on several threads, and
 * another that takes them one at a time, and drives text::Beside with single steps. What the
 * makers share is atomic, while the lists and counters of the taker are plain and rely on its
 * calls not overlapping. Short sleeps force items to finish out of order and waits to outlast the
 * interval between turns. The turns are installed before the work starts and last until the end of
 * their scope.
 */
#include "text/checkpoint.h"
#include "text/parallel.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace tabulo;

// The ordered fan-out: results taken in order however the workers finish, a bounded
// number of them ahead, failures passed on, and the turns of long work taken while it
// waits; and a step beside the calling thread's own work.
class TestParallel final : public QObject
{
    Q_OBJECT

private slots:
    void inOrder_keepsOrderWithinItsWindow_data();
    void inOrder_keepsOrderWithinItsWindow();
    void inOrder_passesAFailureOnAndStops_data();
    void inOrder_passesAFailureOnAndStops();
    void inOrder_takesTurnsAsItWaits_data();
    void inOrder_takesTurnsAsItWaits();
    void beside_runsAlongsideTheCaller();
};

void TestParallel::inOrder_keepsOrderWithinItsWindow_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("window");
    QTest::newRow("many workers, small window") << 8 << 4;
    QTest::newRow("window of one") << 4 << 1;
    // With a single worker there is no thread to hand results over, but the order and the bound
    // must hold just the same.
    QTest::newRow("one worker: in the calling thread") << 1 << 4;
}

void TestParallel::inOrder_keepsOrderWithinItsWindow()
{
    QFETCH(int, workers);
    QFETCH(int, window);
    constexpr std::size_t n = 500;
    std::atomic<std::size_t> started{0}, consumed{0}, mostAhead{0};
    std::vector<std::size_t> seen;
    text::inOrder<std::size_t>(
        n, std::size_t(workers), std::size_t(window),
        [&](std::size_t i) {
            // Items finish out of order.
            if (i % 7 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            // Counts this item and those started but not yet consumed. With a window of 4 the
            // highest count allowed is 5.
            const std::size_t ahead = ++started - consumed;
            std::size_t most = mostAhead;
            // Keeps the maximum without a lock: a failed exchange loads the stored value into
            // most, and the loop ends once that is at least ahead or the exchange succeeds.
            while (ahead > most && !mostAhead.compare_exchange_weak(most, ahead)) {
            }
            // Differs from the index for every item but the first, so a result can't be mistaken
            // for its position.
            return i * 3;
        },
        [&](std::size_t, std::size_t value) {
            seen.push_back(value);
            ++consumed;
        });
    QCOMPARE(seen.size(), n);
    for (std::size_t i = 0; i < n; ++i)
        QCOMPARE(seen[i], i * 3);
    // The item being consumed and the window's items ahead of it.
    QVERIFY2(mostAhead <= std::size_t(window) + 1, QByteArray::number(qulonglong(mostAhead)));
}

void TestParallel::inOrder_passesAFailureOnAndStops_data()
{
    QTest::addColumn<bool>("inConsume");
    QTest::addColumn<int>("workers");
    QTest::newRow("a worker fails") << false << 8;
    QTest::newRow("the consumer fails") << true << 8;
    QTest::newRow("fails in the calling thread alone") << false << 1;
}

void TestParallel::inOrder_passesAFailureOnAndStops()
{
    QFETCH(bool, inConsume);
    QFETCH(int, workers);
    std::atomic<int> produced{0};
    int consumed = 0;
    auto run = [&] {
        text::inOrder<int>(
            100000, std::size_t(workers), 4,
            [&](std::size_t i) {
                ++produced;
                if (!inConsume && i == 123)
                    throw std::runtime_error("item 123");
                return int(i);
            },
            [&](std::size_t i, int) {
                if (inConsume && i == 123)
                    throw std::runtime_error("item 123");
                ++consumed;
            });
    };
    // The exception may be thrown on a worker thread, yet it must reach the caller of inOrder.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, run());
    // Results are taken in order, so at most items 0 to 122 are counted; when the consumer itself
    // fails, it throws at 123 before counting it.
    QVERIFY(consumed <= 123);
    // The work stopped near the failure rather than running to its end.
    QVERIFY(produced < 1000);
}

void TestParallel::inOrder_takesTurnsAsItWaits_data()
{
    QTest::addColumn<int>("workers");
    QTest::newRow("side by side") << 4;
    QTest::newRow("in the calling thread") << 1;
}

void TestParallel::inOrder_takesTurnsAsItWaits()
{
    QFETCH(int, workers);
    int turns = 0;
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    const text::CheckpointTurns installed(
        [&] {
            // Once a turn has come on another thread the flag stays set, whatever the later turns
            // do.
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            ++turns;
        },
        std::chrono::milliseconds(1));
    std::vector<std::size_t> seen;
    text::inOrder<std::size_t>(
        40, std::size_t(workers), 8,
        [](std::size_t i) {
            // Each item outlasts the interval of 1 ms, so turns fall due during the work with one
            // worker as with four.
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            return i;
        },
        [&](std::size_t, std::size_t value) { seen.push_back(value); });
    QCOMPARE(seen.size(), std::size_t(40));
    for (std::size_t i = 0; i < seen.size(); ++i)
        QCOMPARE(seen[i], i);
    QVERIFY(turns > 0);
    QVERIFY(!elsewhere);
}

void TestParallel::beside_runsAlongsideTheCaller()
{
    // The step waits for the calling thread, which goes on with its work meanwhile.
    std::atomic<bool> released{false}, ran{false};
    // The step spins until the caller releases it. If it ran inside the constructor on the calling
    // thread, the next line would never be reached.
    text::Beside step([&] {
        while (!released)
            std::this_thread::yield();
        ran = true;
    });
    released = true;
    // Must come before ran is read, since the step may still be spinning until then.
    step.wait();
    QVERIFY(ran);

    text::Beside failing([] { throw std::runtime_error("disk full"); });
    // The step's exception is kept and thrown from wait(), on the caller's thread.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, failing.wait());

    int turns = 0;
    const text::CheckpointTurns installed([&] { ++turns; }, std::chrono::milliseconds(1));
    // Sleeps for 20 ms against an interval of 1 ms, so a wait() that merely blocked would leave
    // turns at 0.
    text::Beside slow([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    slow.wait();
    QVERIFY(turns > 0);
}

QTEST_GUILESS_MAIN(TestParallel)
#include "tst_parallel.moc"
