#pragma once
// TypeAnalyzer: drives pass 1 for one root path.
//
// start() posts the table merge and then the file search to GlobalPool. The
// search runs the finder on a worker; every file it reports becomes a per-file
// item that waits a millisecond (the mock analysis), logs the file and its
// thread to MainLog and puts the next table name ("Table" and a process-wide
// running number) into the table queue. The end of the search puts "quit"
// there. wait() returns the number of files once the merge has taken every
// item. The destructor waits for every item this object posted to finish, so
// none of them outlives it; its owner must have let the pool's workers run
// them (stop() queues the stop item behind them).
//
//     TypeAnalyzer exec(root);
//     exec.addPattern("*.h");
//     exec.start();
//     exec.wait();
//     exec.stop();

#include "FileMgr/IFileMgr.h"
#include "TableMerge/TableMerge.h"
#include "Threads/BlockingQueue.h"
#include "Threads/ThreadPool.h"
#include "TypeAnalysis/PendingItems.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

class TypeAnalyzer;

class AnalFileEventHandler : public FileManager::IFileEventHandler {
public:
    explicit AnalFileEventHandler(TypeAnalyzer* analyzer) : analyzer(analyzer) {}
    void execute(const std::string& fileName) override;

private:
    TypeAnalyzer* analyzer;
};

class AnalDirEventHandler : public FileManager::IDirEventHandler {
public:
    explicit AnalDirEventHandler(TypeAnalyzer* analyzer) : analyzer(analyzer) {}
    void execute(const std::string& dirPath) override;

private:
    TypeAnalyzer* analyzer;
};

class AnalDoneEventHandler : public FileManager::IDoneEventHandler {
public:
    explicit AnalDoneEventHandler(TypeAnalyzer* analyzer) : analyzer(analyzer) {}
    void execute(size_t numFilesProcessed) override;

private:
    TypeAnalyzer* analyzer;
};

// Tables made by every TypeAnalyzer of the process; never reset.
extern std::atomic<size_t> tableCount;

class TypeAnalyzer {
public:
    explicit TypeAnalyzer(const std::string& path);
    TypeAnalyzer(const TypeAnalyzer&) = delete;
    TypeAnalyzer& operator=(const TypeAnalyzer&) = delete;
    // Waits for every item posted by this object, then deletes the finder.
    ~TypeAnalyzer();

    void addPattern(const std::string& pattern);
    void start();
    // Blocks until the merge has released the pass result; the number of files.
    size_t wait();
    // Posts the stop item that ends all pool workers.
    void stop();

    // Called by the handlers on the searching worker.
    void doDir(const std::string& dirPath);
    void doFile(const std::string& fileName);
    void doDone(size_t numFilesProcessed);
    // The mock analysis of one file, on a pool worker.
    void analyzeFile(const std::string& fileSpec);

private:
    void post(const WorkItem& item);

    PendingItems pending; // first: outlives every other field
    BlockingQueue<std::string>* tableOut;
    TableMerge merge;
    BlockingQueue<std::string> tableQueue;
    std::string currentDir;
    PoolHandle pool;
    std::unique_ptr<FileManager::IFileMgr> fileMgr;
    AnalFileEventHandler fileHandler;
    AnalDirEventHandler dirHandler;
    AnalDoneEventHandler doneHandler;
    bool done = false;
    WorkItem mergeItem;
    WorkItem fileItem;
    WorkItem searchItem;
};
