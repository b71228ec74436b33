#pragma once
// The few calls on a file descriptor that OutputFile needs, each reporting a
// failure through errno as the C library does.

#include <cstddef>

namespace Analyze {

bool descriptorIsOpen(int descriptor);
// Writes at most `size` bytes; the number written, or -1 and errno set. A
// write interrupted by a signal before anything was written is retried.
long writeToDescriptor(int descriptor, const char* data, std::size_t size);
// 0, or -1 and errno set.
int closeDescriptor(int descriptor);

} // namespace Analyze
