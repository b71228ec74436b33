// Test support, Windows: asks Wine's own entry points, where they exist.
#include "Platform/TestPlatform.h"

#include "Platform/Wtf8.h"

#include <windows.h>

namespace {

// Converting through wtf8ToUtf16 keeps a lone surrogate in a name intact. Copying unit by unit
// fits because wchar_t has 16 bits on Windows.
std::wstring wide(const std::string& text)
{
    const std::u16string units = wtf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

} // namespace

bool runningUnderWine()
{
    // GetModuleHandleA takes no reference on the module, so there is nothing to release.
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::string linuxPathOf(const std::string& windowsPath)
{
    using UnixFileName = char*(CDECL*)(LPCWSTR);
    const HMODULE kernel32 = GetModuleHandleA("kernel32.dll");
    const auto unixFileName =
        kernel32 == nullptr ? nullptr
                            : reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(
                                  GetProcAddress(kernel32, "wine_get_unix_file_name")));
    // Without the export this is no Wine, which gives the empty result.
    if (unixFileName == nullptr)
        return {};
    char* linuxPath = unixFileName(wide(windowsPath).c_str());
    if (linuxPath == nullptr)
        return {};
    // The text must be copied before HeapFree releases the buffer it lives in.
    const std::string result = linuxPath;
    HeapFree(GetProcessHeap(), 0, linuxPath);
    return result;
}

bool setSystemAttributes(const std::string& path, std::uint32_t attributes)
{
    // The system call returns nonzero on success.
    return SetFileAttributesW(wide(path).c_str(), attributes) != 0;
}
