// POSIX: the per-thread chain of open directory descriptors, and paths
// resolved in pieces shorter than PATH_MAX.
#include "Platform/DirectoryChainPosix.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

namespace DirectoryChain {

namespace {

// Opens directories for listings relative to ancestors that are already open, so that a walk down
// a tree resolves one name per step. openForListing finds the deepest recorded level on the
// requested path, reopens it if its descriptor was closed, cuts the chain there, then either
// checks that level again or goes one directory down; a folded path that does not fit starts the
// chain again through openDirectory. The chain is thread_local and used without a lock. Its path
// and levels must change together, because a level stores only an offset into the shared path.
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
constexpr int noLinkFlags = directoryFlags | O_NOFOLLOW;
// Descriptors the chain keeps open beyond its first directory.
constexpr std::size_t openLevels = 48;

bool sameIdentity(const struct stat& a, dev_t device, ino_t inode)
{
    return a.st_dev == device && a.st_ino == inode;
}

// One directory of the chain. Its path is the chain's path up to `end`.
struct Level {
    std::size_t end = 0;
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<OpenDirectory> directory; // null while closed
    std::shared_ptr<std::unordered_set<std::string>> listed; // its directory's
};

struct Chain {
    std::string path; // the deepest level's path
    std::vector<Level> levels;

