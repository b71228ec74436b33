// Windows: the C runtime's descriptors, so that a descriptor in text mode
// (standard output, as the mock program's) writes each "\n" as "\r\n".
#include "Analyze/FileDescriptor.h"

#include <io.h>

#include <climits>

namespace Analyze {

bool descriptorIsOpen(int descriptor)
{
    return _get_osfhandle(descriptor) != -1;
}

long writeToDescriptor(int descriptor, const char* data, std::size_t size)
{
    const unsigned int piece = size > INT_MAX ? INT_MAX : static_cast<unsigned int>(size);
    return _write(descriptor, data, piece);
}

int closeDescriptor(int descriptor)
{
    return _close(descriptor);
}

} // namespace Analyze
