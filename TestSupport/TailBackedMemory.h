#pragma once
// Test support: a span of address space of which only the last bytes can be
// used; touching any byte before them faults at once. For tests of code that
// takes texts of some GiB and must only look at their end: no memory is
// spent on the rest, and a read that strays back to the start crashes the
// test instead of passing unseen or running for minutes.

#include <cstddef>

class TailBackedMemory {
public:
    // `size` bytes, the last `backed` of them (rounded up to whole pages)
    // readable and writable and zero. data() is null when the system refuses.
    TailBackedMemory(std::size_t size, std::size_t backed);
    TailBackedMemory(const TailBackedMemory&) = delete;
    TailBackedMemory& operator=(const TailBackedMemory&) = delete;
    ~TailBackedMemory();

    char* data() const { return base; }
    std::size_t size() const { return length; }

private:
    char* base = nullptr;
    char* mapping = nullptr;
    std::size_t mapped = 0;
    std::size_t length = 0;
};
