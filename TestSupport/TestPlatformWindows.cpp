// Test support, Windows: asks Wine's own entry points, where they exist.
#include "TestSupport/TestPlatform.h"

#include "Platform/CallsWindows.h"
#include "Platform/Wtf8.h"

#include <stdlib.h>
#include <windows.h>

using WindowsCalls::wideText;

bool runningUnderWine()
{
    // Wine's ntdll exports wine_get_version and the one of Windows does not, so finding the name
    // is the whole test. GetModuleHandleA takes no reference, so there is nothing to release.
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
    if (unixFileName == nullptr)
        return {};
    char* linuxPath = unixFileName(wideText(windowsPath).c_str());
    if (linuxPath == nullptr)
        return {};
    // Wine allocates the returned text on the process heap and leaves it to the caller, so it is
    // copied before it is freed.
    const std::string result = linuxPath;
    HeapFree(GetProcessHeap(), 0, linuxPath);
    return result;
}

bool setSystemAttributes(const std::string& path, std::uint32_t attributes)
{
    return SetFileAttributesW(wideText(path).c_str(), attributes) != 0;
}

namespace {

bool isReparsePoint(const std::wstring& path)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, so without the first comparison a missing path
    // would pass as a reparse point. The call reports on a link itself, not on its target, so a
    // link to nothing still counts.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Under Wine, CreateProcessW runs a Linux program named by its Linux path.
void runLinuxProgram(std::wstring command)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child))
        return;
    WaitForSingleObject(child.hProcess, 10000);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
}

} // namespace

// Tries the system call first, then ln through Wine, and judges both by whether `link` is a
// reparse point afterwards. Outside Wine, or when Wine cannot map the path, a failed first attempt
// is final.
bool makeDirectoryLink(const std::string& target, const std::string& link)
{
    const std::wstring wideLink = wideText(link);
    // The system call gets backslashes, so "a/b" becomes "a\b"; ln further down gets the unchanged
    // `target` with its slashes.
    std::wstring wideTarget = wideText(target);
    for (wchar_t& c : wideTarget)
        if (c == L'/')
            c = L'\\';
    constexpr DWORD directoryLink = 0x1, unprivileged = 0x2;
    // The call's own success is not enough: the link must also be seen on disk, or the ln route is
    // tried.
    if (CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), directoryLink | unprivileged) &&
        isReparsePoint(wideLink))
        return true;
    const std::string linuxLink = runningUnderWine() ? linuxPathOf(link) : std::string();
    if (linuxLink.empty())
        return false;
    runLinuxProgram(L"/bin/ln -s \"" + wideText(target) + L"\" \"" + wideText(linuxLink) + L"\"");
    // Wine may report the end of a Linux child before it has run: wait for
    // the link itself, for a bounded time.
    for (int i = 0; i < 200 && !isReparsePoint(wideLink); ++i)
        Sleep(25);
    return isReparsePoint(wideLink);
}

bool makeEntryNamed(const std::string& directory, const std::u16string& name, bool asDirectory)
{
    // Copies unit by unit, since wchar_t has 16 bits here too; an unpaired surrogate in `name`
    // reaches the system unchanged.
    const std::wstring path = wideText(directory) + L"\\" + std::wstring(name.begin(), name.end());
    if (asDirectory)
        return CreateDirectoryW(path.c_str(), nullptr) != 0;
    // CREATE_NEW fails when the name exists, as CreateDirectoryW does, so true means that this
    // call made the entry.
    const HANDLE file =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

namespace {

void removeLinuxLink(const std::wstring& link)
{
    const std::string linuxLink = linuxPathOf(utf16ToWtf8(std::u16string(link.begin(), link.end())));
    if (!linuxLink.empty())
        runLinuxProgram(L"/bin/rm -f \"" + wideText(linuxLink) + L"\"");
    // Waits up to about 5 s (200 times 25 ms) for the link to vanish, because the folder holding
    // it can be removed only once it is empty.
    for (int i = 0; i < 200 && GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(25);
}

// The standard library's walk would enter a directory link, so the tree is
// walked here: a reparse point is removed itself, never entered.
void removeTree(const std::wstring& path)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..")
                continue;
            const std::wstring child = path + L"\\" + name;
            // DeleteFileW refuses a read-only file, so that bit is cleared first: attributes 0x21
            // become 0x20.
            SetFileAttributesW(child.c_str(), entry.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
            const bool directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Tested before `directory`, because a directory link carries both bits and would
            // otherwise be entered and its target emptied.
            if ((entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                // Wine removes neither kind of link it cannot make.
                if (!RemoveDirectoryW(child.c_str()) && !DeleteFileW(child.c_str()) && runningUnderWine())
                    removeLinuxLink(child);
            } else if (directory)
                removeTree(child);
            else
                DeleteFileW(child.c_str());
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    // Works only on an empty folder, so it comes after the children are gone and the search handle
    // is closed.
    RemoveDirectoryW(path.c_str());
}

} // namespace

void removeTestTree(const std::string& path)
{
    removeTree(L"\\\\?\\" + wideText(path));
}

void setEnvironment(const std::string& name, const char* value)
{
    // The system and the C runtime each keep an environment, so both are set:
    // GetEnvironmentVariableW reads the first and getenv the second. Removal is asked for with
    // null here and with an empty text in _wputenv_s.
    SetEnvironmentVariableW(WindowsCalls::wideText(name).c_str(),
                            value ? WindowsCalls::wideText(value).c_str() : nullptr);
    _wputenv_s(WindowsCalls::wideText(name).c_str(), value ? WindowsCalls::wideText(value).c_str() : L"");
}
