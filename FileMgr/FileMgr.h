#pragma once
// FileMgr: the recursive file finder for one root path.
//
// search() walks the tree depth first, in pre-order: a directory's event (its
// full path), then its files matching the first pattern, then those matching
// the second, ... (bare names), then each subdirectory in listing order. The
// patterns select files only; every subdirectory but "." and ".." is entered,
// and symbolic links are never followed. A file matched by two patterns is
// reported and counted twice. Unreadable or missing directories contribute
// no files; each is reported to the directory handlers' cannotList. The walk's depth is bounded by memory only, not by the call
// stack. find() receives every subdirectory through virtual dispatch, right
// after its parent's files; while a walk runs, FileMgr::find only queues the
// directory, which the walk then visits before the parent's next sibling, so
// an override that calls it sees that subtree walked after it returns. Not
// thread-safe: one thread configures it, then one searches it.

#include "FileMgr/IFileMgr.h"

#include <string>
#include <vector>

namespace FileManager {

class FileMgr : public IFileMgr {
public:
    explicit FileMgr(const std::string& path);
    FileMgr(const FileMgr&) = delete;
    FileMgr& operator=(const FileMgr&) = delete;
    // Calls no handler; clears `instance` when it designates this finder.
    ~FileMgr() override;

    // The first pattern added replaces the default "*.*".
    void addPattern(const std::string& pattern) override;
    void search() override;
    void find(const std::string& path) override;
    void regForFiles(IFileEventHandler* handler) override;
    void regForDirs(IDirEventHandler* handler) override;
    void regForDone(IDoneEventHandler* handler) override;

    // The most recently constructed finder that still exists, or null.
    static IFileMgr* getInstance();
    static FileMgr* instance;

private:
    // Fires the events of one directory and hands each subdirectory to find().
    void visit(const std::string& path);

    std::string path;
    std::vector<std::string> patterns;
    size_t fileCount = 0;
    std::vector<IFileEventHandler*> fileSubscribers;
    std::vector<IDirEventHandler*> dirSubscribers;
    std::vector<IDoneEventHandler*> doneSubscribers;
    // While a walk runs: where find() queues the subdirectories of the
    // directory being visited.
    std::vector<std::string>* queued = nullptr;
};

class FileMgrFactory {
public:
    // A new finder for `path`; the caller owns it.
    static IFileMgr* create(const std::string& path);
};

} // namespace FileManager
