// Windows: reserved address space, with only its last pages committed.
#include "TestSupport/TailBackedMemory.h"

#include <windows.h>

TailBackedMemory::TailBackedMemory(std::size_t size, std::size_t backed) : length(size)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::size_t page = system.dwPageSize;
    // A whole page after the span, so the span may end in mid-page.
    const std::size_t tail = (backed + page - 1) / page * page + page;
    mapped = (size + page - 1) / page * page + page;
    mapping = static_cast<char*>(VirtualAlloc(nullptr, mapped, MEM_RESERVE, PAGE_NOACCESS));
    if (mapping == nullptr)
        return;
    if (VirtualAlloc(mapping + mapped - tail, tail, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        return;
    // The span ends where the extra page begins, whatever its size.
    base = mapping + (mapped - page) - size;
}

TailBackedMemory::~TailBackedMemory()
{
    if (mapping != nullptr)
        VirtualFree(mapping, 0, MEM_RELEASE);
}
