#pragma once
// TrackedPosts: posts work items to a pool and counts those not finished, so
// that their owner's destruction can wait for them (waitForAll(), first thing
// in the owner's destructor). Each item's count ends as its very last touch
// of the owner. Declare it as the owner's first member, so it goes last.

#include "Threads/ThreadPool.h"
#include "TypeAnalysis/PendingItems.h"

namespace Analyze {

class TrackedPosts {
public:
    explicit TrackedPosts(ThreadPool& pool) : pool(pool) {}

    void post(const WorkItem& item)
    {
        pending.posted();
        pool.post([this, item] {
            const bool goOn = item();
            pending.finished();
            return goOn;
        });
    }
    void waitForAll() { pending.waitForAll(); }

private:
    PendingItems pending;
    ThreadPool& pool;
};

} // namespace Analyze
