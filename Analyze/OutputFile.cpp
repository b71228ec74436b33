/*
 * Gathers stream output in a fixed buffer and passes it to a file descriptor in order, until the
 * first failure. Text arrives through xsputn() or overflow(), and both reach the descriptor only
 * through writeAll(). They share firstError: once it is set, writeAll() refuses further text, so
 * each later flush fails too.
 */
#include "Analyze/OutputFile.h"

#include "Analyze/FileDescriptor.h"

#include <cerrno>
#include <cstring>

namespace Analyze {

OutputFileBuffer::OutputFileBuffer(int descriptor) : descriptor(descriptor), open(descriptorIsOpen(descriptor))
{
    if (!open)
        firstError = EBADF;
    setp(buffer, buffer + bufferSize);
}

OutputFileBuffer::~OutputFileBuffer()
{
    // Leaves the descriptor open and drops the result; only close() reports a failure of this last
    // write.
    flushBuffer();
}

bool OutputFileBuffer::writeAll(const char* data, std::size_t size)
{
    if (firstError != 0)
        return false;
    // A write may take only part: if 60 of 100 bytes go out, the next round sends the other 40.
    while (size != 0) {
        const long written = writeToDescriptor(descriptor, data, size);
        if (written < 0) {
            firstError = errno;
            return false;
        }
        if (written == 0) { // no progress and no errno: not worth another try
            firstError = EIO;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool OutputFileBuffer::flushBuffer()
{
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    // Only the pointers are reset, so the bytes are still there to write; if that fails they are
    // dropped, not kept for another try.
    setp(buffer, buffer + bufferSize);
    return writeAll(buffer, pending);
}

OutputFileBuffer::int_type OutputFileBuffer::overflow(int_type c)
{
    if (!flushBuffer())
        return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize OutputFileBuffer::xsputn(const char* s, std::streamsize n)
{
    const std::size_t size = static_cast<std::size_t>(n);
    if (size <= static_cast<std::size_t>(epptr() - pptr())) {
        std::memcpy(pptr(), s, size);
        pbump(static_cast<int>(size));
        return n;
    }
    // A large piece goes out directly, after what was gathered before it.
    if (!flushBuffer() || !writeAll(s, size))
        return 0;
    return n;
}

int OutputFileBuffer::sync()
{
    return flushBuffer() ? 0 : -1;
}

bool OutputFileBuffer::close()
{
    bool done = flushBuffer();
    if (open) {
        // Cleared first, so that a second close() cannot close a descriptor number since reused.
        open = false;
        if (closeDescriptor(descriptor) != 0 && firstError == 0) {
            firstError = errno;
            done = false;
        }
    }
    return done && firstError == 0;
}

OutputFile::OutputFile(int descriptor) : std::ostream(nullptr), buffer(descriptor)
{
    // The base is built before `buffer`, hence the null pointer above; rdbuf() also clears the
    // badbit that it caused.
    rdbuf(&buffer);
}

bool OutputFile::close()
{
    if (!buffer.close()) {
        setstate(std::ios::badbit);
        return false;
    }
    return true;
}

} // namespace Analyze
