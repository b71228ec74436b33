/*
 * Takes names from a blocking queue until the number of files is known and one item more than that
 * has been taken, then hands the number to wait() through a promise. The number comes in through
 * doDone(), which may run on another thread than the loop and reaches it through two atomics.
 * attach() has to come before the search's done event, since it resets both.
 */
#include "TableMerge/TableMerge.h"

#include "Logger/Display.h"
#include "Logger/Logger.h"

#include <chrono>
#include <thread>

namespace {
const char* const endMarker = "quit";
}

void MergeDoneEventHandler::execute(size_t numFilesProcessed)
{
    merge->doDone(numFilesProcessed);
}

TableMerge::TableMerge(BlockingQueue<std::string>* tableQueue)
    : tableIn(tableQueue), mergeDoneHandler(this), resultFuture(resultPromise.get_future())
{
}

void TableMerge::attach(FileManager::IFileMgr* fileMgr)
{
    fileMgr->regForDone(&mergeDoneHandler);
    countKnown.store(false);
    numFilesProcessed.store(0);
}

void TableMerge::doDone(size_t numFiles)
{
    MainLog.write("\n------- done event handled in TableMerge -------");
    // The count is stored before the flag. In the other order allTaken() could see the flag with a
    // count of 0 and end the loop after one item.
    numFilesProcessed.store(numFiles);
    countKnown.store(true);
}

bool TableMerge::allTaken() const
{
    // Every file yields one table name and the search one "quit".
    return countKnown.load() && numTablesProcessed >= numFilesProcessed.load() + 1;
}

std::string TableMerge::doMerge()
{
    numTablesProcessed = 0;
    while (!allTaken()) {
        // Counted before the blocking dequeue(), so the lines shown already include the item being
        // waited for.
        ++numTablesProcessed;
        showCounts(numFilesProcessed, numTablesProcessed);
        const std::string table = tableIn->dequeue();
        mergedText += table + " ";
        MainLog.write("\n -----------------\n    mock " + table + "\n -----------------");
        // If "quit" is the last item and the count is still unknown, going round again would block
        // for ever on an empty queue.
        if (table == endMarker) {
            // The done event queues "quit" just before it stores the count.
            while (!countKnown.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            showCounts(numFilesProcessed, numTablesProcessed);
        }
    }
    MainLog.write("\n  releasing future");
    std::string result = mergedText;
    // Once the promise is set the owner may destroy this object.
    resultPromise.set_value(numFilesProcessed.load());
    return result;
}

void TableMerge::showCounts(std::atomic<size_t>& numFiles, size_t numTables)
{
    MainLog.write("\n  tm - numFilesProcessed = " + toString(numFiles.load()));
    MainLog.write("\n  tm - numTablesProcessed = " + toString(numTables));
}

size_t TableMerge::wait()
{
    return resultFuture.get();
}
