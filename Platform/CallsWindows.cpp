// Windows: the only file of the layer that includes <windows.h>. Every path
// goes to the system as UTF-16; see Platform/CallsWindows.h.
#include "Platform/CallsWindows.h"

#include "Platform/ErrorText.h"
#include "Platform/ListingError.h"
#include "Platform/Wtf8.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cwchar>

namespace {

// Why this thread's last enumeration could not read its directory, or 0.
// A code, not its text: a thread-local with a destructor hangs the exit of
// a MinGW program.
thread_local DWORD listingError = 0;

// An enumeration that found no (more) entries ended normally; any other
// error is kept.
void noteListingError(DWORD error)
{
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES)
        listingError = error;
}

} // namespace

std::string errorText(unsigned long code)
{
    wchar_t* message = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&message),
                                        0, nullptr);
    std::wstring text(message != nullptr ? message : L"", length);
    if (message != nullptr)
        LocalFree(message);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "error " + std::to_string(code);
    return utf16ToWtf8(std::u16string(text.begin(), text.end()));
}

std::string lastListingError()
{
    return listingError == 0 ? std::string() : errorText(listingError);
}

namespace WindowsCalls {

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string units = wtf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(const wchar_t* units, std::size_t count)
{
    return utf16ToWtf8(std::u16string(units, units + count));
}

std::string narrow(const std::wstring& units)
{
    return narrow(units.data(), units.size());
}

bool startsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, std::wcslen(prefix), prefix) == 0;
}

// A text that a call writes into a buffer, grown to the size it asks for.
template <typename Fill>
std::wstring readText(Fill fill)
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = fill(static_cast<DWORD>(buffer.size()), &buffer[0]);
        if (length == 0)
            return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

std::wstring fullPathOf(const std::wstring& path)
{
    return readText([&](DWORD size, wchar_t* buffer) { return GetFullPathNameW(path.c_str(), size, buffer, nullptr); });
}

// The absolute, prefixed form of `path`. The system folds "." and "..",
// turns "/" into "\" and resolves against the current directory first: a
// prefixed path is taken literally.
std::wstring prefixed(const std::wstring& path)
{
    if (startsWith(path, L"\\\\?\\") || startsWith(path, L"\\\\.\\"))
        return path;
    // The last name is kept out of the folding, which takes a name such as
    // NUL, CON.h or "x." for a device or drops its trailing dots, and so
    // would reach something else than the entry that a listing gave.
    const std::wstring::size_type split = path.find_last_of(L"\\/");
    const std::wstring last = split == std::wstring::npos ? path : path.substr(split + 1);
    std::wstring full;
    if (!last.empty() && last != L"." && last != L".." && last.find(L':') == std::wstring::npos) {
        full = fullPathOf(split == std::wstring::npos ? std::wstring(L".") : path.substr(0, split + 1));
        if (!full.empty())
            full += (full.back() == L'\\' ? L"" : L"\\") + last;
    } else {
        full = fullPathOf(path.empty() ? L"." : path);
    }
    if (full.empty())
        return path;
    if (startsWith(full, L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 2 && full[1] == L':')
        return L"\\\\?\\" + full;
    return full;
}

std::uint64_t ticks(const FILETIME& time)
{
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME fileTime(std::uint64_t ticks)
{
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(ticks);
    time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return time;
}

// A reparse point is never entered as a directory.
std::uint32_t visibleAttributes(DWORD attributes)
{
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY);
    return attributes;
}

void fill(const WIN32_FIND_DATAW& record, Entry& entry)
{
    entry.attributes = visibleAttributes(record.dwFileAttributes);
    entry.creationTime = ticks(record.ftCreationTime);
    entry.accessTime = ticks(record.ftLastAccessTime);
    entry.writeTime = ticks(record.ftLastWriteTime);
    entry.size = (static_cast<std::uint64_t>(record.nFileSizeHigh) << 32) | record.nFileSizeLow;
    entry.name = narrow(record.cFileName, std::wcslen(record.cFileName));
}

} // namespace

std::wstring systemPath(const std::string& path)
{
    return prefixed(wide(path));
}

// The directory part is made absolute and prefixed; the pattern after it is
// passed as it is, since folding would drop a trailing dot from "*.".
void* findFirst(const std::string& spec, Entry& entry)
{
    std::string::size_type split = spec.find_last_of("\\/");
    if (split == std::string::npos && spec.size() >= 2 && spec[1] == ':')
        split = 1; // "C:*.h": the current directory of drive C:
    const std::string directory = split == std::string::npos ? std::string(".") : spec.substr(0, split + 1);
    std::wstring full = systemPath(directory);
    if (full.empty() || full.back() != L'\\')
        full += L'\\';
    full += wide(split == std::string::npos ? spec : spec.substr(split + 1));
    WIN32_FIND_DATAW record;
    listingError = 0;
    const HANDLE handle = FindFirstFileW(full.c_str(), &record);
    if (handle != INVALID_HANDLE_VALUE)
        fill(record, entry);
    else
        noteListingError(GetLastError());
    return handle;
}

bool findNext(void* handle, Entry& entry)
{
    WIN32_FIND_DATAW record;
    if (!FindNextFileW(handle, &record)) {
        noteListingError(GetLastError());
        return false;
    }
    fill(record, entry);
    return true;
}

bool findClose(void* handle)
{
    return FindClose(handle) != 0;
}

std::string fullPath(const std::string& spec)
{
    return spec.empty() ? std::string() : narrow(fullPathOf(wide(spec)));
}

std::string currentDirectory()
{
    std::wstring current =
        readText([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
    if (startsWith(current, L"\\\\?\\UNC\\"))
        current = L"\\\\" + current.substr(8);
    else if (startsWith(current, L"\\\\?\\"))
        current = current.substr(4);
    return narrow(current);
}

bool setCurrentDirectory(const std::string& path)
{
    return !path.empty() && SetCurrentDirectoryW(wide(path).c_str()) != 0;
}

std::uint32_t attributes(const std::string& path)
{
    return path.empty() ? INVALID_FILE_ATTRIBUTES : visibleAttributes(GetFileAttributesW(systemPath(path).c_str()));
}

bool copyFile(const std::string& from, const std::string& to, bool failIfExists)
{
    return !from.empty() && !to.empty() &&
           CopyFileW(systemPath(from).c_str(), systemPath(to).c_str(), failIfExists ? TRUE : FALSE) != 0;
}

bool deleteFile(const std::string& path)
{
    return !path.empty() && DeleteFileW(systemPath(path).c_str()) != 0;
}

bool createDirectory(const std::string& path)
{
    return !path.empty() && CreateDirectoryW(systemPath(path).c_str(), nullptr) != 0;
}

bool removeDirectory(const std::string& path)
{
    return !path.empty() && RemoveDirectoryW(systemPath(path).c_str()) != 0;
}

bool toLocalTime(std::uint64_t utc, std::uint64_t& local)
{
    const FILETIME in = fileTime(utc);
    FILETIME out;
    if (!FileTimeToLocalFileTime(&in, &out))
        return false;
    local = ticks(out);
    return true;
}

bool splitTime(std::uint64_t time, CalendarTime& fields)
{
    const FILETIME in = fileTime(time);
    SYSTEMTIME out;
    if (!FileTimeToSystemTime(&in, &out))
        return false;
    fields = CalendarTime{out.wYear, out.wMonth, out.wDayOfWeek, out.wDay,
                          out.wHour, out.wMinute, out.wSecond, out.wMilliseconds};
    return true;
}

} // namespace WindowsCalls
