#pragma once

#include "text/checkpoint.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The one way the program runs work side by side: a fixed number of worker threads,
// started for the work and joined before it returns, over parts of a range (inParts,
// inParallel), as so many threads (inThreads), as items whose results are taken in
// order (inOrder), as one step the calling thread waits for (aside), or as a step that
// runs beside the calling thread's own work until it waits for it (Beside). While the
// calling thread's long work takes turns (checkpoint.h), it hands every part to a
// worker and takes its turns as it waits, so that a long step side by side does not
// hold up the event loop.
namespace tabulo::text {

// The kinds of work that run side by side, each with its own number of threads.
enum class Work {
    // A pass over data in memory (a load, a sort, a filter, a search): beyond eight
    // threads the memory, not the cores, sets the pace.
    MemoryPass,
    // Compression, which the processor alone paces: up to sixteen threads.
    Compression,
};

// How many threads one operation of the given kind is spread over: the machine's cores,
// up to the kind's most.
inline std::size_t workerCount(Work work = Work::MemoryPass)
{
    static const std::size_t cores = std::max(std::thread::hardware_concurrency(), 1u);
    return std::min<std::size_t>(cores, work == Work::Compression ? 16 : 8);
}

namespace detail {

// Runs f(k) for each k of [0, count), each in a thread of its own, while the calling
// thread waits, taking the turns of its long work as they fall due; progress, when
// given, is how far the threads have come.
template <typename F>
void inThreadsTakingTurns(std::size_t count, F &f, const StepProgress *progress = nullptr)
{
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = count;
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        threads.emplace_back([&, k] {
            f(k);
            const std::lock_guard lock(mutex);
            if (--running == 0)
                finished.notify_one();
        });
    }
    {
        std::unique_lock lock(mutex);
        while (
            !finished.wait_for(lock, std::chrono::milliseconds(2), [&] { return running == 0; })) {
            lock.unlock();
            if (progress && progress->get() >= 0)
                checkpoint(progress->get());
            else
                checkpoint();
            lock.lock();
        }
    }
    for (std::thread &t : threads)
        t.join();
}

} // namespace detail

// Runs f(k) for each k of [0, count), side by side, f(0) in the calling thread (in a
// worker of its own while the calling thread takes turns).
template <typename F> void inThreads(std::size_t count, F f)
{
    if (count > 1 && takesTurns()) {
        detail::inThreadsTakingTurns(count, f);
        return;
    }
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < count; ++k)
        threads.emplace_back([&, k] { f(k); });
    if (count > 0)
        f(std::size_t(0));
    for (std::thread &t : threads)
        t.join();
}

// How many parts inParallel splits a range of n items into: workerCount(), one for a
// range of fewer than minimum items.
inline std::size_t partsFor(std::size_t n, std::size_t minimum = 200'000)
{
    return n >= minimum ? workerCount() : std::size_t(1);
}

// Runs f(part, begin, end) for each of the given number of parts of [0, n), side by
// side, the first part in the calling thread. Part k always covers the same range for
// the same n and parts.
template <typename F> void inParts(std::size_t parts, std::size_t n, F f)
{
    inThreads(parts, [&](std::size_t k) { f(k, n * k / parts, n * (k + 1) / parts); });
}

// Runs f(begin, end) over [0, n) in up to workerCount() parts side by side; a range of
// fewer than minimum items runs in the calling thread. f must be safe to run
// concurrently on disjoint ranges.
template <typename F> void inParallel(std::size_t n, F f, std::size_t minimum = 200'000)
{
    inParts(partsFor(n, minimum), n,
            [&](std::size_t, std::size_t begin, std::size_t end) { f(begin, end); });
}

namespace detail {

// The results of inOrder between the threads that make them and the one that takes
// them: a ring of `window` places, item i in place i % window.
template <typename T> class OrderedResults final
{
public:
    OrderedResults(std::size_t n, std::size_t window)
        : m_n(n), m_places(std::max<std::size_t>(window, 1))
    {
    }

    // The next item to make, once it is no more than the window ahead of the one taken
    // next; none when every item is given out or the work stops.
    std::optional<std::size_t> next()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(
            lock, [&] { return m_stop || m_next >= m_n || m_next < m_taken + m_places.size(); });
        if (m_stop || m_next >= m_n)
            return std::nullopt;
        return m_next++;
    }
    void put(std::size_t i, T &&result)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_places[i % m_places.size()].emplace(std::move(result));
        }
        m_changed.notify_all();
    }
    // The result of item i, once it is made; none when the work stops.
    std::optional<T> take(std::size_t i)
    {
        std::optional<T> result;
        {
            std::unique_lock lock(m_mutex);
            std::optional<T> &place = m_places[i % m_places.size()];
            m_changed.wait(lock, [&] { return m_stop || place.has_value(); });
            if (m_stop)
                return std::nullopt;
            result = std::exchange(place, std::nullopt);
            m_taken = i + 1;
        }
        m_changed.notify_all();
        return result;
    }
    // Stops the work for the exception that the caller then receives (the first one).
    void fail(std::exception_ptr failure)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::move(failure);
            m_stop = true;
        }
        m_changed.notify_all();
    }
    void rethrow() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    const std::size_t m_n;
    std::vector<std::optional<T>> m_places;
    std::size_t m_next = 0;  // the next item to give out
    std::size_t m_taken = 0; // items taken so far
    bool m_stop = false;
    std::exception_ptr m_failure;
};

} // namespace detail

