#pragma once
// Test support: where the platforms rightly differ, tests pick their
// expectation with these.

#include <cstdint>
#include <string>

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

// Defined in Platform/TestPlatform*.cpp (the PlatformTestSupport library).

// The Windows build runs here under Wine, which adds rules of its own: the
// Linux root is drive Z:, and a path that begins with "/" is a Linux path.
bool runningUnderWine();

// Under Wine, the Linux path of a Windows path (UTF-8); empty elsewhere, and
// when Wine cannot map it.
std::string linuxPathOf(const std::string& windowsPath);

// Windows: sets the attribute bits of `path` (UTF-8) with the system's own
// call; true when it succeeded. Always false elsewhere.
bool setSystemAttributes(const std::string& path, std::uint32_t attributes);
