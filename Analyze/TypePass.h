#pragma once
// TypePass: the type analysis of one tree, run on a given pool.
//
// start() posts the merge stage and then the file search. The search is the
// parallel walk (TreeWalk::ParallelWalk: the finder's files, directories
// listed by up to all the analysing workers at once); each file it reports
// (once, however many patterns match it) becomes one analysis item, which
// reads the file, extracts its type definitions and hands the result to the
// merge through a queue. The merge, on another worker, adds each result to the
// type table, learns the number of files when the walk ends, and once every
// file's result is in finishes the table and releases it to wait(). Files that
// are not read (not regular files, too large, unreadable) and directories that
// cannot be listed are named through the Progress, with the reason, as they
// come and listed in the result. Each file is analysed as the
// SourcePreprocessor gives it (its live text). A file that shows it needs its
// includer's macros (it calls a function-like macro its own unit does not
// define, or names a class or namespace by a macro it defines only in dead
// branches), and that other files of the tree include, is analysed again once
// all files are in, as the unit of such a file reads it: the nearest
// includers (direct or not) first, those that need no includer themselves
// first, then by path; of at most three, the first whose unit settles what
// the file needs, else the first that enters it. The limits the preprocessor
// hit are named once each, sorted, when the pass ends. `extraFiles` (full paths,
// the units of a compilation database) are analysed besides what the patterns
// match, once.
//
// A failure on a worker (memory that runs out while a file is read, analysed
// or merged, or while the tree is walked) does not end the process: the pass
// still ends, and wait() throws the first such exception on the waiting
// thread.
//
// The pool needs at least two workers (the merge holds one for the whole
// pass). The destructor waits until every item this object posted has
// finished, so none outlives it; the pool must outlive the pass.
//
//     TypePass pass(pool, root, patterns, {}, preprocessor, progress);
//     pass.start();
//     TypePassResult result = pass.wait();

#include "AnalysisCache/FactsCache.h"
#include "Analyze/ExcludedPaths.h"
#include "Analyze/PoolTasks.h"
#include "Analyze/Progress.h"
#include "Analyze/SourcePreprocessor.h"
#include "Analyze/TrackedPosts.h"
#include "Threads/BlockingQueue.h"
#include "Threads/ThreadPool.h"
#include "TreeWalk/ParallelWalk.h"
#include "TypeTable/TypeTable.h"

#include <atomic>
#include <exception>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Analyze {

struct TypePassResult {
    std::vector<TypeTable::TypeEntry> types; // sorted by qualified name, file, line
    // The merged table, finished: its include directives serve the next pass.
    std::unique_ptr<TypeTable::TypeTable> table;
    std::vector<std::string> files;      // every file read, in the order the merge took them
    std::vector<std::string> unreadable; // files not read, sorted
    std::vector<std::string> unlisted;   // directories that could not be listed, sorted
};

class TypePass {
public:
    // `preprocessor` must outlive the pass.
    // `excluded` (may be null) leaves files out, found or extra.
    TypePass(ThreadPool& pool, const std::string& root, const std::vector<std::string>& patterns,
             std::vector<std::string> extraFiles, SourcePreprocessor& preprocessor, Progress& progress,
             const ExcludedPaths* excluded = nullptr);
    TypePass(const TypePass&) = delete;
    TypePass& operator=(const TypePass&) = delete;
    ~TypePass();

    // In a run without the dependency pass: each file's #defines that write
    // names (what only that pass reads) are dropped as soon as the file is
    // analysed, instead of being held until the end. Call before start().
    void dropDependencyInputs() { keepDefines = false; }

    // Each file's result is taken from `cache` when its entry holds, and
    // stored there when it is analysed. `cache` (may be null) must outlive
    // the pass. Call before start().
    void useCache(AnalysisCache::FactsCache* cache) { factsCache = cache; }

