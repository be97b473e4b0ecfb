#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

// The one way the program runs work side by side: a fixed number of worker threads,
// started for the work and joined before it returns.
namespace tabulo {

// How many threads the work of one operation is spread over: the machine's cores, up
// to eight (beyond that the memory, not the cores, sets the pace).
inline std::size_t workerCount()
{
    static const std::size_t count = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return count;
}

// Runs f(k) for each k of [0, count), side by side, f(0) in the calling thread.
template <typename F> void inThreads(std::size_t count, F f)
{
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

} // namespace tabulo
