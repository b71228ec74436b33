#include "Analyze/OrderedChunks.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

namespace Analyze {

namespace {

// Counts the tasks posted and not ended, and keeps the first failure; the
// waiter returns only once the last task has let go of the lock.
class PostedTasks {
public:
    explicit PostedTasks(ThreadPool& pool) : pool(pool) {}
    PostedTasks(const PostedTasks&) = delete;
    PostedTasks& operator=(const PostedTasks&) = delete;
    ~PostedTasks() { waitForAll(); }

    // Runs `task` on a worker; `then` runs after it, with the lock held.
    void post(const std::function<void()>& task, const std::function<void()>& then)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        try {
            pool.post([this, task, then] {
                std::exception_ptr thrown;
                try {
                    task();
                } catch (...) {
                    thrown = std::current_exception();
                }
                std::lock_guard<std::mutex> lock(mutex);
                if (thrown && !failure)
                    failure = thrown;
                then();
                --running;
                changed.notify_all();
                return true;
            });
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            throw;
        }
    }
    // Waits, with the lock held, until `ready()` or a task has failed.
    template <typename Ready>
    void waitUntil(Ready ready)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return failure || ready(); });
    }
    void waitForAll()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return running == 0; });
    }
    void rethrowFailure()
    {
        waitForAll();
        if (failure)
            std::rethrow_exception(failure);
    }
    template <typename Work>
    void locked(Work work)
    {
        std::lock_guard<std::mutex> lock(mutex);
        work();
    }
    bool failed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return failure != nullptr;
    }

private:
    ThreadPool& pool;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t running = 0;
    std::exception_ptr failure;
};

std::size_t chunksOf(std::size_t count, std::size_t itemsPerChunk)
{
    return (count + itemsPerChunk - 1) / itemsPerChunk;
}

void writeText(std::ostream& out, const std::string& text)
{
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

} // namespace

void writeOrderedChunks(std::ostream& out, std::size_t count, ThreadPool* pool, const FormatRange& format,
                        std::size_t itemsPerChunk)
{
    itemsPerChunk = std::max<std::size_t>(1, itemsPerChunk);
    const std::size_t chunks = chunksOf(count, itemsPerChunk);
    if (pool == nullptr || chunks < 2) {
        std::string text;
        format(text, 0, count);
        writeText(out, text);
        out.flush();
        return;
    }
    struct Chunk {
        std::string text;
        bool ready = false;
    };
    const std::size_t ahead = std::max<std::size_t>(2, 3 * pool->workerCount());
    std::deque<Chunk> window; // the chunks from `written` on that are posted; guarded by the tasks' lock once posted
    std::size_t posted = 0;
    PostedTasks tasks(*pool);
    const auto postNext = [&] {
        const std::size_t chunk = posted;
        const std::size_t begin = chunk * itemsPerChunk;
        const std::size_t end = std::min(count, begin + itemsPerChunk);
        Chunk* slot = nullptr;
        tasks.locked([&] {
            window.emplace_back();
            slot = &window.back();
        });
        // A deque keeps its elements in place as it grows at the back and
        // shrinks at the front, so the task's slot stays where it is.
        tasks.post([slot, begin, end, &format] { format(slot->text, begin, end); }, [slot] { slot->ready = true; });
        ++posted;
    };
    while (posted < chunks && posted < ahead)
        postNext();
    for (std::size_t written = 0; written < chunks; ++written) {
        std::string text;
        bool ok = false;
        tasks.waitUntil([&] {
            if (!window.front().ready)
                return false;
            text.swap(window.front().text);
            window.pop_front();
            ok = true;
            return true;
        });
        if (!ok)
            break; // a chunk failed: nothing more is written
        if (posted < chunks && !tasks.failed())
            postNext();
        writeText(out, text);
    }
    tasks.rethrowFailure();
    out.flush();
}

void forEachChunk(std::size_t count, ThreadPool* pool, const std::function<void(std::size_t, std::size_t)>& task,
                  std::size_t itemsPerChunk)
{
    itemsPerChunk = std::max<std::size_t>(1, itemsPerChunk);
    const std::size_t chunks = chunksOf(count, itemsPerChunk);
    if (pool == nullptr || chunks < 2) {
        task(0, count);
        return;
    }
    PostedTasks tasks(*pool);
    for (std::size_t chunk = 1; chunk < chunks; ++chunk) {
        const std::size_t begin = chunk * itemsPerChunk;
        const std::size_t end = std::min(count, begin + itemsPerChunk);
        tasks.post([&task, begin, end] { task(begin, end); }, [] {});
    }
    task(0, std::min(count, itemsPerChunk));
    tasks.rethrowFailure();
}

} // namespace Analyze
