// POSIX: the mapping of an entry's status onto Windows attributes, times and
// sizes, and the filling of find records.
#include "Platform/EntryPosix.h"

#include "Platform/DirectoryChainPosix.h"

#include <dirent.h>

namespace EntryPosix {

// Translates POSIX file status into Windows attribute bits, times and sizes, and fills find
// records while putting off the status call. setListed stores only what the directory read gave;
// fetched reads the status on first need, through the directory that the record holds, and caches
// it in the record. Attribute reads go through fetched, except that masked answers from the listed
// bits when those suffice. setStatus is the other way in, for an entry whose status is already at
// hand.
bool isHiddenName(const char* name)
{
    return name[0] == '.' && name[1] != '\0' && !(name[1] == '.' && name[2] == '\0');
}

DWORD attributesOf(mode_t mode, const char* name)
{
    DWORD bits = 0;
    if (S_ISDIR(mode))
        bits |= FILE_ATTRIBUTE_DIRECTORY;
    if (S_ISLNK(mode))
        bits |= FILE_ATTRIBUTE_REPARSE_POINT;
    // Only the owner's bit counts: mode 0464 reads as read-only although the group may write.
    if ((mode & S_IWUSR) == 0)
        bits |= FILE_ATTRIBUTE_READONLY;
    if (isHiddenName(name))
        bits |= FILE_ATTRIBUTE_HIDDEN;
    return bits == 0 ? FILE_ATTRIBUTE_NORMAL : bits;
}

std::uint64_t fileTimeOf(const timespec& instant)
{
    constexpr std::uint64_t largestTicks = 0x7FFFFFFFFFFFFFFF;
    // Works out to 910692730085; comparing against it first keeps the multiplication below from
    // overflowing.
    constexpr std::int64_t lastSecond = static_cast<std::int64_t>(largestTicks / ticksPerSecond) - epochDifference;
    const auto since1970 = static_cast<std::int64_t>(instant.tv_sec);
    if (since1970 < -epochDifference)
        return 0;
    if (since1970 > lastSecond)
        return unrepresentableTime;
    // An instant 150 nanoseconds after the start of 1970 gives 11644473600 * 10000000 + 1 =
    // 116444736000000001.
    const std::uint64_t ticks = static_cast<std::uint64_t>(since1970 + epochDifference) * ticksPerSecond +
                                static_cast<std::uint64_t>(instant.tv_nsec / 100);
    // The last second fits only in part, up to 4775807 ticks, so the sum is checked as well.
    return ticks > largestTicks ? unrepresentableTime : ticks;
}

std::uint64_t sizeOf(const struct stat& status)
{
    return S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0;
}

std::string joinPath(const std::string& directory, const char* name)
{
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path += name;
}

} // namespace EntryPosix

namespace FindDataPosix {

namespace {

// The bits that a directory read tells: the type, when reported, and the name.
DWORD listedBits(unsigned char type, const char* name)
{
    DWORD bits = 0;
    if (type == DT_DIR)
        bits |= FILE_ATTRIBUTE_DIRECTORY;
    if (type == DT_LNK)
        bits |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (EntryPosix::isHiddenName(name))
        bits |= FILE_ATTRIBUTE_HIDDEN;
    return bits;
}

void storeStatus(EntryDetails& details, const char* name, const struct stat& status)
{
    details.attributes = EntryPosix::attributesOf(status.st_mode, name);
    // POSIX keeps no creation time; the status-change time stands in for it.
    details.creationTime = EntryPosix::fileTimeOf(status.st_ctim);
    details.accessTime = EntryPosix::fileTimeOf(status.st_atim);
    details.writeTime = EntryPosix::fileTimeOf(status.st_mtim);
    details.size = EntryPosix::sizeOf(status);
    details.fetched = true;
}

} // namespace

const EntryDetails& fetched(const WIN32_FIND_DATAA& record)
{
    EntryDetails& details = record.details;
    if (details.fetched)
        return details;
    struct stat status;
    if (details.directory &&
        fstatat(details.directory->fd(), record.cFileName, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        storeStatus(details, record.cFileName, status);
        // Nothing more is read through the directory, so the record lets go of it and its
        // descriptor can close once no one else holds it.
        details.directory.reset();
    } else {
        // The entry went away after it was listed: what the listing said stays.
        details.attributes = details.listedAttributes != 0 ? details.listedAttributes : FILE_ATTRIBUTE_NORMAL;
        // Set after a failure too, so the lookup is not repeated and later reads agree.
        details.fetched = true;
    }
    return details;
}

Attributes::operator DWORD() const
{
    return fetched(*record).attributes;
}

DWORD Attributes::masked(DWORD mask) const
{
    const EntryDetails& details = record->details;
    if (!details.fetched) {
        // READONLY needs the mode, and NORMAL needs to know that no other bit is set; HIDDEN comes
        // from the name alone. Asking for DIRECTORY on a DT_DIR entry thus returns 0x10 without a
        // status call.
        DWORD needStatus = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL;
        if (!details.typeListed)
            needStatus |= FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((mask & needStatus) == 0)
            return details.listedAttributes & mask;
    }
    return fetched(*record).attributes & mask;
}

void RecordAccess::setListed(WIN32_FIND_DATAA& record,
                             const std::shared_ptr<const DirectoryChain::OpenDirectory>& directory, const char* name,
                             std::size_t length, unsigned char type)
{
    EntryDetails& details = record.details;
    if (details.directory != directory)
        details.directory = directory;
    std::memcpy(record.cFileName, name, length + 1);
    details.listedAttributes = listedBits(type, name);
    details.typeListed = type != DT_UNKNOWN;
    // A reused record would otherwise keep answering with the previous entry's status.
    details.fetched = false;
}

void RecordAccess::setStatus(WIN32_FIND_DATAA& record, const char* name, const struct stat& status)
{
    EntryDetails& details = record.details;
    details.directory.reset();
    std::strcpy(record.cFileName, name);
    details.typeListed = true;
    storeStatus(details, name, status);
    // Keeps what a listing could have told: a hidden read-only directory, 0x13, leaves 0x12.
    details.listedAttributes = details.attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
}

} // namespace FindDataPosix
