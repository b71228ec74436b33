#pragma once
// readRegularFile: the whole contents of one regular file, in one buffer of
// the file's size.
//
// Only a regular file (on Windows, a disk file) is read: anything else (a
// FIFO, socket or device, also when reached through a link, and on Windows a
// device name such as NUL or CON) is refused as NotRegular without reading a
// byte, and opening never blocks, whatever the file is. The size is the one
// that the open file reports; a file that grows while it is read is read up
// to that size, one that shrinks up to its new end. A size above `limit` is
// refused as TooLarge before anything is allocated; a buffer of the size that
// cannot be allocated throws std::bad_alloc. Links to files are
// followed; paths have no length limit (on POSIX a long path is opened
// piecewise through directory descriptors, as listings are). Blocks on the
// file system; safe to call from several threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

enum class ReadOutcome {
    Read,
    NotRegular,
    TooLarge,
    Failed, // could not be opened or read: `reason` says why
};

struct FileContents {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;

    std::string_view text() const { return std::string_view(bytes.get(), size); }
};

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::Failed;
    std::string reason;      // Failed: the system's description of the error
    std::uint64_t size = 0;  // TooLarge: the file's size
};

ReadResult readRegularFile(const std::string& path, std::uint64_t limit, FileContents& contents);
