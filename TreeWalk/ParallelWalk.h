#pragma once
// ParallelWalk: the tree below one root, listed by several workers at once.
//
// It finds what the mock program's finder (FileMgr) finds, over the same
// platform layer: every file of every directory that a pattern matches (the
// default pattern "*.*" when none is given), each reported once however
// many patterns match it, as its full path (the directory's full path and
// the bare name joined by the platform's separator); every subdirectory but
// "." and ".." is entered, symbolic links (on Windows, reparse points) are
// never followed, so a link loop is never walked; a directory that cannot be
// listed is reported with the system's reason, after whatever files it gave.
//
// Order: none across directories; the report's consumers sort. With one
// walker the calls come in the finder's order (pre-order, listing order).
// Within one directory its files come before its unlisted call.
//
// Threads: the walk runs as tasks handed to `post` (a pool's worker per
// task); up to `walkers` of them list directories at once, each taking the
// next directory from a shared stack until it is empty, and a walker that
// finds more directories than walkers posts more walkers. No task waits for
// another, so a pool of one free worker still walks the whole tree. The
// listener's calls come from those tasks, concurrently: it must be safe for
// that. done() comes exactly once, after every other listener call has
// returned, from the task that finished the last directory.
//
// Memory: the directories found and not yet listed (a stack, as the
// finder's), and per directory its listing; nothing per file of the tree.
//
// Failures: an exception from the platform layer or from a listener call
// (memory that runs out) stops the walk from listing further directories and
// is handed to done(); start() passes on what `post` throws, and then no
// listener call is made. The walk must outlive every task it posted: post
// through something whose owner waits for its tasks.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace TreeWalk {

class WalkListener {
public:
    // A file found: its full path.
    virtual void file(std::string path) = 0;
    // A directory (full path) whose listing failed, and why.
    virtual void unlisted(const std::string& directory, const std::string& reason) = 0;
    // The walk is over: the number of file() calls, and the first failure or null.
    virtual void done(std::size_t files, std::exception_ptr failure) = 0;

protected:
    ~WalkListener() = default;
};

class ParallelWalk {
public:
    using Task = std::function<void()>;
    using Post = std::function<void(const Task&)>;

    // `walkers` of at least one.
    ParallelWalk(std::string root, std::vector<std::string> patterns, std::size_t walkers, Post post,
                 WalkListener& listener);
    ParallelWalk(const ParallelWalk&) = delete;
    ParallelWalk& operator=(const ParallelWalk&) = delete;

    // Posts the first walker; called once.
    void start();

private:
    void walk();
    // Reports the files of `directory` and puts its subdirectories in `children`.
    void visit(const std::string& directory, std::vector<std::string>& children);
    void addWalkers(std::size_t count);

    const std::string root;
    const std::vector<std::string> patterns;
    const std::size_t maxWalkers;
    const Post post;
    WalkListener& listener;

    std::mutex mutex;                 // guards what follows
    std::vector<std::string> toVisit; // a stack: the walk goes depth first, as the finder's
    std::size_t unfinished = 0;       // directories in toVisit or being listed
    std::size_t walking = 0;          // walkers posted and not yet returned
    std::exception_ptr failure;
    std::atomic<std::size_t> filesFound{0};
};

} // namespace TreeWalk
