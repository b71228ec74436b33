#pragma once
// Test support, POSIX only: trees whose paths exceed PATH_MAX, built and
// removed with descriptor-relative calls (no call is given a long path), and
// what find(1) reports on them.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace LongPaths {

// Makes, below the directory `root`, a chain of `depth` directories named
// `directoryName`, each holding one empty file named `fileName`; false when
// a call fails.
inline bool makeChain(const std::string& root, int depth, const std::string& directoryName,
                      const std::string& fileName)
{
    int current = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; current >= 0 && level < depth; ++level) {
        int next = -1;
        if (mkdirat(current, directoryName.c_str(), 0755) == 0)
            next = openat(current, directoryName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(current);
        current = next;
        const int file = current < 0 ? -1 : openat(current, fileName.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (file < 0) {
            if (current >= 0)
                close(current);
            return false;
        }
        close(file);
    }
    if (current < 0)
        return false;
    close(current);
    return true;
}

// Opens the directory `depth` levels of `directoryName` below `root`, one
// level at a time; -1 on failure.
inline int openChain(const std::string& root, int depth, const std::string& directoryName)
{
    int current = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; current >= 0 && level < depth; ++level) {
        const int next = openat(current, directoryName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(current);
        current = next;
    }
    return current;
}

// Removes everything below the directory `root`, however deep, keeping
// `root` itself. Goes down one subdirectory at a time and back up through
// "..", so that only two descriptors are open at once.
inline void removeContents(const std::string& root)
{
    std::vector<std::string> names; // the way down from root, one name a level
    int here = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (here >= 0) {
        DIR* stream = fdopendir(dup(here));
        std::string subdirectory;
        while (const dirent* entry = stream == nullptr ? nullptr : readdir(stream)) {
            const std::string name = entry->d_name;
            struct stat status;
            if (name == "." || name == ".." || fstatat(here, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(status.st_mode)) {
                subdirectory = name;
                break;
            }
            unlinkat(here, name.c_str(), 0);
        }
        if (stream != nullptr)
            closedir(stream);
        if (!subdirectory.empty()) {
            const int next = openat(here, subdirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            close(here);
            here = next;
            names.push_back(subdirectory);
            continue;
        }
        // `here` is empty now.
        const int parent = names.empty() ? -1 : openat(here, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(here);
        here = parent;
        if (parent >= 0 && unlinkat(parent, names.back().c_str(), AT_REMOVEDIR) != 0) {
            close(parent);
            return;
        }
        if (!names.empty())
            names.pop_back();
    }
}

// The lines that a shell command prints.
inline std::vector<std::string> linesOf(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* output = popen(command.c_str(), "r");
    if (output == nullptr)
        return lines;
    std::string line;
    for (int c; (c = std::fgetc(output)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    pclose(output);
    return lines;
}

} // namespace LongPaths
