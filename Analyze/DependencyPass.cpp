#include "Analyze/DependencyPass.h"

#include "Analyze/SourceText.h"

#include <algorithm>

namespace Analyze {

DependencyPass::DependencyPass(ThreadPool& pool, const Dependencies::DependencyAnalysis& analysis,
                               std::vector<std::string> files, Progress& progress)
    : posts(pool), analysis(analysis), files(std::move(files)), progress(progress)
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
    for (const std::string& file : files)
        posts.post([this, &file] {
            analyzeFile(file);
            return true;
        });
}

DependencyPassResult DependencyPass::wait()
{
    return resultPromise.get_future().get();
}

void DependencyPass::analyzeFile(const std::string& file)
{
    auto result = std::make_shared<FileResult>();
    FileContents contents;
    const ReadResult read = readSource(file, contents);
    result->problem = problemMessage(file, read);
    if (read.outcome == ReadOutcome::Read)
        result->dependencies = analysis.analyzeFile(file, contents.text());
    else
        result->dependencies.file = file;
    results.enqueue(result);
}

void DependencyPass::merge()
{
    DependencyPassResult out;
    for (std::size_t taken = 0; taken < files.size();) {
        ResultPointer r = results.dequeue();
        ++taken;
        if (r->problem.empty()) {
            out.graph.add(r->dependencies);
        } else {
            progress.message("orrisgate-analyze: " + r->problem);
            out.unreadable.push_back(r->dependencies.file);
        }
        progress.show(taken, files.size());
    }
    out.cycles = out.graph.cycles();
    std::sort(out.unreadable.begin(), out.unreadable.end());
    resultPromise.set_value(std::move(out));
}

} // namespace Analyze
