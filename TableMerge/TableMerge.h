#pragma once
// TableMerge: the collecting end of pass 1.
//
// doMerge(), run on one pool worker, takes every item of the pass from the
// table queue: the table names of the per-file analyses and the end marker
// "quit" that the end of the search queues, in whatever order they arrive.
// Each item is shown in a banner on MainLog and appended to the merged text.
// The number of files found arrives through the finder's done event
// (MergeDoneEventHandler, on the searching thread). Once that number N is
// known and N + 1 items have been taken, doMerge() releases N to wait() and
// touches nothing of the TableMerge any more. A search that found nothing
// releases 0 after taking "quit".

#include "FileMgr/IFileMgr.h"
#include "Threads/BlockingQueue.h"

#include <atomic>
#include <cstddef>
#include <future>
#include <string>

class TableMerge;

class MergeDoneEventHandler : public FileManager::IDoneEventHandler {
public:
    explicit MergeDoneEventHandler(TableMerge* merge) : merge(merge) {}
    void execute(size_t numFilesProcessed) override;

private:
    TableMerge* merge;
};

class TableMerge {
public:
    // Only stores the queue's address: the queue may be built after the merge.
    explicit TableMerge(BlockingQueue<std::string>* tableQueue);
    TableMerge(const TableMerge&) = delete;
    TableMerge& operator=(const TableMerge&) = delete;

    // Registers the merge's done handler with the finder; the count is unknown again.
    void attach(FileManager::IFileMgr* fileMgr);
    // The number of files found; called once per search.
    void doDone(size_t numFilesProcessed);
    // The merge loop; returns the merged text. Run once, on one thread.
    std::string doMerge();
    // Blocks until doMerge() has released the count, and returns it. Called once.
    size_t wait();
    // Writes the two running-count lines ("tm - numFilesProcessed = F",
    // "tm - numTablesProcessed = T") to MainLog.
    void showCounts(std::atomic<size_t>& numFiles, size_t numTables);

private:
    bool allTaken() const;

    BlockingQueue<std::string>* tableIn;
    std::string mergedText;
    MergeDoneEventHandler mergeDoneHandler;
    std::atomic<size_t> numFilesProcessed{0};
    // Set after numFilesProcessed is stored, so that a count of 0 can be told
    // apart from a count not yet known.
    std::atomic<bool> countKnown{false};
    size_t numTablesProcessed = 0;
    std::promise<size_t> resultPromise;
    std::future<size_t> resultFuture;
};
