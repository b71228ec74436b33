#include "Threads/ThreadPool.h"

#include "Logger/Display.h"
#include "Logger/Logger.h"

namespace {
constexpr int workerCount = 8;

bool stopItem()
{
    return false;
}
} // namespace

ThreadPool::ThreadPool()
{
    threadProc = [this] { workerLoop(); };
    for (int i = 0; i < workerCount; ++i) {
        std::thread t(threadProc);
        TraceLog.write("\n--starting threadpool thread " + toString(t.get_id()));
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
    TraceLog.write("\n--threadpool queue size = " + toString(workItems.size()));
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
    TraceLog.write("\n  thread " + toString(std::this_thread::get_id()) + " terminating");
}

void PoolHandle::post(WorkItem item)
{
    GlobalPool.post(item);
}
