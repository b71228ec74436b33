#pragma once
// The recursive file finder's face and the three callbacks through which it
// reports. A finder fires all events of one search on the thread that calls
// search(), one after another: for each directory its directory event, then
// the file events of its files, and after everything the done event. Handlers
// of one kind are called in registration order, once per registration. A
// directory whose listing fails has, after its directory event and whatever
// file events it gave, a cannotList call on the directory handlers. A
// finder stores handler pointers and never owns or deletes a handler.

#include <cstddef>
#include <string>

namespace FileManager {

class IFileEventHandler {
public:
    // One file found: its bare name; the latest directory event gave its directory.
    virtual void execute(const std::string& fileName) = 0;

protected:
    ~IFileEventHandler() = default;
};

class IDirEventHandler {
public:
    // One directory entered: its full path.
    virtual void execute(const std::string& dirPath) = 0;
    // The directory of the latest directory event could not be listed; `reason`
    // is the system's description of the error. Ignored unless overridden.
    virtual void cannotList(const std::string& /*dirPath*/, const std::string& /*reason*/) {}

protected:
    ~IDirEventHandler() = default;
};

class IDoneEventHandler {
public:
    // The search is over; the number of file events fired.
    virtual void execute(size_t numFilesProcessed) = 0;

protected:
    ~IDoneEventHandler() = default;
};

class IFileMgr {
public:
    virtual ~IFileMgr() = default;
    virtual void addPattern(const std::string& pattern) = 0;
    // Searches the tree below the root path, then fires the done event.
    virtual void search() = 0;
    // Searches one directory and, recursively, its subdirectories.
    virtual void find(const std::string& path) = 0;
    virtual void regForFiles(IFileEventHandler* handler) = 0;
    virtual void regForDirs(IDirEventHandler* handler) = 0;
    virtual void regForDone(IDoneEventHandler* handler) = 0;
};

} // namespace FileManager
