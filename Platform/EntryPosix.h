#pragma once
// Internal to the POSIX file API: how an entry's status reads in Windows
// terms, and how the layer fills find records. Not for the library's use.

#include "Platform/FileApi.h"

#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <string>

namespace EntryPosix {

// Seconds from 1 January 1601 to 1 January 1970, both UTC.
constexpr std::int64_t epochDifference = 11644473600;
constexpr std::int64_t ticksPerSecond = 10000000;

// A name beginning with "." other than "." and "..".
bool isHiddenName(const char* name);

// Directory, link, no owner write permission, hidden name; NORMAL when none.
DWORD attributesOf(mode_t mode, const char* name);

// What stands for an instant after the last one a FILETIME holds (ticks up
// to 0x7FFFFFFFFFFFFFFF, in the year 30828): all bits set, a time that the
// conversions refuse and that compares after every other.
constexpr std::uint64_t unrepresentableTime = ~std::uint64_t{0};

// 100-nanosecond ticks since 1601; 0 for an instant before then,
// unrepresentableTime for one after the last.
std::uint64_t fileTimeOf(const timespec& instant);

// Regular files report their size; directories and links report 0.
std::uint64_t sizeOf(const struct stat& status);

// `name` in `directory`, with one "/" between them.
std::string joinPath(const std::string& directory, const char* name);

} // namespace EntryPosix

class FindDataPosix::RecordAccess {
public:
    // The entry as the directory read gave it; `type` is its d_type.
    static void setListed(WIN32_FIND_DATAA& record,
                          const std::shared_ptr<const DirectoryChain::OpenDirectory>& directory, const char* name,
                          std::size_t length, unsigned char type);
    // The entry with its status known.
    static void setStatus(WIN32_FIND_DATAA& record, const char* name, const struct stat& status);
};
