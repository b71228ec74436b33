#include "Analyze/DependencyPass.h"

#include "Analyze/SettlePromise.h"
#include "Analyze/SourceText.h"
#include "Escaping/TerminalText.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace Analyze {

DependencyPass::DependencyPass(ThreadPool& pool, const Dependencies::DependencyAnalysis& analysis,
                               std::vector<std::string> files, SourcePreprocessor& preprocessor,
                               Progress& progress)
    : posts(pool), analysis(analysis), preprocessor(preprocessor), files(std::move(files)), progress(progress)
{
}

DependencyPass::~DependencyPass()
{
    posts.waitForAll();
}

void DependencyPass::start()
{
    posts.post([this] {
        merge();
        return true;
    });
    // `files` never changes, so the items may refer to its strings.
    std::size_t count = 0;
    try {
        for (const std::string& file : files) {
            posts.post([this, &file] {
                analyzeFile(file);
                return true;
            });
            ++count;
        }
    } catch (...) {
        // The merge already waits: it is told how many results will come.
        itemsPosted.store(count);
        results.enqueue(nullptr);
        throw;
    }
}

DependencyPassResult DependencyPass::wait()
{
    return resultPromise.get_future().get();
}

void DependencyPass::analyzeFile(const std::string& file)
{
    std::shared_ptr<FileResult> result;
    try {
        result = std::make_shared<FileResult>();
        FileContents contents;
        const ReadResult read = readSource(file, contents);
        result->problem = problemMessage(file, read);
        if (read.outcome == ReadOutcome::Read)
            result->dependencies = analysis.analyzeFile(file, preprocessor.live(file, contents.text()).text);
        else
            result->dependencies.file = file;
    } catch (...) {
        // The memory of the failed work is given back by now, so the small
        // record of the failure can be made.
        const std::exception_ptr failure = std::current_exception();
        result = std::make_shared<FileResult>();
        result->failure = failure;
    }
    results.enqueue(result);
}

void DependencyPass::merge()
{
    settlePromise(resultPromise, [this](DependencyPassResult& out) { collect(out); });
}

void DependencyPass::collect(DependencyPassResult& out)
{
    std::exception_ptr failure;
    std::size_t expected = files.size();
    // A failed file still counts, so that the pass ends; its failure is the pass's.
    std::set<TypeExtraction::ExpansionCut> cutsSeen;
    for (std::size_t taken = 0; taken < expected;) {
        ResultPointer r = results.dequeue();
        if (!r) {
            expected = itemsPosted.load();
            continue;
        }
        ++taken;
        if (r->failure) {
            if (!failure)
                failure = r->failure;
        } else if (failure) {
            // The pass has failed: the rest is only counted.
        } else if (r->problem.empty()) {
            out.graph.add(r->dependencies);
            cutsSeen.insert(r->dependencies.cuts.begin(), r->dependencies.cuts.end());
        } else {
            progress.message(Escaping::terminalSafe("orrisgate-analyze: " + r->problem));
            out.unreadable.push_back(r->dependencies.file);
        }
        progress.show(taken, files.size());
    }
    if (failure)
        std::rethrow_exception(failure);
    // Cut macros are named once each, in order, whichever files met them.
    for (const auto& cut : cutsSeen)
        progress.message(Escaping::terminalSafe(TypeExtraction::describeCut(cut)));
    std::sort(out.unreadable.begin(), out.unreadable.end());
}

} // namespace Analyze
