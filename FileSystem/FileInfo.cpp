/*
 * Looks up one entry, copies its name, attributes, write time and size into fields, and answers
 * every later query from those. The write time is kept as one 64-bit tick count and turned back
 * into a FILETIME for the date text and for comparing ages. Age and name are compared
 * independently, so two entries can be equal by name while one is earlier.
 */
#include "FileSystem/FileInfo.h"

#include "FileSystem/Path.h"
#include "Platform/FileApi.h"
#include "Platform/FileTimeTicks.h"

#include <cstdio>

namespace FileSystem {

namespace {

std::string twoDigits(unsigned value)
{
    char text[8];
    // The width is a minimum: 7 gives "07", while a year such as 2024 keeps its four digits.
    std::snprintf(text, sizeof text, "%02u", value);
    return text;
}

} // namespace

// Everything that the queries read is copied out of the find record here, so
// that the snapshot is complete before the lookup ends (on POSIX the record
// fetches the entry's status on first use).
FileInfo::FileInfo(const std::string& fileSpec)
{
    WIN32_FIND_DATAA record{};
    const HANDLE handle = FindFirstFileA(fileSpec.c_str(), &record);
    // Leaves the fields at their initial values, which form the empty entry; there is no handle to
    // close.
    if (handle == INVALID_HANDLE_VALUE)
        return;
    isGood = true;
    fileName = record.cFileName;
    attributes = static_cast<std::uint32_t>(record.dwFileAttributes);
    lastWriteTime = ticksOf(record.ftLastWriteTime);
    // Widened before the shift, since shifting a 32-bit value by 32 is undefined. High 1 and low 5
    // give 4294967301.
    bytes = (static_cast<std::uint64_t>(record.nFileSizeHigh) << 32) | static_cast<std::uint64_t>(record.nFileSizeLow);
    FindClose(handle);
}

std::string FileInfo::name() const
{
    return Path::getName(fileName, true);
}

std::string FileInfo::date(DateParts parts) const
{
    // A failed lookup leaves the time at 0, which could otherwise come out as a date around the
    // start of 1601.
    if (!isGood)
        return {};
    const FILETIME utc = fileTimeOf(lastWriteTime);
    FILETIME local;
    SYSTEMTIME split;
    // The order matters: the second call splits the local time that the first one fills in.
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &split))
        return {};
    const std::string dateText = twoDigits(split.wMonth) + "/" + twoDigits(split.wDay) + "/" + twoDigits(split.wYear);
    const std::string timeText =
        twoDigits(split.wHour) + ":" + twoDigits(split.wMinute) + ":" + twoDigits(split.wSecond);
    if (parts == dateOnly)
        return dateText;
    if (parts == timeOnly)
        return timeText;
    return dateText + " " + timeText;
}

bool FileInfo::earlier(const FileInfo& other) const
{
    const FILETIME mine = fileTimeOf(lastWriteTime);
    const FILETIME theirs = fileTimeOf(other.lastWriteTime);
    // CompareFileTime gives -1, 0 or 1, so equal times are neither earlier nor later. A failed
    // lookup, with time 0, is earlier than an entry with any later time.
    return CompareFileTime(&mine, &theirs) == -1;
}

bool FileInfo::later(const FileInfo& other) const
{
    const FILETIME mine = fileTimeOf(lastWriteTime);
    const FILETIME theirs = fileTimeOf(other.lastWriteTime);
    return CompareFileTime(&mine, &theirs) == 1;
}

// std::string compares through char_traits<char>, which orders as unsigned
// bytes.
bool FileInfo::operator==(const FileInfo& other) const
{
    return fileName == other.fileName;
}

bool FileInfo::operator<(const FileInfo& other) const
{
    // Upper case sorts before lower case: "Z.txt" comes before "a.txt", because 'Z' is 90 and 'a'
    // is 97.
    return fileName < other.fileName;
}

bool FileInfo::operator>(const FileInfo& other) const
{
    return fileName > other.fileName;
}

// The bits are independent, so a hidden system file answers true to both isHidden() and
// isSystem().
bool FileInfo::isArchive() const { return hasBit(FILE_ATTRIBUTE_ARCHIVE); }
bool FileInfo::isCompressed() const { return hasBit(FILE_ATTRIBUTE_COMPRESSED); }
bool FileInfo::isDirectory() const { return hasBit(FILE_ATTRIBUTE_DIRECTORY); }
bool FileInfo::isEncrypted() const { return hasBit(FILE_ATTRIBUTE_ENCRYPTED); }
bool FileInfo::isHidden() const { return hasBit(FILE_ATTRIBUTE_HIDDEN); }
bool FileInfo::isNormal() const { return hasBit(FILE_ATTRIBUTE_NORMAL); }
bool FileInfo::isOffline() const { return hasBit(FILE_ATTRIBUTE_OFFLINE); }
bool FileInfo::isReadOnly() const { return hasBit(FILE_ATTRIBUTE_READONLY); }
bool FileInfo::isSystem() const { return hasBit(FILE_ATTRIBUTE_SYSTEM); }
bool FileInfo::isTemporary() const { return hasBit(FILE_ATTRIBUTE_TEMPORARY); }

} // namespace FileSystem
