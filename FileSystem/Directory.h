#pragma once
// Directory and DirectorySearch: listing the entries of one directory that
// match a wildcard pattern, files and subdirectories apart, and testing,
// creating and removing directories and the current directory.
//
// Listings hold bare names in the platform's enumeration order, unsorted.
// "." and ".." are listed as subdirectories when the platform reports them
// (callers that walk a tree skip them by name). A link is listed as a file,
// whatever it points to: a symbolic link on POSIX, and on Windows every
// reparse point (junction, directory link, mount point), so a walk never
// enters one. Patterns match bare names: a pattern holding a separator ("/",
// and on Windows "\" too) matches nothing. Patterns have no length limit.
// Every call blocks on the file
// system; listings share no state and may run on several threads at once.
// The current directory is process-wide. Nothing here throws.

#include "Platform/FileApi.h"

#include <string>
#include <vector>

namespace FileSystem {

// One find-first/find-next enumeration, filtered by kind. The next
// operations continue whatever the last first operation opened. Not
// copyable; used by one thread at a time.
class DirectorySearch {
public:
    DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;
    ~DirectorySearch();

    // The first (next) entry matching `pattern` in `path` that is not a
    // directory; empty when there is none or `path` is empty, unreadable or
    // missing. A first operation ends any enumeration still open.
    std::string firstFile(const std::string& path, const std::string& pattern);
    std::string nextFile();

    // The same for entries that are directories.
    std::string firstDirectory(const std::string& path, const std::string& pattern);
    std::string nextDirectory();

    void close();

    // Why the last enumeration could not read its directory (the system's
    // description of the error), or empty when it read the directory to its
    // end or made no attempt (empty path, pattern with a separator).
    const std::string& error() const { return failure; }

private:
    std::string first(const std::string& path, const std::string& pattern, bool directories);
    std::string next(bool directories);
    bool isDirectory() const;

    HANDLE handle;
    WIN32_FIND_DATAA record;
    std::string failure;
};

using Listing = std::vector<std::string>;

class Directory {
public:
    // The non-directory (directory) entries of `path` that match `pattern`.
    // Empty for an empty, missing or unreadable path.
    static Listing getFiles(const std::string& path, const std::string& pattern);
    static Listing getDirectories(const std::string& path, const std::string& pattern);
    // The same, and in `error` why `path` could not be listed (empty when it was).
    static Listing getDirectories(const std::string& path, const std::string& pattern, std::string& error);

    // True when `path` names an existing directory; false for a link to one
    // (on Windows, for any reparse point).
    static bool exists(const std::string& path);

    // Note the inverted sense: true when creating (removing) FAILED, false
    // when the directory was created (removed). The parent must exist; only
    // an empty directory is removed.
    static bool create(const std::string& path);
    static bool remove(const std::string& path);

    // However long; empty when the platform fails.
    static std::string getCurrentDirectory();
    // True when the current directory was changed, for every thread.
    static bool setCurrentDirectory(const std::string& path);
};

} // namespace FileSystem
