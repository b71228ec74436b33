/*
 * Takes a file's size, times and identity from one stat call, and converts between the nanosecond
 * counts of a stamp and the seconds-and-nanoseconds pairs of POSIX, in both directions.
 */
#include "AnalysisCache/FileStamp.h"

#include <sys/stat.h>

#include <chrono>
#include <fcntl.h>

namespace AnalysisCache {

namespace {

std::int64_t nanoseconds(const struct timespec& t)
{
    // Widened before the multiplication, so that a narrower time_t cannot overflow it: 2 s and 5
    // ns give 2000000005.
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

std::optional<FileStamp> stampOf(const std::string& path)
{
    struct stat s;
    // stat() follows a symbolic link, so the stamp is the target's.
    if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode))
        return std::nullopt;
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(s.st_size);
    stamp.modified = nanoseconds(s.st_mtim);
    stamp.changed = nanoseconds(s.st_ctim);
    stamp.device = static_cast<std::uint64_t>(s.st_dev);
    stamp.file = static_cast<std::uint64_t>(s.st_ino);
    return stamp;
}

std::int64_t stampClockNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool setModifiedTime(const std::string& path, std::int64_t ns)
{
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT; // the access time stays
    times[1].tv_sec = static_cast<time_t>(ns / 1000000000);
    times[1].tv_nsec = static_cast<long>(ns % 1000000000);
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace AnalysisCache
