#pragma once
// ThreadPool: worker threads (8 unless told otherwise) that run posted
// WorkItems in posting order.
//
// A worker takes the next item, runs it with no lock held, and goes on while
// the item returns true. An item that returns false (the stop item) is posted
// again by the worker that ran it before that worker ends, so one stop item
// ends them all. Items posted before a stop item are taken before it; an item
// posted after every worker has ended is never run and is destroyed with the
// pool. The destructor posts one more stop item and joins every worker, so a
// pool always lets its threads go, whether or not its users stopped it.
// Diagnostics go to a Logger: TraceLog for the default pool, none unless given
// for a pool of a chosen size. Only the inline members below name the
// process-wide objects, so a program that builds its own pool links none of them.

#include "Logger/Logger.h"
#include "Threads/BlockingQueue.h"

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

// A copyable callable; the result tells the worker to go on (true) or end.
using WorkItem = std::function<bool()>;

class ThreadPool {
public:
    static constexpr std::size_t defaultWorkerCount = 8;

    // 8 workers, diagnostics to TraceLog.
    ThreadPool() : ThreadPool(defaultWorkerCount, &TraceLog) {}
    // `workerCount` workers (at least one); diagnostics to `trace` unless null.
    // When a thread cannot be started, the workers already running are
    // joined and the std::system_error is passed on.
    explicit ThreadPool(std::size_t workerCount, Logger* trace = nullptr);
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;
    ~ThreadPool();

    // Queues a copy of `item`; never blocks but for the queue's lock.
    void post(const WorkItem& item);

    std::size_t workerCount() const { return threads.size(); }

private:
    void workerLoop();
    void stopAndJoin();

    BlockingQueue<WorkItem> workItems;
    std::vector<std::thread> threads;
    std::function<void()> threadProc;
    Logger* trace;
};

// The process-wide pool, built before main and joined after it.
extern ThreadPool GlobalPool;

// Posts to GlobalPool; holds no state.
class PoolHandle {
public:
    void post(WorkItem item) { GlobalPool.post(item); }
};
