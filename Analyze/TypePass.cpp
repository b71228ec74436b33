#include "Analyze/TypePass.h"

#include "Analyze/SourceText.h"
#include "FileMgr/FileMgr.h"
#include "Platform/PathSeparator.h"
#include "TypeExtraction/TypeExtractor.h"

#include <algorithm>

namespace Analyze {

void TypePass::FileHandler::execute(const std::string& fileName)
{
    pass->doFile(fileName);
}

void TypePass::DirHandler::execute(const std::string& dirPath)
{
    pass->currentDir = dirPath;
}

// Sent to the merge, the one writer of standard error during the pass; the
// search's own results go before its end marker.
void TypePass::DirHandler::cannotList(const std::string& dirPath, const std::string& reason)
{
    auto result = std::make_shared<FileResult>();
    result->file = dirPath;
    result->unlistedDirectory = true;
    result->problem = "cannot list " + dirPath + ": " + reason;
    pass->results.enqueue(result);
}

void TypePass::DoneHandler::execute(std::size_t)
{
    pass->doDone();
}

TypePass::TypePass(ThreadPool& pool, const std::string& root, const std::vector<std::string>& patterns,
                   Progress& progress)
    : posts(pool), progress(progress)
{
    fileMgr.reset(FileManager::FileMgrFactory::create(root));
    for (const std::string& pattern : patterns)
        fileMgr->addPattern(pattern);
    fileMgr->regForFiles(&fileHandler);
    fileMgr->regForDirs(&dirHandler);
    fileMgr->regForDone(&doneHandler);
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
    posts.post([this] {
        fileMgr->search();
        return true;
    });
}

TypePassResult TypePass::wait()
{
    return resultPromise.get_future().get();
}

void TypePass::doFile(const std::string& fileName)
{
    std::string file = inDirectory(currentDir, fileName);
    // A file that several patterns match is analysed once.
    if (!posted.insert(file).second)
        return;
    filesFound.fetch_add(1);
    posts.post([this, file] {
        analyzeFile(file);
        return true;
    });
}

void TypePass::doDone()
{
    // The count is stored before the end marker, so the merge sees it with the marker.
    fileCount.store(posted.size());
    results.enqueue(nullptr);
}

void TypePass::analyzeFile(const std::string& file)
{
    auto result = std::make_shared<FileResult>();
    result->file = file;
    FileContents contents;
    const ReadResult read = readSource(file, contents);
    result->problem = problemMessage(file, read);
    if (read.outcome == ReadOutcome::Read)
        result->types = TypeExtraction::extractTypes(contents.text());
    results.enqueue(result);
}

void TypePass::merge()
{
    TypePassResult out;
    out.table = std::make_unique<TypeTable::TypeTable>();
    std::size_t taken = 0;
    bool searchOver = false;
    // Results may still arrive after the end marker: the pass is complete
    // only when the marker and one result per file are in.
    while (!searchOver || taken < fileCount.load()) {
        ResultPointer r = results.dequeue();
        if (!r) {
            searchOver = true;
        } else if (r->unlistedDirectory) {
            progress.message("orrisgate-analyze: " + r->problem);
            out.unlisted.push_back(r->file);
        } else {
            ++taken;
            if (r->problem.empty()) {
                out.table->add(r->file, std::move(r->types));
                out.files.push_back(r->file);
            } else {
                progress.message("orrisgate-analyze: " + r->problem);
                out.unreadable.push_back(r->file);
            }
        }
        progress.show(taken, searchOver ? fileCount.load() : filesFound.load());
    }
    out.types = out.table->finish();
    std::sort(out.unreadable.begin(), out.unreadable.end());
    std::sort(out.unlisted.begin(), out.unlisted.end());
    // Once the promise is set the owner may go on; only pending remains in use.
    resultPromise.set_value(std::move(out));
}

} // namespace Analyze
