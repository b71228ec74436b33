#pragma once
// BlockingQueue<T>: a first-in, first-out queue shared between threads.
//
// enqueue() appends a copy of the value and wakes one waiting taker; dequeue()
// blocks, without limit and without polling, until an element is there and
// returns it by value. Every element is returned by exactly one dequeue(), in
// the order in which the enqueue() calls appended them. The queue cannot be
// closed: consumers are ended by sentinel elements that their users define.
// It must not be destroyed while a thread waits in dequeue().

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

template <typename T>
class BlockingQueue {
public:
    BlockingQueue() = default;
    BlockingQueue(const BlockingQueue&) = delete;
    BlockingQueue& operator=(const BlockingQueue&) = delete;

    void enqueue(const T& value)
    {
        {
            std::lock_guard<std::mutex> l(queueMutex);
            items.push_back(value);
        }
        // Notified after unlocking, so the woken taker does not block at once
        // on the mutex that this thread would still hold.
        notEmpty.notify_one();
    }

    T dequeue()
    {
        std::unique_lock<std::mutex> l(queueMutex);
        notEmpty.wait(l, [this] { return !items.empty(); });
        // Copy out before popping: a copy that throws leaves the element in place.
        T temp = items.front();
        items.pop_front();
        l.unlock();
        return temp;
    }

    // A snapshot; other threads may change the count at once.
    std::size_t size() const
    {
        std::lock_guard<std::mutex> l(queueMutex);
        return items.size();
    }

private:
    std::deque<T> items;
    mutable std::mutex queueMutex;
    std::condition_variable notEmpty;
};
