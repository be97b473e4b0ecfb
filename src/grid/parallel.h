#pragma once

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace tabulo {

// Runs f(begin, end) over [0, n) in up to eight parts side by side; a range of fewer
// than minimum items runs in the calling thread. f must be safe to run concurrently on
// disjoint ranges.
template <typename F> void inParallel(std::size_t n, F f, std::size_t minimum = 200'000)
{
    const unsigned hardware = std::thread::hardware_concurrency();
    const std::size_t parts =
        n >= minimum ? std::size_t(std::clamp(hardware, 1u, 8u)) : std::size_t(1);
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < parts; ++k)
        threads.emplace_back([&, k] { f(n * k / parts, n * (k + 1) / parts); });
    f(0, n / parts);
    for (std::thread &t : threads)
        t.join();
}

} // namespace tabulo
