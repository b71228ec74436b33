// POSIX: attributes, copy and delete of files, creation and removal of
// directories. No call follows a symbolic link in the last component except
// CopyFileA's source, which copies what the link designates, as Windows does.
#include "Platform/EntryPosix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int get() const { return fd; }
    bool close()
    {
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

private:
    int fd;
};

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

// A template for mkstemp: a hidden name beside `destination`.
std::string temporaryBeside(const std::string& destination)
{
    const std::string::size_type slash = destination.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : destination.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
    return directory + "." + name.substr(0, 200) + ".XXXXXX";
}

// Gives the finished copy the destination's name only if nothing has that
// name: the hard link fails atomically when the name exists, so a copy made
// meanwhile by someone else is never replaced.
bool placeIfAbsent(const std::string& temporary, const char* destination)
{
    if (link(temporary.c_str(), destination) == 0) {
        unlink(temporary.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
#ifdef RENAME_NOREPLACE
    // File systems without hard links.
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, destination, RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
#endif
    struct stat existing;
    return lstat(destination, &existing) != 0 && errno == ENOENT && rename(temporary.c_str(), destination) == 0;
}

} // namespace

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    struct stat status;
    if (lpFileName == nullptr || *lpFileName == '\0' || lstat(lpFileName, &status) != 0)
        return INVALID_FILE_ATTRIBUTES;
    return EntryPosix::attributesOf(status.st_mode, lastComponent(lpFileName).c_str());
}

// The bytes go into a temporary file beside the destination, which then
// takes the destination's name in one step: a reader of the destination sees
// the old file or the whole new one, never a part.
BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    if (lpExistingFileName == nullptr || lpNewFileName == nullptr || *lpNewFileName == '\0')
        return 0;
    Descriptor source(open(lpExistingFileName, O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (source.get() < 0 || fstat(source.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return 0;
    if (bFailIfExists && GetFileAttributesA(lpNewFileName) != INVALID_FILE_ATTRIBUTES)
        return 0; // cheap early answer; placeIfAbsent decides

    std::string temporary = temporaryBeside(lpNewFileName);
    Descriptor target(mkostemp(temporary.data(), O_CLOEXEC));
    if (target.get() < 0)
        return 0;
    const timespec times[2] = {status.st_atim, status.st_mtim};
    bool done = copyBytes(source.get(), target.get()) && fchmod(target.get(), status.st_mode & 0777) == 0 &&
                futimens(target.get(), times) == 0 && fsync(target.get()) == 0;
    done = target.close() && done;
    if (done)
        done = bFailIfExists ? placeIfAbsent(temporary, lpNewFileName)
                             : rename(temporary.c_str(), lpNewFileName) == 0;
    if (!done)
        unlink(temporary.c_str());
    return done;
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    return lpFileName != nullptr && unlink(lpFileName) == 0;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    return lpPathName != nullptr && mkdir(lpPathName, 0777) == 0;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    return lpPathName != nullptr && rmdir(lpPathName) == 0;
}
