#pragma once
// Test support: where the platforms rightly differ, tests pick their
// expectation with these.

#ifndef _WIN32
#include <unistd.h>
#endif

#ifdef _WIN32
constexpr bool onWindows = true;
#else
constexpr bool onWindows = false;
#endif

// Permissions do not bite for root, so tests that need them skip there.
inline bool runningAsRoot()
{
#ifdef _WIN32
    return false;
#else
    return geteuid() == 0;
#endif
}
