// POSIX: find-first/find-next enumeration over at most one read of the
// directory. Only the name and the d_type of an entry are looked at while
// reading; entries that the pattern rejects cost nothing more, and delivered
// entries fetch their status only when a member that needs it is read. The
// directory is opened through the thread's chain of directory descriptors,
// so a directory that has become a link is not listed, and paths have no
// length limit.
#include "Platform/DirectoryChainPosix.h"
#include "Platform/EntryPosix.h"
#include "Platform/ErrorText.h"
#include "Platform/ListingError.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every entry of one directory as one complete read gave it, and the
// directory's status taken just before that read.
struct Snapshot {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec modified{};
    std::vector<std::pair<std::string, unsigned char>> entries;

    bool describes(const std::string& directory, const struct stat& status) const
    {
        return path == directory && device == status.st_dev && inode == status.st_ino &&
               changed.tv_sec == status.st_ctim.tv_sec && changed.tv_nsec == status.st_ctim.tv_nsec &&
               modified.tv_sec == status.st_mtim.tv_sec && modified.tv_nsec == status.st_mtim.tv_nsec;
    }
};

// The last directory this thread read to the end, if it may be replayed.
//
// A tree walk enumerates each directory once per pattern and once more for
// its subdirectories, back to back, and on a hashed-directory file system
// reading a directory costs far more than looking at its status. So a later
// enumeration of the same directory is answered from the snapshot while one
// stat shows the directory's identity and its change and modification times
// as they were before the read. Every change to a directory's entries sets
// its change time to the current time, and users cannot set it back; a read
// is therefore kept only when the directory last changed more than a few
// seconds before the read began, so that any later change lands on a
// different change time even where timestamps are coarse (two seconds on
// some file systems). A directory changed recently is always read afresh.
thread_local std::shared_ptr<const Snapshot> lastRead;
// Why this thread's last enumeration could not read its directory.
thread_local std::string listingError;
constexpr time_t quietSeconds = 2;

// One enumeration: a directory stream (recorded into a snapshot when the
// read may be kept) or the replay of a snapshot; or neither, for the lookup
// of a name without wildcards, which is answered by one status call.
struct Enumeration {
    std::string pattern;
    std::string path;
    std::shared_ptr<DirectoryChain::OpenDirectory> directory;
    DIR* stream = nullptr;
    bool ownStream = false;
    std::unique_ptr<Snapshot> recording;
    std::shared_ptr<const Snapshot> replay;
    std::size_t replayed = 0;

    ~Enumeration()
    {
        if (stream)
            directory->returnStream(stream, ownStream);
    }
};

