#include "Threads/ThreadPool.h"

#include "Logger/Display.h"
#include "Logger/Logger.h"

#include <algorithm>

namespace {
bool stopItem()
{
    return false;
}
} // namespace

ThreadPool::ThreadPool(std::size_t workerCount, Logger* trace) : trace(trace)
{
    threadProc = [this] { workerLoop(); };
    const std::size_t count = std::max<std::size_t>(workerCount, 1);
    try {
        threads.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            // Kept before anything else can throw, so that it is joined.
            threads.emplace_back(threadProc);
            if (trace != nullptr)
                trace->write("\n--starting threadpool thread " + toString(threads.back().get_id()));
        }
    } catch (...) {
        // No destructor runs for a pool that failed to construct: the workers
        // already started are released and joined here.
        stopAndJoin();
        throw;
    }
}

ThreadPool::~ThreadPool()
{
    stopAndJoin();
}

void ThreadPool::stopAndJoin()
{
    // Workers end only on a stop item. Posting one here releases them on every
    // path to exit; after a stop item of the users it is never run.
    workItems.enqueue(WorkItem(stopItem));
    for (std::thread& t : threads) {
        if (t.joinable())
            t.join();
    }
}

void ThreadPool::post(const WorkItem& item)
{
    workItems.enqueue(item);
    if (trace != nullptr)
        trace->write("\n--threadpool queue size = " + toString(workItems.size()));
}

void ThreadPool::workerLoop()
{
    for (;;) {
        WorkItem co = workItems.dequeue();
        if (!co()) {
            // Passed on directly, not through post(), so no queue-size line.
            workItems.enqueue(co);
            break;
        }
    }
    if (trace != nullptr)
        trace->write("\n  thread " + toString(std::this_thread::get_id()) + " terminating");
}
