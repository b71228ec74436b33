/*
 * Runs a number of tasks on a pool and the calling thread together, and returns once they have all
 * ended. Task 0 stays with the caller, the others are posted, and a countdown under one mutex
 * tells the caller when to go on. That state lives on the caller's stack and the tasks refer to
 * it, so the wait must come before the return.
 */
#include "Analyze/PoolTasks.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace Analyze {

Dependencies::ParallelFor parallelOn(ThreadPool& pool)
{
    return [&pool](std::size_t count, const Dependencies::ParallelTask& task) {
        std::mutex mutex;
        std::condition_variable over;
        std::size_t left = count;
        std::exception_ptr failure;
        // Each task's end is its last touch of the state above.
        const auto run = [&](std::size_t part) {
            std::exception_ptr e;
            try {
                task(part);
            } catch (...) {
                e = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(mutex);
            // The first exception is kept and later ones are dropped; a failed task still counts
            // down, or the wait would not end.
            if (e && !failure)
                failure = e;
            if (--left == 0)
                over.notify_all();
        };
        std::size_t posted = 1;
        try {
            for (; posted < count; ++posted)
                pool.post([&run, posted] {
                    run(posted);
                    return true;
                });
        } catch (...) {
            // What could not be posted runs here.
        }
        for (std::size_t part = posted; part < count; ++part)
            run(part);
        if (count > 0)
            run(0);
        std::unique_lock<std::mutex> lock(mutex);
        over.wait(lock, [&] { return left == 0; });
        if (failure)
            std::rethrow_exception(failure);
    };
}

} // namespace Analyze
