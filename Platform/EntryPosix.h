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

// 100-nanosecond ticks since 1601; 0 for an instant before then.
std::uint64_t fileTimeOf(const timespec& instant);

// Regular files report their size; directories and links report 0.
std::uint64_t sizeOf(const struct stat& status);

// `name` in `directory`, with one "/" between them.
std::string joinPath(const std::string& directory, const char* name);

} // namespace EntryPosix

class FindDataPosix::RecordAccess {
public:
    // The entry as the directory read gave it; `type` is its d_type.
    static void setListed(WIN32_FIND_DATAA& record, const std::shared_ptr<const std::string>& directory,
                          const char* name, std::size_t length, unsigned char type);
    // The entry with its status known.
    static void setStatus(WIN32_FIND_DATAA& record, const std::shared_ptr<const std::string>& directory,
                          const char* name, const struct stat& status);
};
