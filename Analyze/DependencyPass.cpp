#include "Analyze/DependencyPass.h"

#include "Analyze/SourceText.h"

#include <algorithm>
#include <set>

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
    FileSystem::Block contents;
    result->readable = readSource(file, contents);
    if (result->readable)
        result->dependencies = analysis.analyzeFile(file, textOf(contents));
    else
        result->dependencies.file = file;
    results.enqueue(result);
}

void DependencyPass::merge()
{
    DependencyPassResult out;
    std::set<TypeExtraction::ExpansionCut> cutsSeen;
    for (std::size_t taken = 0; taken < files.size();) {
        ResultPointer r = results.dequeue();
        ++taken;
        if (r->readable) {
            out.graph.add(r->dependencies);
            cutsSeen.insert(r->dependencies.cuts.begin(), r->dependencies.cuts.end());
        } else {
            progress.message("orrisgate-analyze: cannot read " + r->dependencies.file);
            out.unreadable.push_back(r->dependencies.file);
        }
        progress.show(taken, files.size());
    }
    // Cut macros are named once each, in order, whichever files met them.
    for (const auto& cut : cutsSeen)
        progress.message(TypeExtraction::describeCut(cut));
    out.cycles = out.graph.cycles();
    std::sort(out.unreadable.begin(), out.unreadable.end());
    resultPromise.set_value(std::move(out));
}

} // namespace Analyze
