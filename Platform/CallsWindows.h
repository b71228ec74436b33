#pragma once
// Windows: the system calls under the file API, on UTF-8 strings and standard
// types. Platform/FileApi.h reuses the Windows names for this project's own
// declarations, so no file sees both it and <windows.h>: FileApiWindows.cpp
// implements the file API over these, and CallsWindows.cpp alone talks to
// the system for it. The analyser's own calls (RegularFileWindows.cpp,
// DirectoryTargetWindows.cpp) include <windows.h> too, never FileApi.h.
//
// Paths are converted to UTF-16 (lone surrogates kept, see Platform/Wtf8.h)
// and, for every call that accepts it, made absolute and prefixed with
// \\?\ (\\server\share with \\?\UNC\), so that no length limit applies; the
// prefix never appears in a result. A reparse point (junction, directory
// link, mount point) is reported with its REPARSE_POINT bit and never with
// the DIRECTORY bit, as a link is on POSIX.

#include <cstdint>
#include <string>

namespace WindowsCalls {

struct Entry {
    std::uint32_t attributes = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
    std::uint64_t size = 0;
    std::string name;
};

struct CalendarTime {
    std::uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// A find handle, or the invalid handle value ((void*)-1) when nothing matches.
void* findFirst(const std::string& spec, Entry& entry);
bool findNext(void* handle, Entry& entry);
bool findClose(void* handle);

// Empty on failure.
std::string fullPath(const std::string& spec);
std::string currentDirectory();
// Limited to the classic path length: the system refuses longer ones here.
bool setCurrentDirectory(const std::string& path);

// All bits set when nothing is there.
std::uint32_t attributes(const std::string& path);
bool copyFile(const std::string& from, const std::string& to, bool failIfExists);
bool deleteFile(const std::string& path);
bool createDirectory(const std::string& path);
bool removeDirectory(const std::string& path);

bool toLocalTime(std::uint64_t utc, std::uint64_t& local);
bool splitTime(std::uint64_t time, CalendarTime& fields);

// `path` as the wide, prefixed form that the calls above pass to the system;
// for opening streams on it.
std::wstring systemPath(const std::string& path);

} // namespace WindowsCalls