// Runs produce(i) for every i of [0, n) in up to `workers` threads and consume(i, result)
// for each in index order, one at a time, in the calling thread (in a thread of its own
// while the calling thread takes turns). The workers run at most `window` items ahead
// of the one consumed next, so that memory holds a bounded number of results however
// large n is. An exception in produce or consume stops the work and reaches the caller.
template <typename T, typename Produce, typename Consume>
void inOrder(std::size_t n, std::size_t workers, std::size_t window, Produce produce,
             Consume consume)
{
    if (workers <= 1 || n <= 1) {
        for (std::size_t i = 0; i < n; ++i) {
            consume(i, produce(i));
            checkpoint();
        }
        return;
    }
    detail::OrderedResults<T> results(n, window);
    inThreads(std::min(workers, n) + 1, [&](std::size_t k) {
        try {
            if (k > 0) {
                while (const std::optional<std::size_t> i = results.next())
                    results.put(*i, produce(*i));
                return;
            }
            for (std::size_t i = 0; i < n; ++i) {
                std::optional<T> result = results.take(i);
                if (!result)
                    return;
                consume(i, std::move(*result));
            }
        } catch (...) {
            results.fail(std::current_exception());
        }
    });
    results.rethrow();
}

// Runs f, a step that cannot stop at checkpoints, in another thread while the calling
// thread takes the turns of its long work; without turns, in the calling thread. f must
// not touch what the turns may touch (the windows, the grids on show). An exception
// that f throws reaches the caller. A step that says in progress how far it has come
// has that reported at the calling thread's checkpoints.
template <typename F> void aside(F f, const StepProgress *progress = nullptr)
{
    if (!takesTurns()) {
        f();
        return;
    }
    std::exception_ptr failure;
    auto step = [&](std::size_t) {
        try {
            f();
        } catch (...) {
            failure = std::current_exception();
        }
    };
    detail::inThreadsTakingTurns(1, step, progress);
    if (failure)
        std::rethrow_exception(failure);
}

// Runs f in a thread of its own beside the calling thread, which goes on with its own
// work meanwhile (a writer behind the reader that feeds it). wait() returns once f has
// returned, taking the turns of long work as it waits, and passes on an exception that
// f threw; the destructor waits too.
class Beside final
{
public:
    template <typename F>
    explicit Beside(F f)
        : m_thread([this, f = std::move(f)]() mutable {
              try {
                  f();
              } catch (...) {
                  m_failure = std::current_exception();
              }
              {
                  const std::lock_guard lock(m_mutex);
                  m_done = true;
              }
              m_finished.notify_all();
          })
    {
    }
    ~Beside()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    Beside(const Beside &) = delete;
    Beside &operator=(const Beside &) = delete;

    void wait()
    {
        if (!m_thread.joinable())
            return;
        {
            std::unique_lock lock(m_mutex);
            if (!takesTurns())
                m_finished.wait(lock, [this] { return m_done; });
            while (!m_finished.wait_for(lock, std::chrono::milliseconds(2),
                                        [this] { return m_done; })) {
                lock.unlock();
                checkpoint();
                lock.lock();
            }
        }
        m_thread.join();
        if (m_failure)
            std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::exception_ptr m_failure;
    std::thread m_thread; // last: it starts once the rest is there
};

} // namespace tabulo::text
