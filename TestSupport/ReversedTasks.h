#pragma once
// runReversedOnThreads: runs task(0) .. task(count - 1) each on a thread of
// its own, started last index first, and joins them all. For tests of work
// split into parts: the result must not depend on which part runs first or
// on the parts running at once.

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace TestSupport {

inline void runReversedOnThreads(std::size_t count, const std::function<void(std::size_t)>& task)
{
    std::vector<std::thread> threads;
    for (std::size_t i = count; i-- > 0;)
        threads.emplace_back([&task, i] { task(i); });
    for (std::thread& t : threads)
        t.join();
}

} // namespace TestSupport
