// POSIX: write(2), close(2) and fcntl(2) on the descriptor itself.
#include "Analyze/FileDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace Analyze {

bool descriptorIsOpen(int descriptor)
{
    // Another error than EBADF still means that the descriptor exists.
    return fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

long writeToDescriptor(int descriptor, const char* data, std::size_t size)
{
    for (;;) {
        const ssize_t written = write(descriptor, data, size);
        // A short write is returned as it is, so the caller must go on with the remaining bytes
        // itself.
        if (written != -1 || errno != EINTR)
            return static_cast<long>(written);
    }
}

int closeDescriptor(int descriptor)
{
    return close(descriptor);
}

} // namespace Analyze
