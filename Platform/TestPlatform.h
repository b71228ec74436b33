#pragma once
// Test support: where the platforms rightly differ, tests pick their
// expectation with these.

#include <string>

#ifdef _WIN32
#include "Platform/FileApi.h"

#include <vector>
#else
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

// The Windows build runs here under Wine, which adds rules of its own: the
// Linux root is drive Z:, and a path that begins with "/" is a Linux path.
inline bool runningUnderWine()
{
#ifdef _WIN32
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

// Under Wine, the Linux path of a Windows path; empty elsewhere, and when Wine
// cannot map it.
inline std::string linuxPathOf(const std::string& windowsPath)
{
#ifdef _WIN32
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    const auto unixFileName =
        kernel32 == nullptr ? nullptr
                            : reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
                                  GetProcAddress(kernel32, "wine_get_unix_file_name")));
    const int length = MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, nullptr, 0);
    if (unixFileName == nullptr || length == 0)
        return {};
    std::vector<wchar_t> wide(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), length);
    char* linuxPath = unixFileName(wide.data());
    if (linuxPath == nullptr)
        return {};
    const std::string result = linuxPath;
    HeapFree(GetProcessHeap(), 0, linuxPath);
    return result;
#else
    (void)windowsPath;
    return {};
#endif
}