    void start();
    // Blocks until the merge has released the result. Called once.
    TypePassResult wait();

private:
    // One file's part of the pass, from its analysis item to the merge, or
    // a directory that the search could not list; a null pointer in the
    // queue is the search's end marker.
    struct FileResult {
        std::string file;
        bool unlistedDirectory = false;
        std::string problem; // why the file (directory) was not read, for standard error
        TypeExtraction::FileTypes types;
        std::vector<Preprocessor::PreprocessorWarning> warnings;
        std::vector<std::pair<std::string, std::uint32_t>> includedFiles; // what its live #includes found, their lines
        // It calls a macro its unit does not define, names a class or
        // namespace by one that it defines only in dead branches, or decides
        // an #if on the value of a macro nothing defined. (One more sign is
        // told once the tree is in: a scope macro left unexpanded.)
        bool needsIncluder = false;
        std::exception_ptr failure; // set when the file's analysis threw
        // With a cache: the unit's key (for the tree entry), when it has one.
        bool keyed = false;
        AnalysisCache::Digest key;
        // Its key is the tree entry's: its facts are taken only if the tree
        // entry does not serve, when it is sent back (`again`).
        bool deferred = false;
        bool again = false;
        // The headers its unit stepped aside for, each while another unit
        // walked it: the next try walks them when busy again.
        std::vector<std::string> busyHeaders;
    };
    using ResultPointer = std::shared_ptr<FileResult>;

    // The walk's calls, from the walking workers, concurrently.
    class WalkEvents : public TreeWalk::WalkListener {
    public:
        explicit WalkEvents(TypePass* pass) : pass(pass) {}
        void file(std::string path) override;
        void unlisted(const std::string& directory, const std::string& reason) override;
        void done(std::size_t files, std::exception_ptr failure) override;

    private:
        TypePass* pass;
    };

    void postFile(std::string file);
    void doDone(std::exception_ptr walkFailure);
    void analyzeTry(const ResultPointer& result);
    void analyzeFile(FileResult& result);
    // `scopeMacros`: the tree's macros that open or close scopes.
    void analyzeIncluded(FileResult& result, const std::vector<std::string>& units,
                         const std::unordered_set<std::string>& scopeMacros);
    void reanalyzeWhereIncluded(std::vector<ResultPointer>& waiting,
                                const std::unordered_map<std::string, std::vector<std::string>>& units,
                                const std::unordered_set<std::string>& scopeMacros);
    void merge();
    void collect(TypePassResult& out);
    // The tree entry's result, when every file matched it and its inputs
    // hold (its check waited for then).
    bool takeTree(std::vector<ResultPointer>& deferred, TypePassResult& out);
    void storeTree(const std::vector<AnalysisCache::TreeUnit>& units, const TypePassResult& out,
                   const std::vector<std::string>& messages);
    std::string treeIdentity() const;
    void postTreeCheck();
    void checkPartEnded(std::size_t parts);

    TrackedPosts posts; // first: outlives every other field
    // The table's finish and the second readings: the merge holds one
    // worker, the others are idle by then.
    const Dependencies::ParallelFor onPool;
    const ExcludedPaths* excluded;
    const std::size_t finishWorkers; // threads for the table's finish: the analysing workers'
    bool keepDefines = true;
    AnalysisCache::FactsCache* factsCache = nullptr;
    // A run of the type pass alone keeps its whole result in the cache (a
    // tree entry); `tree` is the last one, while every file matches it.
    bool treeMode = false;
    std::unique_ptr<AnalysisCache::TreeCandidate> tree;
    std::atomic<bool> treeBroken{false};
    // Its check, in parts on the pool while the tree is walked; `treeChecked`
    // is ready once every part posted has ended.
    std::unique_ptr<AnalysisCache::TreeCheck> treeCheck;
    bool checkPosted = false;
    std::atomic<std::size_t> checkPartsLeft{0};
    std::atomic<bool> checkFailed{false};
    std::promise<void> checkOver;
    std::future<void> treeChecked;
    const std::string root;
    const std::vector<std::string> patterns;
    SourcePreprocessor& preprocessor;
    Progress& progress;
    const std::vector<std::string> extraFiles;
    BlockingQueue<ResultPointer> results;
    // The walk reports each file once, so the pass keeps no set of the
    // tree's files: only the extra files, and those of them posted (found by
    // the walk or posted at its end), so that none is analysed twice.
    const std::unordered_set<std::string> extraSet;
    std::mutex extrasMutex;
    std::unordered_set<std::string> extrasPosted;
    WalkEvents walkEvents{this};
    TreeWalk::ParallelWalk walk;
    // Read by the merge: the files found so far, and their number once the search is over.
    std::atomic<std::size_t> filesFound{0};
    std::atomic<std::size_t> fileCount{0};
    std::exception_ptr searchFailure;  // written before the end marker, read after it
    std::promise<TypePassResult> resultPromise;
};

} // namespace Analyze
