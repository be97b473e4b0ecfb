#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tabulo::automation {

// How many threads a long write of the workbook uses beside the calling one.
inline unsigned writerThreads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
}

// Runs produce(i) for every i in [0, n) on worker threads and consume(i, result) on the
// calling thread in index order. The workers run at most `window` items ahead of the
// consumer, so that memory holds a bounded number of results however large n is. An
// exception in produce or consume stops the work and reaches the caller.
template <typename T, typename Produce, typename Consume>
void orderedParallel(std::size_t n, unsigned threads, std::size_t window, Produce produce,
                     Consume consume)
{
    if (threads <= 1 || n <= 1) {
        for (std::size_t i = 0; i < n; ++i)
            consume(i, produce(i));
        return;
    }
    window = std::max<std::size_t>(window, 1);
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::optional<T>> results(window);
    std::size_t next = 0;     // the next item a worker takes
    std::size_t consumed = 0; // items handed to consume so far
    std::exception_ptr failure;
    bool stop = false;

    auto work = [&] {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || next >= n || next < consumed + window; });
                if (stop || next >= n)
                    return;
                i = next++;
            }
            std::optional<T> result;
            try {
                result.emplace(produce(i));
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!failure)
                    failure = std::current_exception();
                stop = true;
                changed.notify_all();
                return;
            }
            std::lock_guard lock(mutex);
            results[i % window] = std::move(result);
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const std::size_t count = std::min<std::size_t>(threads, n);
    workers.reserve(count);
    for (std::size_t t = 0; t < count; ++t)
        workers.emplace_back(work);

    auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
        for (std::thread &worker : workers)
            worker.join();
    };
    try {
        for (std::size_t i = 0; i < n; ++i) {
            T result;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return failure || results[i % window].has_value(); });
                if (failure)
                    break;
                result = std::move(*results[i % window]);
                results[i % window].reset();
                consumed = i + 1;
            }
            changed.notify_all();
            consume(i, std::move(result));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace tabulo::automation
