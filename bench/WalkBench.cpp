// orrisgate-walk: the file finder's search alone, with handlers that only count.
//
//     orrisgate-walk ROOT [PATTERN ...]
//
// No worker pool, no sleep, no logger: what this costs is the walk itself.
// Prints one line: files=F dirs=D done=N, the numbers of file and directory
// events and the count that the done event carried.

#include "FileMgr/FileMgr.h"
#include "FileMgr/IFileMgr.h"

#include <cstddef>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct CountFiles : FileManager::IFileEventHandler {
    std::size_t count = 0;
    void execute(const std::string&) override { ++count; }
};

struct CountDirs : FileManager::IDirEventHandler {
    std::size_t count = 0;
    void execute(const std::string&) override { ++count; }
};

struct KeepDone : FileManager::IDoneEventHandler {
    std::size_t reported = 0;
    void execute(std::size_t numFilesProcessed) override { reported = numFilesProcessed; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: orrisgate-walk ROOT [PATTERN ...]\n";
        return 2;
    }
    CountFiles files;
    CountDirs dirs;
    KeepDone done;
    std::unique_ptr<FileManager::IFileMgr> finder(FileManager::FileMgrFactory::create(argv[1]));
    for (int i = 2; i < argc; ++i)
        finder->addPattern(argv[i]);
    finder->regForFiles(&files);
    finder->regForDirs(&dirs);
    finder->regForDone(&done);
    finder->search();
    std::cout << "files=" << files.count << " dirs=" << dirs.count << " done=" << done.reported << "\n";
    return 0;
}
