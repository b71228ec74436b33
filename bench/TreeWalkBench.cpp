// orrisgate-treewalk: the analyser's parallel walk alone, with a listener
// that only counts, on a pool of its own.
//
//     orrisgate-treewalk WALKERS ROOT [PATTERN ...]
//
// WALKERS workers list directories at once (the pool has as many). Prints one
// line: files=F unlisted=U done=N, the numbers of files and unlisted
// directories reported and the count that the end carried.

#include "Threads/ThreadPool.h"
#include "TreeWalk/ParallelWalk.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <future>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct Counter : TreeWalk::WalkListener {
    std::atomic<std::size_t> files{0}, unlistedCount{0};
    std::size_t reported = 0;
    std::promise<void> over;
    void file(std::string) override { files.fetch_add(1, std::memory_order_relaxed); }
    void unlisted(const std::string&, const std::string&) override { unlistedCount.fetch_add(1); }
    void done(std::size_t count, std::exception_ptr) override
    {
        reported = count;
        over.set_value();
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::atoi(argv[1]) < 1) {
        std::cerr << "usage: orrisgate-treewalk WALKERS ROOT [PATTERN ...]\n";
        return 2;
    }
    const std::size_t walkers = static_cast<std::size_t>(std::atoi(argv[1]));
    Counter counter;
    // The walk outlives the pool, which runs every task the walk posted before it ends.
    ThreadPool* pool = nullptr;
    TreeWalk::ParallelWalk walk(argv[2], std::vector<std::string>(argv + 3, argv + argc), walkers,
                                [&pool](const TreeWalk::ParallelWalk::Task& task) {
                                    pool->post([task] {
                                        task();
                                        return true;
                                    });
                                },
                                counter);
    {
        ThreadPool workers(walkers);
        pool = &workers;
        walk.start();
        counter.over.get_future().wait();
    }
    std::cout << "files=" << counter.files << " unlisted=" << counter.unlistedCount << " done=" << counter.reported
              << "\n";
    return 0;
}
