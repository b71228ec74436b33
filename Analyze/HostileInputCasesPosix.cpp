// POSIX: special files, directly and through links, permissions (which bite
// only for a user other than root), a read that fails, and a path longer
// than PATH_MAX.
#include "Analyze/HostileInput.h"

#include "TestSupport/TestLongPaths.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace {

// Expected error text for a path that exists but is a FIFO, socket, device or directory. A link is
// named by its own path, not by its target's.
std::string notRegular(const std::string& path)
{
    return errLine(path + ": not a regular file");
}

// Makes the special file or link; the setup is skipped when that fails.
HostileSetup made(const TestFolder& tree, bool ok, const std::string& expectedErr, const char* what)
{
    // The expected message is filled in even when the case is skipped; the test looks at skip
    // first and then ignores the rest.
    HostileSetup setup{tree.path(), expectedErr, {}};
    if (!ok)
        setup.skip = std::string("cannot make ") + what + " here";
    return setup;
}

// Binding is what creates the socket's file, so neither listen nor a peer is needed. Returns false
// when the path is too long or a call fails, and the case is then skipped.
bool makeSocket(const std::string& path)
{
    sockaddr_un address{};
    // Equality is refused too, because the copy below takes the terminating null along: where
    // sun_path has 108 bytes, a path of 107 characters fits and one of 108 does not.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = s >= 0 && bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (s >= 0)
        close(s); // the socket file stays
    return bound;
}

} // namespace

// The fields of a row are its name, its setup, the exit status, the start of the summary, the
// summary's tail and whether to run unprivileged. The test writes a.h before it calls the setup,
// and that is the one file most rows still count.
std::vector<HostileCase> platformHostileCases()
{
    // Starts with a blank because the test puts " s" before it, so the summary must end in " s (1
    // file could not be read)".
    const char* const oneUnread = " (1 file could not be read)";
    std::vector<HostileCase> cases;
    cases.push_back({"a FIFO named x.h",
                     [](const TestFolder& tree) {
                         // A blocking open of a FIFO for reading waits for a writer, and none
                         // comes here.
                         return made(tree, mkfifo((tree / "x.h").c_str(), 0644) == 0, notRegular(tree / "x.h"),
                                     "a FIFO");
                     },
                     1, "1 file analysed, 1 type found", oneUnread});
    cases.push_back({"a link to a FIFO",
                     [](const TestFolder& tree) {
                         // The link's target is relative to the link's own folder. The FIFO's name
                         // does not match *.h, so only the link is reported.
                         const bool ok = mkfifo((tree / "fifo").c_str(), 0644) == 0 &&
                                         symlink("fifo", (tree / "x.h").c_str()) == 0;
                         return made(tree, ok, notRegular(tree / "x.h"), "a FIFO");
                     },
                     1, "1 file analysed, 1 type found", oneUnread});
    cases.push_back({"a link to /dev/zero",
                     [](const TestFolder& tree) {
                         // symlink succeeds for a missing target too, so access comes first;
                         // otherwise the case could run on a dangling link.
                         return made(tree, access("/dev/zero", F_OK) == 0 &&
                                               symlink("/dev/zero", (tree / "x.h").c_str()) == 0,
                                     notRegular(tree / "x.h"), "a link to /dev/zero");
                     },
                     1, "1 file analysed, 1 type found", oneUnread});
    cases.push_back({"a socket named x.h",
                     [](const TestFolder& tree) {
                         return made(tree, makeSocket(tree / "x.h"), notRegular(tree / "x.h"), "a socket");
                     },
                     1, "1 file analysed, 1 type found", oneUnread});
    cases.push_back({"a link to a directory named x.h",
                     [](const TestFolder& tree) {
                         // The directory stays empty, so a run that followed the link would gain
                         // no file, but would lack the expected message.
                         tree.makeDirectory("d");
                         return made(tree, symlink("d", (tree / "x.h").c_str()) == 0, notRegular(tree / "x.h"),
                                     "a link");
                     },
                     1, "1 file analysed, 1 type found", oneUnread});
    cases.push_back({"a read that fails with EIO (/proc/self/mem)",
                     [](const TestFolder& tree) {
                         // /proc/self means the process that opens it, so the analyser reads its
                         // own memory from address 0, which is not mapped, and the read fails
                         // after a successful open.
                         return made(tree, access("/proc/self/mem", F_OK) == 0 &&
                                               symlink("/proc/self/mem", (tree / "mem.h").c_str()) == 0,
                                     errLine("cannot read " + (tree / "mem.h") + ": Input/output error"),
                                     "a link to /proc/self/mem");
                     },
                     1, "1 file analysed, 1 type found", oneUnread});
    cases.push_back({"a file without read permission",
                     [](const TestFolder& tree) {
                         // Written before the mode is taken away. Mode 0 shuts out the owner as
                         // well but not root, hence the true at the row's end.
                         tree.write("locked.h", "struct Locked {};\n");
                         return made(tree, chmod((tree / "locked.h").c_str(), 0) == 0,
                                     errLine("cannot read " + (tree / "locked.h") + ": Permission denied"),
                                     "a locked file");
                     },
                     1, "1 file analysed, 1 type found", oneUnread, true});
    cases.push_back({"a subdirectory without read permission",
                     [](const TestFolder& tree) {
                         tree.write("sub/b.h", "struct B {};\n");
                         // The file inside is made first, since nothing can be created in the
                         // folder afterwards. It is never found, so it is missing from the count.
                         return made(tree, chmod((tree / "sub").c_str(), 0) == 0,
                                     errLine("cannot list " + (tree / "sub") + ": Permission denied"),
                                     "a locked folder");
                     },
                     1, "1 file analysed, 1 type found", " (1 folder could not be listed)", true});
    cases.push_back({"a ROOT that cannot be listed",
                     [](const TestFolder& tree) {
                         // 0311 takes away reading but leaves search permission: names in the
                         // folder can be opened but not listed. So a.h is not found either and the
                         // count is 0.
                         HostileSetup setup = made(tree, chmod(tree.path().c_str(), 0311) == 0,
                                                   errLine("cannot list " + tree.path() + ": Permission denied"),
                                                   "a locked folder");
                         return setup;
                     },
                     1, "0 files analysed, 0 types found", " (1 folder could not be listed)", true});
    cases.push_back({"a file deeper than PATH_MAX",
                     [](const TestFolder& tree) {
                         const std::string name(200, 'd');
                         // With a PATH_MAX of 4096 this is 20 + 2 = 22 levels, and 22 names of 200
                         // characters with their separators make 4422.
                         const int depth = PATH_MAX / 200 + 2;
                         bool ok = LongPaths::makeChain(tree.path(), depth, name, "x.txt");
                         const int deepest = ok ? LongPaths::openChain(tree.path(), depth, name) : -1;
                         // A path this long is refused by open, so the file is made by its short
                         // name relative to the deepest folder's descriptor. A failed chain passes
                         // on as -1.
                         const int file = deepest < 0 ? -1 : openat(deepest, "deep.h", O_WRONLY | O_CREAT, 0644);
                         const char text[] = "struct Deep {};\n";
                         // Replaces the earlier value without losing a failure, since file is only
                         // valid when the steps before it worked. A short write counts as failure.
                         ok = file >= 0 && write(file, text, sizeof text - 1) == ssize_t(sizeof text - 1);
                         if (file >= 0)
                             close(file);
                         if (deepest >= 0)
                             close(deepest);
                         return made(tree, ok, "", "a deep tree");
                     },
                     0, "2 files analysed, 2 types found", ""});
    return cases;
}
