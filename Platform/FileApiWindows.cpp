// Windows: the file API over Platform/CallsWindows.h. Strings are UTF-8 in
// and out; buffers and results follow the Windows conventions, with lengths
// counted in bytes of UTF-8.
#include "Platform/FileApi.h"

#include "Platform/BufferText.h"
#include "Platform/CallsWindows.h"
#include "Platform/FileTimeTicks.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {


void fill(const WindowsCalls::Entry& entry, WIN32_FIND_DATAA& record)
{
    record.dwFileAttributes = entry.attributes;
    record.ftCreationTime = fileTimeOf(entry.creationTime);
    record.ftLastAccessTime = fileTimeOf(entry.accessTime);
    record.ftLastWriteTime = fileTimeOf(entry.writeTime);
    // The 64-bit size is spread over two 32-bit members: 0x100000005 bytes give high 1 and low 5.
    record.nFileSizeHigh = static_cast<DWORD>(entry.size >> 32);
    record.nFileSizeLow = static_cast<DWORD>(entry.size);
    // One byte stays reserved for the terminator, so a longer name is cut instead of overrunning
    // the buffer. A name of 259 UTF-16 units needs at most 777 bytes and fits whole in 3 *
    // MAX_PATH, which is 780.
    const std::size_t length = std::min(entry.name.size(), sizeof record.cFileName - 1);
    std::memcpy(record.cFileName, entry.name.data(), length);
    record.cFileName[length] = '\0';
}

} // namespace

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData)
{
    if (lpFileName == nullptr || *lpFileName == '\0')
        return INVALID_HANDLE_VALUE;
    WindowsCalls::Entry entry;
    const HANDLE handle = WindowsCalls::findFirst(lpFileName, entry);
    // The record is written only on success; after a failure it keeps what the caller had in it.
    if (handle != INVALID_HANDLE_VALUE)
        fill(entry, *lpFindFileData);
    return handle;
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData)
{
    WindowsCalls::Entry entry;
    // The handle is tested first, so the result of a failed FindFirstFileA can be passed in and
    // simply yields 0. When there is no next entry, the record still holds the previous one.
    if (hFindFile == INVALID_HANDLE_VALUE || !WindowsCalls::findNext(hFindFile, entry))
        return 0;
    fill(entry, *lpFindFileData);
    return 1;
}

BOOL FindClose(HANDLE hFindFile)
{
    return hFindFile != INVALID_HANDLE_VALUE && WindowsCalls::findClose(hFindFile);
}

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    // A null path becomes an empty string and so shares the failure return below with a path that
    // cannot be resolved.
    const std::string full = lpFileName == nullptr ? std::string() : WindowsCalls::fullPath(lpFileName);
    if (full.empty())
        return 0;
    const DWORD result = deliverText(full, nBufferLength, lpBuffer);
    // A result below the buffer size means the text was delivered with its terminator. Otherwise
    // the buffer holds no usable path, and *lpFilePart is left untouched.
    if (lpFilePart != nullptr && result < nBufferLength) {
        // For C:\dir\a.txt the last backslash is at 6, so the file part starts at lpBuffer + 7. A
        // path that ends in a backslash has no file part and gives null.
        const std::string::size_type last = full.find_last_of('\\');
        *lpFilePart = last == std::string::npos || last + 1 == full.size() ? nullptr : lpBuffer + last + 1;
    }
    return result;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const std::string current = WindowsCalls::currentDirectory();
    return current.empty() ? 0 : deliverText(current, nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    return lpPathName != nullptr && WindowsCalls::setCurrentDirectory(lpPathName);
}

DWORD GetFileAttributesA(LPCSTR lpFileName)
{
    return lpFileName == nullptr ? INVALID_FILE_ATTRIBUTES : WindowsCalls::attributes(lpFileName);
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists)
{
    // Any nonzero BOOL counts as true, hence the comparison with 0.
    return lpExistingFileName != nullptr && lpNewFileName != nullptr &&
           WindowsCalls::copyFile(lpExistingFileName, lpNewFileName, bFailIfExists != 0);
}

BOOL DeleteFileA(LPCSTR lpFileName)
{
    return lpFileName != nullptr && WindowsCalls::deleteFile(lpFileName);
}

BOOL CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    return lpPathName != nullptr && WindowsCalls::createDirectory(lpPathName);
}

BOOL RemoveDirectoryA(LPCSTR lpPathName)
{
    return lpPathName != nullptr && WindowsCalls::removeDirectory(lpPathName);
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    std::uint64_t local = 0;
    // The output is assigned only after the conversion succeeds, and the input has been read by
    // then, so both pointers may name the same FILETIME.
    if (!WindowsCalls::toLocalTime(ticksOf(*lpFileTime), local))
        return 0;
    *lpLocalFileTime = fileTimeOf(local);
    return 1;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    // SYSTEMTIME is filled by position below, and its day of the week comes before the day of the
    // month; keep that order when editing.
    WindowsCalls::CalendarTime fields{};
    if (!WindowsCalls::splitTime(ticksOf(*lpFileTime), fields))
        return 0;
    *lpSystemTime = SYSTEMTIME{fields.year, fields.month, fields.dayOfWeek, fields.day,
                               fields.hour, fields.minute, fields.second, fields.milliseconds};
    return 1;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    const std::uint64_t a = ticksOf(*lpFileTime1);
    const std::uint64_t b = ticksOf(*lpFileTime2);
    // Compares instead of subtracting: an unsigned difference would wrap, and narrowing it to LONG
    // could lose the sign.
    return a < b ? -1 : a > b ? 1 : 0;
}
