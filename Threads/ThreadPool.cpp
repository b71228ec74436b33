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
    for (std::size_t i = 0; i < std::max<std::size_t>(workerCount, 1); ++i) {
        std::thread t(threadProc);
        if (trace != nullptr)
            trace->write("\n--starting threadpool thread " + toString(t.get_id()));
        threads.push_back(std::move(t));
    }
}

ThreadPool::~ThreadPool()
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
