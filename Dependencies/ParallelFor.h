#pragma once
// ParallelFor: how the dependency analysis's construction spreads work that
// splits into independent parts. A ParallelFor runs task(0), ...,
// task(count - 1), any number of them at once, and returns once all have
// ended; when tasks throw, it rethrows one of their exceptions after all
// have ended. The tasks write only their own part's results, so the outcome
// does not depend on how they were spread.

#include <cstddef>
#include <functional>

namespace Dependencies {

using ParallelTask = std::function<void(std::size_t)>;
using ParallelFor = std::function<void(std::size_t count, const ParallelTask& task)>;

// Runs the tasks one after the other, on the calling thread, in order.
inline void sequentially(std::size_t count, const ParallelTask& task)
{
    for (std::size_t part = 0; part < count; ++part)
        task(part);
}

} // namespace Dependencies
