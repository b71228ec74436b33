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

// Defined in TestSupport/TestPlatform*.cpp.

// The Windows build runs here under Wine, which adds rules of its own: the
// Linux root is drive Z:, and a path that begins with "/" is a Linux path.
bool runningUnderWine();

// Under Wine, the Linux path of a Windows path (UTF-8); empty elsewhere, and
// when Wine cannot map it.
std::string linuxPathOf(const std::string& windowsPath);

// Windows: sets the attribute bits of `path` (UTF-8) with the system's own
// call; true when it succeeded. Always false elsewhere.
bool setSystemAttributes(const std::string& path, std::uint32_t attributes);

// Makes `link`, a symbolic link to the directory `target` (relative to the
// link's folder, with "/" between components); true when `link` then is a
// link. Windows: through the system's call where it can; under Wine, which
// cannot, with ln(1) on the Linux side of the drive.
bool makeDirectoryLink(const std::string& target, const std::string& link);

// Windows: makes the file (or directory) `name`, any 16-bit units, in
// `directory` with the system's own wide calls; true when it succeeded.
// Always false elsewhere.
bool makeEntryNamed(const std::string& directory, const std::u16string& name, bool asDirectory);

// Sets the environment variable `name` of this process to `value` (UTF-8),
// or removes it when `value` is null.
void setEnvironment(const std::string& name, const char* value);

// Removes the folder `path` and all it holds, links themselves and never what
// they point to; permissions that a test took away are given back first, so
// the removal cannot be refused.
void removeTestTree(const std::string& path);
