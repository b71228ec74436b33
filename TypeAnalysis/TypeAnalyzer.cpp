/*
 * Runs one pass over a root path as items on the worker pool. A merge item and a search item are
 * posted first, and the finder's callbacks, made while the search item runs, turn each reported
 * file into a further item. Those items feed table names into the queue that the merge was built
 * on, and the end of the search adds "quit" to it. The post helper counts items in and out, and
 * the destructor blocks on that count.
 */
#include "TypeAnalysis/TypeAnalyzer.h"

#include "FileMgr/FileMgr.h"
#include "Logger/Display.h"
#include "Logger/Logger.h"
#include "Platform/PathSeparator.h"

#include <chrono>
#include <thread>

std::atomic<size_t> tableCount{0};

void AnalFileEventHandler::execute(const std::string& fileName)
{
    analyzer->doFile(fileName);
}

void AnalDirEventHandler::execute(const std::string& dirPath)
{
    analyzer->doDir(dirPath);
}

void AnalDoneEventHandler::execute(size_t numFilesProcessed)
{
    analyzer->doDone(numFilesProcessed);
}

TypeAnalyzer::TypeAnalyzer(const std::string& path)
    : tableOut(&tableQueue), merge(&tableQueue), fileHandler(this), dirHandler(this), doneHandler(this)
{
    FileManager::FileMgrFactory factory;
    fileMgr.reset(factory.create(path));
    fileMgr->regForFiles(&fileHandler);
    fileMgr->regForDirs(&dirHandler);
    fileMgr->regForDone(&doneHandler);
    // Registered after doneHandler, so "quit" is queued before the merge learns the count.
    merge.attach(fileMgr.get());
}

TypeAnalyzer::~TypeAnalyzer()
{
    pending.waitForAll();
}

void TypeAnalyzer::addPattern(const std::string& pattern)
{
    fileMgr->addPattern(pattern);
}

void TypeAnalyzer::post(const WorkItem& item)
{
    // Each item reports its end as its very last touch of this object.
    pending.posted();
    // Counted before it is queued, since a fast worker could otherwise finish the item first and
    // take the unsigned count below zero.
    pool.post([this, item] {
        const bool goOn = item();
        pending.finished();
        return goOn;
    });
}

void TypeAnalyzer::start()
{
    mergeItem = [this] {
        MainLog.write("\n  starting table merge");
        merge.doMerge();
        return true;
    };
    post(mergeItem);
    searchItem = [this] {
        MainLog.write("\n  starting file search");
        fileMgr->search();
        return true;
    };
    post(searchItem);
}

size_t TypeAnalyzer::wait()
{
    return merge.wait();
}

void TypeAnalyzer::stop()
{
    WorkItem exit = [] { return false; };
    // Goes to the pool directly and uncounted: the item captures nothing of this object, so the
    // destructor need not wait for it.
    pool.post(exit);
}

void TypeAnalyzer::doDir(const std::string& dirPath)
{
    currentDir = dirPath;
}

void TypeAnalyzer::doFile(const std::string& fileName)
{
    TraceLog.write("\n  analyzing file \"" + fileName + "\"");
    // Built now and captured by value, because currentDir may name another directory by the time a
    // worker runs the item.
    const std::string fileSpec = inDirectory(currentDir, fileName);
    fileItem = [this, fileSpec] {
        analyzeFile(fileSpec);
        return true;
    };
    post(fileItem);
}

void TypeAnalyzer::doDone(size_t)
{
    done = true;
    // File items may still be queued or running here, so table names can enter the queue after
    // "quit".
    tableQueue.enqueue("quit");
}

void TypeAnalyzer::analyzeFile(const std::string& fileSpec)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    MainLog.write("\n  analyzing file \"" + fileSpec + "\" on thread " + toString(std::this_thread::get_id()));
    // fetch_add returns the value before the addition: a counter at 7 gives Table8, and items
    // running at once never share a number.
    const size_t n = tableCount.fetch_add(1) + 1;
    tableOut->enqueue("Table" + toString(n));
}
