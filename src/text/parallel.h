#pragma once

#include "text/checkpoint.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// The one way the program runs work side by side: a fixed number of worker threads,
// started for the work and joined before it returns. While the calling thread's long work
// takes turns (checkpoint.h), it hands every part to a worker and takes its turns as it
// waits, so that a long step side by side does not hold up the event loop.
namespace tabulo {

// How many threads the work of one operation is spread over: the machine's cores, up
// to eight (beyond that the memory, not the cores, sets the pace).
inline std::size_t workerCount()
{
    static const std::size_t count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return count;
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

} // namespace tabulo
