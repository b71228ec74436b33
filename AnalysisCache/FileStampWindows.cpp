/*
 * Works on a file through a handle opened for its attributes, not its content. System times arrive
 * as 100 ns ticks from 1601 and become nanoseconds since 1970, for file times and the clock alike,
 * so that the two can be compared. Setting a time converts the other way.
 */
#include "AnalysisCache/FileStamp.h"

#include "Platform/Wtf8.h"

#include <windows.h>

namespace AnalysisCache {

namespace {

// FILETIME and LARGE_INTEGER times count 100 ns from 1601.
constexpr std::int64_t ticksFrom1601To1970 = 116444736000000000LL;

std::int64_t nanoseconds(std::int64_t ticks)
{
    return (ticks - ticksFrom1601To1970) * 100;
}

// FILE_FLAG_BACKUP_SEMANTICS lets directories be opened too, so stampOf() has to refuse them by
// attribute. All three sharing modes are given, so that this handle does not bar others from
// reading, writing or deleting the file.
HANDLE openForAttributes(const std::string& path, DWORD access)
{
    const std::u16string wide = wtf8ToUtf16(path);
    return CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

} // namespace

std::optional<FileStamp> stampOf(const std::string& path)
{
    const HANDLE h = openForAttributes(path, FILE_READ_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    // The attributes are tested last because the first call fills them.
    const bool ok = GetFileInformationByHandle(h, &info) != 0 &&
                    GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) != 0 &&
                    (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    FileStamp stamp;
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.modified = nanoseconds(basic.LastWriteTime.QuadPart);
    stamp.changed = nanoseconds(basic.ChangeTime.QuadPart);
    stamp.device = info.dwVolumeSerialNumber;
    stamp.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stamp;
}

std::int64_t stampClockNow()
{
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return nanoseconds((static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

bool setModifiedTime(const std::string& path, std::int64_t ns)
{
    const HANDLE h = openForAttributes(path, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // Whole ticks only: 250 ns becomes 2 ticks and reads back as 200 ns.
    const std::int64_t ticks = ns / 100 + ticksFrom1601To1970;
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFF);
    t.dwHighDateTime = static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32);
    const bool ok = SetFileTime(h, nullptr, nullptr, &t) != 0;
    CloseHandle(h);
    return ok;
}

} // namespace AnalysisCache
