#pragma once
// OutputFile: an output stream over an open file descriptor (the program's
// standard output) that keeps the cause of its first failure.
//
// Text is gathered in a buffer of its own and written with the system's
// write call, all of it or until a write fails; a failure sets the stream's
// badbit and keeps the errno value, which error() returns (0 while nothing
// failed). A descriptor that is not open when the stream is made counts as
// failed with EBADF from the start, so a report to a closed standard output
// fails even when it has no byte to write. After a failure nothing more is
// written. close() flushes and closes the descriptor (unless it was never
// open), and a failure there is kept too. Not for use by several threads.

#include <cstddef>
#include <ostream>
#include <streambuf>

namespace Analyze {

class OutputFileBuffer : public std::streambuf {
public:
    explicit OutputFileBuffer(int descriptor);
    OutputFileBuffer(const OutputFileBuffer&) = delete;
    OutputFileBuffer& operator=(const OutputFileBuffer&) = delete;
    ~OutputFileBuffer() override;

    int error() const { return firstError; }
    // Writes what is buffered and closes the descriptor; false on failure.
    bool close();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    bool writeAll(const char* data, std::size_t size);
    bool flushBuffer();

    static constexpr std::size_t bufferSize = 1 << 16;
    int descriptor;
    bool open;
    int firstError = 0;
    char buffer[bufferSize];
};

class OutputFile : public std::ostream {
public:
    explicit OutputFile(int descriptor);

    int error() const { return buffer.error(); }
    // Flushes and closes; sets badbit and returns false when either fails.
    bool close();

private:
    OutputFileBuffer buffer;
};

} // namespace Analyze
