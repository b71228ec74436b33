// POSIX: the file is looked at by name before it is opened, so that a device
// or FIFO is refused without being opened at all, and then opened with
// O_NONBLOCK and checked again on the open descriptor, so that one swapped
// in between is refused too and an open never waits for a FIFO's writer.
#include "Platform/RegularFile.h"

#include "Platform/DirectoryChainPosix.h"
#include "Platform/ErrorText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <new>

namespace {

ReadResult failed(int error)
{
    return ReadResult{ReadOutcome::Failed, errorText(static_cast<unsigned long>(error)), 0};
}

ReadResult outcome(ReadOutcome what, std::uint64_t size = 0)
{
    return ReadResult{what, {}, size};
}

} // namespace

ReadResult readRegularFile(const std::string& path, std::uint64_t limit, FileContents& contents)
{
    contents = FileContents{};
    // Short paths are opened as they are; longer ones from their parent,
    // opened piecewise, so any depth that a listing reaches can be read.
    const DirectoryChain::Location where = DirectoryChain::locate(path);
    if (!where.directory.valid())
        return failed(errno);
    struct stat status;
    if (fstatat(where.directory.get(), where.name.c_str(), &status, 0) != 0)
        return failed(errno);
    if (!S_ISREG(status.st_mode))
        return outcome(ReadOutcome::NotRegular);
    const DirectoryChain::Descriptor file(
        openat(where.directory.get(), where.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid())
        return failed(errno);
    if (fstat(file.get(), &status) != 0)
        return failed(errno);
    if (!S_ISREG(status.st_mode))
        return outcome(ReadOutcome::NotRegular);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > limit || size > std::numeric_limits<std::size_t>::max() / 2)
        return outcome(ReadOutcome::TooLarge, size);

    // A buffer that cannot be had is the run's failure, not the file's.
    std::unique_ptr<char[]> bytes(new char[size == 0 ? 1 : std::size_t(size)]);
    std::size_t got = 0;
    while (got < size) {
        // In pieces of at most 1 GiB: some systems refuse larger reads.
        const std::size_t want = std::min<std::uint64_t>(size - got, std::uint64_t(1) << 30);
        const ssize_t n = read(file.get(), bytes.get() + got, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(errno);
        if (n == 0)
            break; // shrunk since it was opened
        got += std::size_t(n);
    }
    // One more read shows an error that a file reporting a size of 0 (or
    // one that shrank) gives only when read; what it returns is not kept.
    if (got == size) {
        char probe;
        ssize_t n;
        do
            n = read(file.get(), &probe, 1);
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return failed(errno);
    }
    contents.bytes = std::move(bytes);
    contents.size = got;
    return outcome(ReadOutcome::Read);
}
