#pragma once
// Internal to the POSIX file API: directories reached by descriptor rather
// than by path, so that no component of a walk is looked up through a link
// and no path length limit applies.
//
// Each thread keeps the chain of open descriptors of the directories that its
// listings are inside: the directory of the first listing, and below it the
// subdirectories that a listing of their parent delivered as directories,
// each opened relative to its parent with O_DIRECTORY | O_NOFOLLOW, so that
// one swapped for a link since is not entered. A listing of a path on the
// chain, or of such a subdirectory, finds the path's parent there. Any other
// path (the first one, one that names a link itself) is resolved from "/"
// or the current directory in pieces shorter than PATH_MAX, following links
// as the kernel does, and starts a new chain. Only a bounded number
// of the chain's descriptors stay open however deep it is; the others are
// opened again when needed, through ".." or by name, each step checked
// against the identity (device and inode) recorded when it was first opened.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <unordered_set>

namespace DirectoryChain {

// An owned descriptor, closed on destruction; AT_FDCWD and -1 are not closed.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd; }
    bool valid() const { return fd >= 0 || fd == AT_FDCWD; }
    // Closes the descriptor now; false when close reports an error.
    bool reset();
    // Hands the descriptor over to the caller without closing it.
    int release()
    {
        const int released = fd;
        fd = -1;
        return released;
    }

private:
    int fd;
};

// One open directory. Its stream is lent to one enumeration at a time.
class OpenDirectory {
public:
    explicit OpenDirectory(int fd) : descriptor(fd) {}
    OpenDirectory(const OpenDirectory&) = delete;
    OpenDirectory& operator=(const OpenDirectory&) = delete;
    ~OpenDirectory();

    int fd() const { return descriptor; }
    // Names that a listing of this directory delivered as directories (or
    // without a type): the walk may enter them.
    void noteDirectory(const char* name) { listedDirectories->insert(name); }
    bool listedAsDirectory(const std::string& name) const { return listedDirectories->count(name) != 0; }
    // Kept with the chain while the descriptor is closed and opened again.
    std::shared_ptr<std::unordered_set<std::string>> listedDirectories =
        std::make_shared<std::unordered_set<std::string>>();
    // A stream positioned at the directory's first entry: the directory's
    // own when it is free, else a fresh one that the caller closes (`owned`
    // is set then). Null on failure.
    DIR* openStream(bool& owned);
    void returnStream(DIR* stream, bool owned);

private:
    int descriptor;
    DIR* stream = nullptr; // owns `descriptor` once made
    bool lent = false;
};

// The directory at `path` for a listing, and its status now; null (errno
// set) when it cannot be opened or is no longer a directory reached without
// a link. Uses and updates the calling thread's chain.
std::shared_ptr<OpenDirectory> openForListing(const std::string& path, struct stat& status);

// A path as a directory descriptor and a name in it, for the *at calls:
// AT_FDCWD and the path itself when the path is shorter than PATH_MAX,
// otherwise the path's parent, opened in pieces, and its last component.
// Invalid (`directory` not valid) when the parent cannot be opened.
struct Location {
    Descriptor directory;
    std::string name;
};
Location locate(const std::string& path);
// Always the parent (AT_FDCWD for a bare name) and the last component.
Location inParent(const std::string& path);

// Opens `path` as a directory in pieces shorter than PATH_MAX, following
// links as the kernel does; -1 on failure.
int openDirectory(const std::string& path);

// True for an absolute path already in folded form: no empty, "." or ".."
// component and no trailing "/" ("/" itself included).
bool isFolded(const std::string& path);

} // namespace DirectoryChain
