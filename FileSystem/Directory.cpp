/*
 * Enumerates directories through the platform's find-first/find-next calls and wraps the calls
 * that test, create, remove and change directories. The listing functions drive a local
 * DirectorySearch, whose single handle and record carry the position from one entry to the next.
 * Opening and advancing both skip entries of the unwanted kind, and an empty string ends the loop.
 */
#include "FileSystem/Directory.h"

#include "FileSystem/Path.h"
#include "FileSystem/PlatformText.h"
#include "Platform/ListingError.h"
#include "Platform/PathSeparator.h"

#include <algorithm>

namespace FileSystem {

DirectorySearch::DirectorySearch() : handle(INVALID_HANDLE_VALUE), record{} {}

DirectorySearch::~DirectorySearch()
{
    close();
}

std::string DirectorySearch::firstFile(const std::string& path, const std::string& pattern)
{
    return first(path, pattern, false);
}

std::string DirectorySearch::nextFile()
{
    return next(false);
}

std::string DirectorySearch::firstDirectory(const std::string& path, const std::string& pattern)
{
    return first(path, pattern, true);
}

std::string DirectorySearch::nextDirectory()
{
    return next(true);
}

void DirectorySearch::close()
{
    if (handle != INVALID_HANDLE_VALUE)
        FindClose(handle);
    // Resetting the handle lets close() run again, as the destructor does after an explicit close,
    // without closing the same handle twice.
    handle = INVALID_HANDLE_VALUE;
}

// Reads the directory bit only: on POSIX that costs no system call when the
// directory read reported the entry's type.
bool DirectorySearch::isDirectory() const
{
    return (record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string DirectorySearch::first(const std::string& path, const std::string& pattern, bool directories)
{
    close();
    // Cleared before the early return below, so a rejected call doesn't show the error of an
    // earlier enumeration.
    failure.clear();
    // A pattern matches bare names: one with a separator would have the
    // platform look in another directory and report its names as this one's.
    if (path.empty() || std::any_of(pattern.begin(), pattern.end(), isPathSeparator))
        return {};
    // A run of "*" matches what one does; folded, a long pattern fits the
    // platform's limits on a lookup spec.
    std::string folded = pattern;
    folded.erase(std::unique(folded.begin(), folded.end(), [](char a, char b) { return a == '*' && b == '*'; }),
                 folded.end());
    handle = FindFirstFileA(Path::fileSpec(path, folded).c_str(), &record);
    if (handle == INVALID_HANDLE_VALUE) {
        failure = lastListingError();
        return {};
    }
    // The lookup has already filled the record with the first match; calling next() without this
    // test would lose that entry.
    if (isDirectory() == directories)
        return record.cFileName;
    return next(directories);
}

std::string DirectorySearch::next(bool directories)
{
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    while (FindNextFileA(handle, &record))
        if (isDirectory() == directories)
            return record.cFileName;
    // The loop ends both at the last entry and on a failure, so the reason is fetched at once,
    // before another platform call can replace it. The handle stays open until close(), a new
    // first operation or the destructor.
    failure = lastListingError();
    return {};
}

namespace {

Listing list(const std::string& path, const std::string& pattern, bool directories, std::string* error = nullptr)
{
    Listing names;
    DirectorySearch search;
    for (std::string name = directories ? search.firstDirectory(path, pattern) : search.firstFile(path, pattern);
         !name.empty(); name = directories ? search.nextDirectory() : search.nextFile())
        names.push_back(name);
    // Read after the loop, because the call that ends the enumeration is the one that sets the
    // error.
    if (error != nullptr)
        *error = search.error();
    return names;
}

} // namespace

Listing Directory::getFiles(const std::string& path, const std::string& pattern)
{
    return list(path, pattern, false);
}

Listing Directory::getDirectories(const std::string& path, const std::string& pattern)
{
    return list(path, pattern, true);
}

Listing Directory::getDirectories(const std::string& path, const std::string& pattern, std::string& error)
{
    return list(path, pattern, true, &error);
}

bool Directory::exists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would
    // pass as a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool Directory::create(const std::string& path)
{
    return CreateDirectoryA(path.c_str(), nullptr) == 0;
}

bool Directory::remove(const std::string& path)
{
    return RemoveDirectoryA(path.c_str()) == 0;
}

std::string Directory::getCurrentDirectory()
{
    return readPlatformText(260, [](std::size_t size, char* buffer) {
        // Returns the text's length when it fits and the size needed when it doesn't; 260 is only
        // the first size tried.
        return GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    });
}

bool Directory::setCurrentDirectory(const std::string& path)
{
    return SetCurrentDirectoryA(path.c_str()) != 0;
}

} // namespace FileSystem
