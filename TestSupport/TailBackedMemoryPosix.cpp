// POSIX: an inaccessible mapping, with its last pages made accessible.
#include "TestSupport/TailBackedMemory.h"

#include <sys/mman.h>
#include <unistd.h>

TailBackedMemory::TailBackedMemory(std::size_t size, std::size_t backed) : length(size)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A whole page after the span, so the span may end in mid-page.
    const std::size_t tail = (backed + page - 1) / page * page + page;
    mapped = (size + page - 1) / page * page + page;
    void* made = mmap(nullptr, mapped, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (made == MAP_FAILED)
        return;
    mapping = static_cast<char*>(made);
    if (mprotect(mapping + mapped - tail, tail, PROT_READ | PROT_WRITE) != 0)
        return;
    // The span ends where the extra page begins, whatever its size.
    base = mapping + (mapped - page) - size;
}

TailBackedMemory::~TailBackedMemory()
{
    if (mapping != nullptr)
        munmap(mapping, mapped);
}
