#pragma once
// A FILETIME as one 64-bit count of 100-nanosecond ticks since 1601 and
// back: the two halves joined and split in one place.

#include "Platform/FileApi.h"

#include <cstdint>

inline std::uint64_t ticksOf(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME fileTimeOf(std::uint64_t ticks)
{
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}