    std::string nameOf(std::size_t index) const
    {
        // Needs an index of 1 or more. The parent's end is followed by a slash except for "/",
        // whose end of 1 already lies past it: ends 2 and 5 in "/a/bc" give start 3 and the name
        // "bc".
        const std::size_t start = levels[index - 1].end + (levels[index - 1].end == 1 ? 0 : 1);
        return path.substr(start, levels[index].end - start);
    }
    void truncate(std::size_t count)
    {
        // The count must be at least 1, since the new last level gives the path's length. A
        // directory that a caller still holds stays open after its level is dropped.
        levels.resize(count);
        path.resize(levels.back().end);
    }
};

thread_local Chain chain;

// Takes ownership of the descriptor; a negative one gives null, so callers can pass an open call's
// result straight in and test once.
std::shared_ptr<OpenDirectory> adopt(int fd)
{
    return fd < 0 ? nullptr : std::make_shared<OpenDirectory>(fd);
}

// Level `index` opened again from an open level deeper down, through "..";
// failing that, by name from the nearest open level above it. Every step must
// reach the directory recorded there.
bool reopen(std::size_t index)
{
    std::vector<Level>& levels = chain.levels;
    std::size_t deeper = index + 1;
    while (deeper < levels.size() && !levels[deeper].directory)
        ++deeper;
    bool reached = deeper < levels.size();
    for (std::size_t at = deeper; reached && at > index; --at) {
        // The kernel resolves ".." to where the directory lies now, so after a move this can land
        // elsewhere; the identity check below catches that and ends the climb.
        const int fd = openat(levels[at].directory->fd(), "..", noLinkFlags);
        struct stat status;
        auto opened = adopt(fd);
        reached = opened && fstat(fd, &status) == 0 && sameIdentity(status, levels[at - 1].device, levels[at - 1].inode);
        if (reached) {
            opened->listedDirectories = levels[at - 1].listed;
            // Each level passed on the way up stays open too, which is why openForListing calls
            // closeShallowLevels after a reopen.
            levels[at - 1].directory = std::move(opened);
        }
    }
    if (reached)
        return true;
    std::size_t above = index;
    while (!levels[above].directory)
        --above; // the first level is always open
    for (std::size_t at = above + 1; at <= index; ++at) {
        const int fd = openat(levels[at - 1].directory->fd(), chain.nameOf(at).c_str(), noLinkFlags);
        struct stat status;
        auto opened = adopt(fd);
        if (!opened || fstat(fd, &status) != 0 || !sameIdentity(status, levels[at].device, levels[at].inode))
            return false;
        opened->listedDirectories = levels[at].listed;
        levels[at].directory = std::move(opened);
    }
    return true;
}

// Closes the descriptors that fell out of the window of open levels.
void closeShallowLevels()
{
    std::vector<Level>& levels = chain.levels;
    // With 50 levels only level 1 is closed, leaving the first and the 48 deepest open. Adding on
    // the left avoids an unsigned subtraction that would wrap for a short chain.
    for (std::size_t at = 1; at + openLevels < levels.size(); ++at)
        levels[at].directory.reset();
}

// A new chain whose only level is `path`.
std::shared_ptr<OpenDirectory> restart(const std::string& path, struct stat& status)
{
    chain.levels.clear();
    chain.path.clear();
    auto opened = adopt(openDirectory(path));
    if (!opened || fstat(opened->fd(), &status) != 0)
        return nullptr;
    chain.path = path;
    chain.levels.push_back(Level{path.size(), status.st_dev, status.st_ino, opened, opened->listedDirectories});
    return opened;
}

// The deepest level whose path is `path` or one of its ancestors.
bool deepestAncestor(const std::string& path, std::size_t& index)
{
    for (std::size_t at = chain.levels.size(); at-- > 0;) {
        const std::size_t end = chain.levels[at].end;
        // Equal bytes are not enough: level "/a/b" must not match "/a/bc", so the path has to end
        // there or go on with a slash. An end of 1 is "/", which holds its slash itself.
        if (path.size() >= end && std::memcmp(path.data(), chain.path.data(), end) == 0 &&
            (path.size() == end || path[end] == '/' || end == 1)) {
            index = at;
            return true;
        }
    }
    return false;
}

// Level `index` (not the first), checked by name in its parent: the same
// directory, a new one of that name, or nothing that may be listed.
std::shared_ptr<OpenDirectory> revisit(std::size_t index, struct stat& status)
{
    Level& parent = chain.levels[index - 1];
    const std::string name = chain.nameOf(index);
    if (fstatat(parent.directory->fd(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return nullptr;
    if (!S_ISDIR(status.st_mode)) {
        errno = ENOTDIR;
        return nullptr;
    }
    Level& level = chain.levels[index];
    if (!sameIdentity(status, level.device, level.inode) || !level.directory) {
        auto opened = adopt(openat(parent.directory->fd(), name.c_str(), noLinkFlags));
        // The status is read again from the descriptor, because the name may have come to mean
        // another directory between the two calls.
        if (!opened || fstat(opened->fd(), &status) != 0)
            return nullptr;
        level.device = status.st_dev;
        level.inode = status.st_ino;
        level.listed = opened->listedDirectories;
        level.directory = std::move(opened);
    }
    return level.directory;
}

// True when `path` is one subdirectory below the chain's deepest level, as
// a listing of that level delivered it.
bool listedBelow(const std::string& path)
{
    const std::size_t start = chain.path.size() + (chain.path.size() == 1 ? 0 : 1);
    // For chain "/a", the path "/a/b" leaves the name "b" to look up, while "/a/b/c" has a further
    // slash and is refused.
    return path.find('/', start) == std::string::npos &&
           chain.levels.back().directory->listedAsDirectory(path.substr(start));
}

// Goes down from the chain's deepest level to `path`, one subdirectory below.
std::shared_ptr<OpenDirectory> descend(const std::string& path, struct stat& status)
{
    std::size_t start = chain.path.size() + (chain.path.size() == 1 ? 0 : 1);
    std::shared_ptr<OpenDirectory> current = chain.levels.back().directory;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        auto opened = adopt(openat(current->fd(), name.c_str(), noLinkFlags));
        if (!opened || fstat(opened->fd(), &status) != 0)
            return nullptr;
        chain.path.append(chain.path.size() == 1 ? "" : "/").append(name);
        chain.levels.push_back(Level{chain.path.size(), status.st_dev, status.st_ino, opened, opened->listedDirectories});
        if (chain.levels.size() > openLevels + 1)
            chain.levels[chain.levels.size() - openLevels - 1].directory.reset();
        current = std::move(opened);
        start = end + 1;
    }
    return current;
}

// A directory that has been removed: nothing below it can be opened any more.
bool removed(const OpenDirectory& directory)
{
    struct stat status;
    return fstat(directory.fd(), &status) == 0 && status.st_nlink == 0;
}

} // namespace

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        reset();
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

bool Descriptor::reset()
{
    const int closing = fd;
    fd = -1;
    return closing < 0 || ::close(closing) == 0;
}

OpenDirectory::~OpenDirectory()
{
    // closedir also closes the descriptor that the stream was made from, so closing both would hit
    // the same number twice.
    if (stream)
        closedir(stream);
    else
        ::close(descriptor);
}

DIR* OpenDirectory::openStream(bool& owned)
{
    owned = lent;
    if (lent) {
        // Opening "." gives a new read position; a duplicated descriptor would share that of the
        // enumeration under way.
        const int fd = openat(descriptor, ".", directoryFlags);
        DIR* fresh = fd < 0 ? nullptr : fdopendir(fd);
        if (fresh == nullptr && fd >= 0)
            ::close(fd);
        return fresh;
    }
    // A stream returned earlier is still where its last reader left it. If making the first one
    // fails, stream stays null and the destructor closes the bare descriptor.
    if (stream)
        rewinddir(stream);
    else if ((stream = fdopendir(descriptor)) == nullptr)
        return nullptr;
    lent = true;
    return stream;
}

void OpenDirectory::returnStream(DIR* returned, bool owned)
{
    if (owned)
        closedir(returned);
    else
        lent = false;
}

std::shared_ptr<OpenDirectory> openForListing(const std::string& path, struct stat& status)
{
    if (!isFolded(path)) {
        // Not a walk's path: resolved afresh, and the chain stays as it is.
        auto opened = adopt(openDirectory(path));
        return opened && fstat(opened->fd(), &status) == 0 ? opened : nullptr;
    }
    std::size_t index = 0;
    if (!deepestAncestor(path, index))
        return restart(path, status);
    if (!chain.levels[index].directory) {
        if (!reopen(index))
            return restart(path, status);
        // Cut before closing: the window is counted from the deepest level, and with 100 levels
        // left in place a reopened level 10 would be closed again at once.
        chain.truncate(index + 1);
        closeShallowLevels();
    }
    chain.truncate(index + 1);
    if (index == 0) {
        // The chain's first directory: still the one at that path?
        struct stat now;
        // Links are followed in this check because openDirectory followed them when the chain
        // began.
        const Location location = locate(chain.path);
        if (!location.directory.valid() ||
            fstatat(location.directory.get(), location.name.c_str(), &now, 0) != 0 ||
            !sameIdentity(now, chain.levels[0].device, chain.levels[0].inode))
            return restart(path, status);
        if (path.size() == chain.path.size()) {
            status = now;
            return chain.levels[0].directory;
        }
    } else if (path.size() == chain.path.size()) {
        // The level itself may be the shallowest open one in the window: of 60 levels, 12 is open
        // and 11 closed, so the parent must be opened before the name can be checked in it.
        if (!chain.levels[index - 1].directory) {
            if (!reopen(index - 1))
                return restart(path, status);
            closeShallowLevels();
        }
        auto found = revisit(index, status);
        // A missing name under a removed parent says nothing about the path as it stands now; a
        // new tree may have taken its place, so the path is resolved afresh.
        if (!found && errno == ENOENT && removed(*chain.levels[index - 1].directory))
            return restart(path, status);
        if (!found)
            chain.truncate(index);
        return found;
    }
    if (!listedBelow(path))
        return restart(path, status);
    const std::size_t before = chain.levels.size();
    auto found = descend(path, status);
    if (!found && errno == ENOENT && chain.levels.size() == before && removed(*chain.levels.back().directory))
        return restart(path, status);
    return found;
}

Location locate(const std::string& path)
{
    if (path.size() < PATH_MAX)
        return Location{Descriptor(AT_FDCWD), path};
    return inParent(path);
}

Location inParent(const std::string& path)
{
    std::string trimmed = path;
    // Without this, "/a/b/" would give an empty name; now it gives parent "/a" and name "b".
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos)
        return Location{Descriptor(AT_FDCWD), trimmed};
    return Location{Descriptor(openDirectory(slash == 0 ? "/" : trimmed.substr(0, slash))), trimmed.substr(slash + 1)};
}

int openDirectory(const std::string& path)
{
    if (path.size() < PATH_MAX)
        return open(path.c_str(), directoryFlags);
    Descriptor current(path[0] == '/' ? open("/", directoryFlags) : AT_FDCWD);
    std::size_t start = path[0] == '/' ? 1 : 0;
    while (current.valid() && start < path.size()) {
        std::size_t end = path.size();
        if (end - start >= PATH_MAX) {
            // Searching back from start + PATH_MAX - 1 keeps the piece at most PATH_MAX - 1
            // characters long, which leaves room for the terminator.
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) {
                errno = ENAMETOOLONG;
                return -1;
            }
        }
        // The next directory is opened before the assignment closes the previous one; a failure
        // gives -1 and ends the loop.
        current = Descriptor(openat(current.get(), path.substr(start, end - start).c_str(), directoryFlags));
        start = end + 1;
    }
    if (!current.valid())
        return -1;
    if (current.get() == AT_FDCWD)
        return open(".", directoryFlags);
    return current.release();
}

// The chain compares paths byte by byte, so a directory must be spelled one way. "/a/../b" fails
// at its second component, while names such as "..." and ".a" pass.
bool isFolded(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    if (path.size() == 1)
        return true;
    if (path.back() == '/')
        return false;
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::size_t length = end - start;
        if (length == 0 || (length == 1 && path[start] == '.') ||
            (length == 2 && path[start] == '.' && path[start + 1] == '.'))
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace DirectoryChain
