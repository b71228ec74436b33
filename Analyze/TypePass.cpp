#include "Analyze/TypePass.h"

#include "Analyze/SettlePromise.h"
#include "Analyze/SourceText.h"
#include "Escaping/TerminalText.h"
#include "Platform/PathSeparator.h"
#include "TypeExtraction/TypeExtractor.h"

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>

namespace Analyze {

void TypePass::WalkEvents::file(std::string path)
{
    pass->postFile(std::move(path));
}

// Sent to the merge, the one writer of standard error during the pass; the
// walk's own results go before its end marker.
void TypePass::WalkEvents::unlisted(const std::string& directory, const std::string& reason)
{
    auto result = std::make_shared<FileResult>();
    result->file = directory;
    result->unlistedDirectory = true;
    result->problem = "cannot list " + directory + ": " + reason;
    pass->results.enqueue(result);
}

void TypePass::WalkEvents::done(std::size_t, std::exception_ptr failure)
{
    pass->doDone(failure);
}

namespace {

// Walkers: the analysing workers, all but the one the merge holds.
std::size_t walkersOf(const ThreadPool& pool)
{
    return std::max<std::size_t>(1, pool.workerCount() - 1);
}

} // namespace

TypePass::TypePass(ThreadPool& pool, const std::string& root, const std::vector<std::string>& patterns,
                   std::vector<std::string> extraFiles, SourcePreprocessor& preprocessor, Progress& progress,
                   const ExcludedPaths* excluded)
    : posts(pool), excluded(excluded), finishWorkers(std::max<std::size_t>(1, pool.workerCount() - 1)),
      preprocessor(preprocessor), progress(progress), extraFiles(std::move(extraFiles)),
      extraSet(this->extraFiles.begin(), this->extraFiles.end()),
      walk(root, patterns, walkersOf(pool),
           [this](const TreeWalk::ParallelWalk::Task& task) {
               posts.post([task] {
                   task();
                   return true;
               });
           },
           walkEvents)
{
}

TypePass::~TypePass()
{
    posts.waitForAll();
}

void TypePass::start()
{
    posts.post([this] {
        merge();
        return true;
    });
    try {
        walk.start();
    } catch (...) {
        // The merge already waits: it is released with an empty search.
        results.enqueue(nullptr);
        throw;
    }
}

TypePassResult TypePass::wait()
{
    return resultPromise.get_future().get();
}

void TypePass::postFile(std::string file)
{
    if (excluded != nullptr && excluded->excluded(file))
        return;
    // An extra file is analysed once, whether the walk finds it or not.
    if (extraSet.count(file) != 0) {
        std::lock_guard<std::mutex> lock(extrasMutex);
        if (!extrasPosted.insert(file).second)
            return;
    }
    // The result is made here, so that the item has it to hand back even
    // when its analysis runs out of memory.
    auto result = std::make_shared<FileResult>();
    result->file = std::move(file);
    posts.post([this, result] {
        analyzeFile(*result);
        results.enqueue(result);
        return true;
    });
    // Counted once posted: the merge waits for exactly the items that exist.
    filesFound.fetch_add(1);
}

// Called once, after every other call of the walk: the extra files follow
// the tree's, then the count goes before the end marker, so that the merge
// sees it with the marker.
void TypePass::doDone(std::exception_ptr walkFailure)
{
    searchFailure = walkFailure;
    if (!searchFailure) {
        try {
            for (const std::string& file : extraFiles)
                postFile(file);
        } catch (...) {
            searchFailure = std::current_exception();
        }
    }
    fileCount.store(filesFound.load());
    results.enqueue(nullptr);
}

void TypePass::analyzeFile(FileResult& result)
{
    try {
        FileContents contents;
        const ReadResult read = readSource(result.file, contents);
        result.problem = problemMessage(result.file, read);
        if (read.outcome == ReadOutcome::Read) {
            LiveSource live = preprocessor.live(result.file, contents.text());
            result.types = TypeExtraction::extractTypes(live.text);
            result.warnings = std::move(live.warnings);
            // Every file's result is held until the table is finished: no
            // spare capacity.
            TypeExtraction::FileTypes& t = result.types;
            t.definitions.shrink_to_fit();
            t.includes.shrink_to_fit();
            t.events.shrink_to_fit();
            t.eventText.shrink_to_fit();
            t.macros.shrink_to_fit();
            if (keepDefines)
                t.defines.shrink_to_fit();
            else
                t.defines = std::vector<TypeExtraction::MacroText>();
        }
    } catch (...) {
        result.types = TypeExtraction::FileTypes();
        result.failure = std::current_exception();
    }
}

void TypePass::runOnPool(std::size_t count, const std::function<void(std::size_t)>& task)
{
    // The merge holds one worker; the others are idle by now and take all
    // but the first task, which runs here. The memory they allocate comes
    // from where the analysis freed its own.
    std::mutex mutex;
    std::condition_variable over;
    std::size_t left = count > 0 ? count - 1 : 0;
    std::exception_ptr failure;
    const auto note = [&](std::exception_ptr e) {
        std::lock_guard<std::mutex> lock(mutex);
        if (e && !failure)
            failure = e;
    };
    for (std::size_t i = 1; i < count; ++i)
        posts.post([&, i] {
            std::exception_ptr e;
            try {
                task(i);
            } catch (...) {
                e = std::current_exception();
            }
            note(e);
            std::lock_guard<std::mutex> lock(mutex);
            if (--left == 0)
                over.notify_all();
            return true;
        });
    if (count > 0) {
        try {
            task(0);
        } catch (...) {
            note(std::current_exception());
        }
    }
    std::unique_lock<std::mutex> lock(mutex);
    over.wait(lock, [&] { return left == 0; });
    if (failure)
        std::rethrow_exception(failure);
}

void TypePass::merge()
{
    settlePromise(resultPromise, [this](TypePassResult& out) { collect(out); });
}

void TypePass::collect(TypePassResult& out)
{
    out.table = std::make_unique<TypeTable::TypeTable>();
    std::exception_ptr failure;
    std::set<Preprocessor::PreprocessorWarning, WarningOrder> warnings;
    std::size_t taken = 0;
    bool searchOver = false;
    // Results may still arrive after the end marker: the pass is complete
    // only when the marker and one result per file are in. A failed file
    // still counts, so that the pass ends; its failure is the pass's.
    while (!searchOver || taken < fileCount.load()) {
        ResultPointer r = results.dequeue();
        if (!r) {
            searchOver = true;
            if (!failure)
                failure = searchFailure;
        } else if (r->unlistedDirectory) {
            progress.message(Escaping::terminalSafe("orrisgate-analyze: " + r->problem));
            out.unlisted.push_back(r->file);
        } else {
            ++taken;
            if (r->failure) {
                if (!failure)
                    failure = r->failure;
            } else if (failure) {
                // The pass has failed: the rest is only counted.
            } else if (r->problem.empty()) {
                warnings.insert(r->warnings.begin(), r->warnings.end());
                out.table->add(r->file, std::move(r->types));
                out.files.push_back(r->file);
            } else {
                progress.message(Escaping::terminalSafe("orrisgate-analyze: " + r->problem));
                out.unreadable.push_back(r->file);
            }
        }
        progress.show(taken, searchOver ? fileCount.load() : filesFound.load());
    }
    if (failure)
        std::rethrow_exception(failure);
    preprocessor.firstPassOver();
    out.types = out.table->finish(finishWorkers, [this](std::size_t count,
                                                        const std::function<void(std::size_t)>& task) {
        runOnPool(count, task);
    });
    for (const auto& cut : out.table->expansionCuts())
        progress.message(Escaping::terminalSafe(TypeExtraction::describeCut(cut)));
    // A limit met in a header that many units include is named once.
    for (const Preprocessor::PreprocessorWarning& w : warnings)
        progress.message(Escaping::terminalSafe(describeWarning(w)));
    std::sort(out.unreadable.begin(), out.unreadable.end());
    std::sort(out.unlisted.begin(), out.unlisted.end());
}

} // namespace Analyze