// "*" matches any run of characters, "?" any one, everything else itself
// (case-sensitive). A trailing ".*" also matches the end of the name, so "*.*"
// matches every name and "x.*" matches "x".
bool matches(const char* pattern, const char* name)
{
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    for (;;) {
        if (*name == '\0') {
            while (*pattern == '*')
                ++pattern;
            if (pattern[0] == '.' && pattern[1] == '*')
                for (pattern += 2; *pattern == '*';)
                    ++pattern;
            return *pattern == '\0';
        }
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
}

unsigned char typeOf(const dirent* entry)
{
#ifdef _DIRENT_HAVE_D_TYPE
    return entry->d_type;
#else
    (void)entry;
    return DT_UNKNOWN;
#endif
}

// Opens the directory's stream, or finds a snapshot that may stand for it.
bool start(Enumeration& enumeration)
{
    const std::string& path = enumeration.path;
    timespec readStart{};
    const bool timed = clock_gettime(CLOCK_REALTIME, &readStart) == 0;
    struct stat status;
    enumeration.directory = DirectoryChain::openForListing(path, status);
    if (!enumeration.directory) {
        listingError = errorText(static_cast<unsigned long>(errno));
        return false;
    }
    if (timed) {
        if (lastRead && lastRead->describes(path, status)) {
            enumeration.replay = lastRead;
            return true;
        }
        if (status.st_ctim.tv_sec + quietSeconds < readStart.tv_sec) {
            enumeration.recording = std::make_unique<Snapshot>();
            enumeration.recording->path = path;
            enumeration.recording->device = status.st_dev;
            enumeration.recording->inode = status.st_ino;
            enumeration.recording->changed = status.st_ctim;
            enumeration.recording->modified = status.st_mtim;
        }
    }
    enumeration.stream = enumeration.directory->openStream(enumeration.ownStream);
    if (enumeration.stream == nullptr)
        listingError = errorText(static_cast<unsigned long>(errno));
    return enumeration.stream != nullptr;
}

// Fills the record; a directory delivered may be entered by the walk next.
void deliver(Enumeration& enumeration, WIN32_FIND_DATAA& record, const char* name, std::size_t length,
             unsigned char type)
{
    if (type == DT_DIR || type == DT_UNKNOWN)
        enumeration.directory->noteDirectory(name);
    FindDataPosix::RecordAccess::setListed(record, enumeration.directory, name, length, type);
}

// Goes on to the next entry that matches; false at the end of the directory
// or on a read error.
bool deliverNext(Enumeration& enumeration, WIN32_FIND_DATAA& record)
{
    using FindDataPosix::RecordAccess;
    if (enumeration.replay) {
        const auto& entries = enumeration.replay->entries;
        while (enumeration.replayed < entries.size()) {
            const auto& [name, type] = entries[enumeration.replayed++];
            if (matches(enumeration.pattern.c_str(), name.c_str())) {
                deliver(enumeration, record, name.c_str(), name.size(), type);
                return true;
            }
        }
        return false;
    }
    if (enumeration.stream == nullptr)
        return false;
    errno = 0;
    while (const dirent* entry = readdir(enumeration.stream)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (enumeration.recording)
            enumeration.recording->entries.emplace_back(std::string(entry->d_name, length), typeOf(entry));
        if (matches(enumeration.pattern.c_str(), entry->d_name)) {
            deliver(enumeration, record, entry->d_name, length, typeOf(entry));
            return true;
        }
    }
    // Only a read that reached the end without an error is complete.
    if (errno != 0)
        listingError = errorText(static_cast<unsigned long>(errno));
    if (enumeration.recording && errno == 0)
        lastRead = std::move(enumeration.recording);
    enumeration.recording.reset();
    return false;
}

} // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (lpFileName == nullptr || lpFindFileData == nullptr)
        return INVALID_HANDLE_VALUE;
    const std::string spec = lpFileName;
    const std::string::size_type slash = spec.rfind('/');
    std::string pattern = slash == std::string::npos ? spec : spec.substr(slash + 1);
    if (pattern.empty())
        return INVALID_HANDLE_VALUE;

    listingError.clear();
    auto enumeration = std::make_unique<Enumeration>();
    enumeration->path =
        slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : spec.substr(0, slash);

    if (pattern.find_first_of("*?") == std::string::npos) {
        const DirectoryChain::Location entry = DirectoryChain::locate(EntryPosix::joinPath(enumeration->path, pattern.c_str()));
        struct stat status;
        if (!entry.directory.valid() ||
            fstatat(entry.directory.get(), entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            return INVALID_HANDLE_VALUE;
        FindDataPosix::RecordAccess::setStatus(*lpFindFileData, pattern.c_str(), status);
        return enumeration.release();
    }

    enumeration->pattern = std::move(pattern);
    if (!start(*enumeration) || !deliverNext(*enumeration, *lpFindFileData))
        return INVALID_HANDLE_VALUE;
    return enumeration.release();
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (hFindFile == INVALID_HANDLE_VALUE || hFindFile == nullptr || lpFindFileData == nullptr)
        return 0;
    return deliverNext(*static_cast<Enumeration*>(hFindFile), *lpFindFileData);
}

BOOL FindClose(HANDLE hFindFile)
{
    if (hFindFile == INVALID_HANDLE_VALUE || hFindFile == nullptr)
        return 0;
    delete static_cast<Enumeration*>(hFindFile);
    return 1;
}

std::string lastListingError()
{
    return listingError;
}
