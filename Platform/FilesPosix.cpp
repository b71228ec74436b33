// POSIX: attributes, copy and delete of files, creation and removal of
// directories. No call follows a symbolic link in the last component except
// CopyFileA's source, which copies what the link designates, as Windows does.
// Paths of PATH_MAX bytes and more are reached through their parent
// directory, opened in pieces.
#include "Platform/DirectoryChainPosix.h"
#include "Platform/EntryPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

// The last component of a path, trailing slashes ignored.
std::string lastComponent(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos || path.size() == 1 ? path : path.substr(slash + 1);
}

using DirectoryChain::Descriptor;
using DirectoryChain::Location;

bool copyBytes(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

// A new hidden file beside `destination` (a name in `directory`), opened for
// writing; its name is returned through `name`.
Descriptor temporaryBeside(const Location& destination, std::string& name)
{
    static std::atomic<unsigned> counter{0};
    const std::string stem = "." + destination.name.substr(0, 200) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long long unique =
            (static_cast<unsigned long long>(getpid()) << 32) ^
            static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            counter.fetch_add(1);
        name = stem + std::to_string(unique % 1000000000ull);
        Descriptor file(openat(destination.directory.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (file.valid() || errno != EEXIST)
            return file;
    }
    return Descriptor();
}

// Gives the finished copy the destination's name only if nothing has that
// name: the hard link fails atomically when the name exists, so a copy made
// meanwhile by someone else is never replaced.
bool placeIfAbsent(const Location& destination, const std::string& temporary)
{
    const int directory = destination.directory.get();
    if (linkat(directory, temporary.c_str(), directory, destination.name.c_str(), 0) == 0) {
        unlinkat(directory, temporary.c_str(), 0);
        return true;
    }
    if (errno == EEXIST)
        return false;
#ifdef RENAME_NOREPLACE
    // File systems without hard links.
    if (renameat2(directory, temporary.c_str(), directory, destination.name.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
#endif
    struct stat existing;
    return fstatat(directory, destination.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT &&
           renameat(directory, temporary.c_str(), directory, destination.name.c_str()) == 0;
}

// What may stand at the destination of a copy that replaces it: nothing, a
// regular file with owner write permission (a READONLY file is refused, as
// Windows refuses it), or a link, which the copy replaces. A device, FIFO,
// socket or directory is left alone.
bool mayReplace(const Location& destination)
{
    struct stat existing;
    if (fstatat(destination.directory.get(), destination.name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISLNK(existing.st_mode) || (S_ISREG(existing.st_mode) && (existing.st_mode & S_IWUSR) != 0);
}

} // namespace

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    if (lpFileName == nullptr || *lpFileName == '\0')
        return INVALID_FILE_ATTRIBUTES;
    const Location entry = DirectoryChain::locate(lpFileName);
    struct stat status;
    if (!entry.directory.valid() ||
        fstatat(entry.directory.get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return EntryPosix::attributesOf(status.st_mode, lastComponent(lpFileName).c_str());
}

// The bytes go into a temporary file beside the destination, which then
// takes the destination's name in one step: a reader of the destination sees
// the old file or the whole new one, never a part. Only a regular file is
// copied; the source is opened without blocking, so a FIFO or device that
// takes its place cannot hold the call.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    if (lpExistingFileName == nullptr || *lpExistingFileName == '\0' || lpNewFileName == nullptr ||
        *lpNewFileName == '\0')
        return 0;
    const Location from = DirectoryChain::locate(lpExistingFileName);
    struct stat status;
    if (!from.directory.valid() || fstatat(from.directory.get(), from.name.c_str(), &status, 0) != 0 ||
        !S_ISREG(status.st_mode))
        return 0;
    Descriptor source(openat(from.directory.get(), from.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!source.valid() || fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    const Location to = DirectoryChain::inParent(lpNewFileName);
    if (!to.directory.valid())
        return 0;
    if (bFailIfExists ? GetFileAttributesA(lpNewFileName) != INVALID_FILE_ATTRIBUTES : !mayReplace(to))
        return 0; // for failIfExists a cheap early answer; placeIfAbsent decides

    std::string temporary;
    Descriptor target = temporaryBeside(to, temporary);
    if (!target.valid())
        return 0;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    bool done = copyBytes(source.get(), target.get()) && fchmod(target.get(), status.st_mode & 0777) == 0 &&
                futimens(target.get(), times) == 0 && fsync(target.get()) == 0;
    done = target.reset() && done;
    const int directory = to.directory.get();
    if (done)
        done = bFailIfExists ? placeIfAbsent(to, temporary)
                             : renameat(directory, temporary.c_str(), directory, to.name.c_str()) == 0;
    if (!done)
        unlinkat(directory, temporary.c_str(), 0);
    return done;
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    if (lpFileName == nullptr)
        return 0;
    const Location entry = DirectoryChain::locate(lpFileName);
    return entry.directory.valid() && unlinkat(entry.directory.get(), entry.name.c_str(), 0) == 0;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    if (lpPathName == nullptr)
        return 0;
    const Location entry = DirectoryChain::locate(lpPathName);
    return entry.directory.valid() && mkdirat(entry.directory.get(), entry.name.c_str(), 0777) == 0;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    if (lpPathName == nullptr)
        return 0;
    const Location entry = DirectoryChain::locate(lpPathName);
    return entry.directory.valid() && unlinkat(entry.directory.get(), entry.name.c_str(), AT_REMOVEDIR) == 0;
}
