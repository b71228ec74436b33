#pragma once
// FileStamp: what the file system says of a file without reading it (its
// size, its modification and change times, its identity), for the cache's
// shortcut past reading and hashing files that have not changed
// (StampIndex.h). Platform-specific: FileStampPosix.cpp, FileStampWindows.cpp.
//
// Times are nanoseconds since 1970 in the file system's clock. The change
// time is the one the system sets on any change of the file's content or
// status and that no program can set back (POSIX ctime; Windows' change
// time), so that an edit that restores the modification time still changes
// the stamp.

#include <cstdint>
#include <optional>
#include <string>

namespace AnalysisCache {

struct FileStamp {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;
    std::uint64_t device = 0; // the volume
    std::uint64_t file = 0;   // the file on it (inode, file index)

    bool operator==(const FileStamp& o) const
    {
        return size == o.size && modified == o.modified && changed == o.changed && device == o.device &&
               file == o.file;
    }
    // The later of the two times.
    std::int64_t latest() const { return modified > changed ? modified : changed; }
};

// The stamp of a regular file; nullopt for anything else or when it cannot be had.
std::optional<FileStamp> stampOf(const std::string& path);

// Now, on the stamps' clock.
std::int64_t stampClockNow();

// Sets the file's modification time (for tests: an edit that keeps the
// time a file had). False when it cannot.
bool setModifiedTime(const std::string& path, std::int64_t nanoseconds);

} // namespace AnalysisCache
