#pragma once
// For the walk's tests: one tree walked by the finder and by the parallel
// walk, each run's findings gathered in a form that compares.

#include "FileMgr/FileMgr.h"
#include "Platform/PathSeparator.h"
#include "Threads/ThreadPool.h"
#include "TreeWalk/ParallelWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace WalkTestRuns {

struct Findings {
    std::vector<std::string> files;                           // full paths, in the order reported
    std::set<std::pair<std::string, std::string>> unlisted;   // directory, reason
    std::size_t doneCount = 0;
    std::exception_ptr failure;
};

// The finder's findings, a file that several patterns match kept once, as
// the analysis keeps it.
inline Findings byFinder(const std::string& root, const std::vector<std::string>& patterns)
{
    struct Handler : FileManager::IFileEventHandler, FileManager::IDirEventHandler {
        Findings found;
        std::string directory;
        std::set<std::string> seen;
        void execute(const std::string& name) override
        {
            const std::string path = inDirectory(directory, name);
            if (seen.insert(path).second)
                found.files.push_back(path);
        }
        void cannotList(const std::string& dir, const std::string& reason) override
        {
            found.unlisted.emplace(dir, reason);
        }
    };
    struct Dirs : FileManager::IDirEventHandler {
        explicit Dirs(Handler& h) : h(h) {}
        void execute(const std::string& dir) override { h.directory = dir; }
        void cannotList(const std::string& dir, const std::string& reason) override { h.cannotList(dir, reason); }
        Handler& h;
    };
    Handler handler;
    Dirs dirs(handler);
    FileManager::FileMgr finder(root);
    for (const std::string& p : patterns)
        finder.addPattern(p);
    finder.regForFiles(&handler);
    finder.regForDirs(&dirs);
    finder.search();
    handler.found.doneCount = handler.found.files.size();
    return std::move(handler.found);
}

// Gathers a walk's calls from any thread; done() releases wait().
class Gatherer : public TreeWalk::WalkListener {
public:
    void file(std::string path) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        found.files.push_back(std::move(path));
    }
    void unlisted(const std::string& directory, const std::string& reason) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        found.unlisted.emplace(directory, reason);
    }
    void done(std::size_t files, std::exception_ptr failure) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        found.doneCount = files;
        found.failure = failure;
        ++doneCalls;
        if (doneCalls == 1)
            over.set_value();
    }
    // Waits a bounded time, so that a lost done() fails instead of hanging.
    bool wait() { return over.get_future().wait_for(std::chrono::seconds(60)) == std::future_status::ready; }

    std::mutex mutex;
    Findings found;
    int doneCalls = 0;

private:
    std::promise<void> over;
};

// The parallel walk on a pool of `poolWorkers`, up to `walkers` at once.
// The pool goes before the walk, having run every task the walk posted.
inline Findings byWalk(const std::string& root, const std::vector<std::string>& patterns, std::size_t walkers,
                       std::size_t poolWorkers, Gatherer& gatherer)
{
    {
        std::unique_ptr<TreeWalk::ParallelWalk> walk;
        {
            ThreadPool pool(poolWorkers);
            walk = std::make_unique<TreeWalk::ParallelWalk>(
                root, patterns, walkers,
                [&pool](const TreeWalk::ParallelWalk::Task& task) {
                    pool.post([task] {
                        task();
                        return true;
                    });
                },
                gatherer);
            walk->start();
            EXPECT_TRUE(gatherer.wait()) << "the walk never ended";
        }
    }
    EXPECT_EQ(gatherer.doneCalls, 1);
    return gatherer.found;
}

inline Findings byWalk(const std::string& root, const std::vector<std::string>& patterns, std::size_t walkers,
                       std::size_t poolWorkers)
{
    Gatherer gatherer;
    return byWalk(root, patterns, walkers, poolWorkers, gatherer);
}

inline std::vector<std::string> sorted(std::vector<std::string> files)
{
    std::sort(files.begin(), files.end());
    return files;
}

// The walk's findings against the finder's: the same files once each, the
// same unlisted directories, the count of files on done; with one walker in
// the finder's order.
inline void expectSameAsFinder(const std::string& root, const std::vector<std::string>& patterns)
{
    const Findings finder = byFinder(root, patterns);
    struct Shape {
        std::size_t walkers, poolWorkers;
    };
    for (const Shape shape : {Shape{1, 1}, Shape{1, 3}, Shape{4, 2}, Shape{16, 8}}) {
        SCOPED_TRACE("walkers " + std::to_string(shape.walkers) + ", pool " + std::to_string(shape.poolWorkers));
        const Findings walk = byWalk(root, patterns, shape.walkers, shape.poolWorkers);
        EXPECT_FALSE(walk.failure);
        if (shape.walkers == 1)
            EXPECT_EQ(walk.files, finder.files);
        else
            EXPECT_EQ(sorted(walk.files), sorted(finder.files));
        EXPECT_EQ(walk.unlisted, finder.unlisted);
        EXPECT_EQ(walk.doneCount, finder.files.size());
    }
}

} // namespace WalkTestRuns
