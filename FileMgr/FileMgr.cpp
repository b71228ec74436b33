#include "FileMgr/FileMgr.h"

#include "FileSystem/Directory.h"
#include "FileSystem/Path.h"
#include "Platform/PathSeparator.h"

#include <iterator>
#include <utility>

namespace FileManager {

namespace {
const char* const defaultPattern = "*.*";
}

FileMgr* FileMgr::instance = nullptr;

FileMgr::FileMgr(const std::string& path) : path(path), patterns{defaultPattern}
{
    instance = this;
}

FileMgr::~FileMgr()
{
    if (instance == this)
        instance = nullptr;
}

IFileMgr* FileMgr::getInstance()
{
    return instance;
}

void FileMgr::addPattern(const std::string& pattern)
{
    if (patterns.size() == 1 && patterns.front() == defaultPattern)
        patterns.clear();
    patterns.push_back(pattern);
}

void FileMgr::search()
{
    find(path);
    for (IDoneEventHandler* handler : doneSubscribers)
        handler->execute(fileCount);
}

// The walk runs in a loop over a stack of directories still to visit, so its
// depth costs heap, not call stack. Each subdirectory is still handed to
// find() through virtual dispatch; while a walk is running that call only
// queues the directory, and the loop visits the queued children of a
// directory, in listing order, before its remaining siblings: the order of
// a recursive pre-order walk.
void FileMgr::find(const std::string& path)
{
    if (queued != nullptr) {
        queued->push_back(path);
        return;
    }
    std::vector<std::string> toVisit{path};
    std::vector<std::string> children;
    struct Walking {
        std::vector<std::string>*& queued;
        ~Walking() { queued = nullptr; }
    } walking{queued = &children};
    while (!toVisit.empty()) {
        const std::string next = std::move(toVisit.back());
        toVisit.pop_back();
        visit(next);
        toVisit.insert(toVisit.end(), std::make_move_iterator(children.rbegin()),
                       std::make_move_iterator(children.rend()));
        children.clear();
    }
}

void FileMgr::visit(const std::string& path)
{
    const std::string fpath = FileSystem::Path::getFullFileSpec(path);
    for (IDirEventHandler* handler : dirSubscribers)
        handler->execute(fpath);
    for (const std::string& patt : patterns) {
        for (const std::string& f : FileSystem::Directory::getFiles(fpath, patt)) {
            ++fileCount;
            for (IFileEventHandler* handler : fileSubscribers)
                handler->execute(f);
        }
    }
    // The one listing of every directory that no pattern filters: when it
    // fails, the directory could not be listed at all.
    std::string error;
    const FileSystem::Listing directories = FileSystem::Directory::getDirectories(fpath, defaultPattern, error);
    if (!error.empty())
        for (IDirEventHandler* handler : dirSubscribers)
            handler->cannotList(fpath, error);
    for (const std::string& d : directories) {
        if (d == "." || d == "..")
            continue;
        // Joined with the operating system's own separator: on POSIX a
        // backslash would be part of the name and the subtree would be lost.
        find(inDirectory(fpath, d));
    }
}

void FileMgr::regForFiles(IFileEventHandler* handler)
{
    fileSubscribers.push_back(handler);
}

void FileMgr::regForDirs(IDirEventHandler* handler)
{
    dirSubscribers.push_back(handler);
}

void FileMgr::regForDone(IDoneEventHandler* handler)
{
    doneSubscribers.push_back(handler);
}

IFileMgr* FileMgrFactory::create(const std::string& path)
{
    return new FileMgr(path);
}

} // namespace FileManager
