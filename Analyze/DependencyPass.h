#pragma once
// DependencyPass: the dependency analysis of the files that the type pass
// read, run on the same pool.
//
// start() posts the merge stage and then one item per file. Each item reads
// its file again (nothing of a file is kept between the passes), finds the
// file's dependencies through the shared DependencyAnalysis, and hands them
// to the merge through a queue. The merge, on one worker, builds the file
// graph from every file's result and releases it to wait() (its cycles,
// levels and cuts are the answers' to find, at the grouping asked for). Files that cannot be read now are named through the Progress, with
// the reason, and listed in the result.
//
// A failure on a worker (memory that runs out while a file is analysed or
// the graph is built) does not end the process: the pass still ends, and
// wait() throws the first such exception on the waiting thread.
//
// The pool needs at least two workers. The destructor waits until every item
// this object posted has finished; the pool, the analysis and the Progress
// must outlive the pass.

#include "Analyze/PoolTasks.h"
#include "Analyze/Progress.h"
#include "Analyze/SourcePreprocessor.h"
#include "Analyze/TrackedPosts.h"
#include "Dependencies/DependencyAnalysis.h"
#include "DependencyGraph/FileGraph.h"
#include "Threads/BlockingQueue.h"
#include "Threads/ThreadPool.h"

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace Analyze {

struct DependencyPassResult {
    DependencyGraph::FileGraph graph;
    std::vector<std::string> unreadable;          // sorted
};

class DependencyPass {
public:
    // `analysis` and `preprocessor` must outlive the pass.
    DependencyPass(ThreadPool& pool, const Dependencies::DependencyAnalysis& analysis,
                   std::vector<std::string> files, SourcePreprocessor& preprocessor, Progress& progress);
    DependencyPass(const DependencyPass&) = delete;
    DependencyPass& operator=(const DependencyPass&) = delete;
    ~DependencyPass();

    void start();
    // Blocks until the merge has released the result. Called once.
    DependencyPassResult wait();

private:
    struct FileResult {
        std::string problem; // why the file was not read, for standard error
        Dependencies::FileDependencies dependencies;
        std::exception_ptr failure; // set when the file's analysis threw
    };
    using ResultPointer = std::shared_ptr<FileResult>;

    void analyzeFile(const std::string& file);
    void merge();
    void collect(DependencyPassResult& out);

    TrackedPosts posts; // first: outlives every other field
    const Dependencies::DependencyAnalysis& analysis;
    SourcePreprocessor& preprocessor;
    const std::vector<std::string> files;
    Progress& progress;
    BlockingQueue<ResultPointer> results;
    // The number of items that start() posted, when it could not post them
    // all; stored before the null marker that tells the merge.
    std::atomic<std::size_t> itemsPosted{0};
    std::promise<DependencyPassResult> resultPromise;
};

} // namespace Analyze
