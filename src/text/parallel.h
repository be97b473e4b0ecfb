#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace tabulo {

// How many parts inParallel splits a range of n items into: up to eight, one for a
// range of fewer than minimum items.
inline std::size_t partsFor(std::size_t n, std::size_t minimum = 200'000)
{
    const unsigned hardware = std::thread::hardware_concurrency();
    return n >= minimum ? std::size_t(std::clamp(hardware, 1u, 8u)) : std::size_t(1);
}

// Runs f(part, begin, end) for each of the given number of parts of [0, n), side by
// side, the first part in the calling thread. Part k always covers the same range for
// the same n and parts.
template <typename F> void inParts(std::size_t parts, std::size_t n, F f)
{
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < parts; ++k)
        threads.emplace_back([&, k] { f(k, n * k / parts, n * (k + 1) / parts); });
    f(std::size_t(0), std::size_t(0), n / parts);
    for (std::thread &t : threads)
        t.join();
}

// Runs f(begin, end) over [0, n) in up to eight parts side by side; a range of fewer
// than minimum items runs in the calling thread. f must be safe to run concurrently on
// disjoint ranges.
template <typename F> void inParallel(std::size_t n, F f, std::size_t minimum = 200'000)
{
    inParts(partsFor(n, minimum), n,
            [&](std::size_t, std::size_t begin, std::size_t end) { f(begin, end); });
}

} // namespace tabulo
