#pragma once
// PendingItems: counts the work items that an object has posted and that have
// not finished yet, so that the object's destruction can wait for them.
//
// posted() before each post; finished() as the very last thing an item does
// with its owner; waitForAll() blocks, without polling, until every posted
// item has finished. finished() notifies while it holds the lock, so once
// waitForAll() has returned no item touches the counter again.

#include <condition_variable>
#include <cstddef>
#include <mutex>

class PendingItems {
public:
    void posted()
    {
        std::lock_guard<std::mutex> l(m);
        ++count;
    }
    void finished()
    {
        std::lock_guard<std::mutex> l(m);
        if (--count == 0)
            allDone.notify_all();
    }
    void waitForAll()
    {
        std::unique_lock<std::mutex> l(m);
        allDone.wait(l, [this] { return count == 0; });
    }

private:
    std::mutex m;
    std::condition_variable allDone;
    size_t count = 0;
};
