#pragma once
// The find record of the POSIX layer; included by Platform/FileApi.h only.
//
// A directory listing reads each entry's name and its directory bit, nothing
// else, so the record is filled from the directory read alone: the name, and
// the directory, link and hidden bits where the file system reports the
// entry's type. The members that need the entry's status (the sizes, the
// times, the READONLY and NORMAL bits) are small proxies that convert to the
// Windows member types; the first of them that is read fetches the status
// with one fstatat of the entry's name in its open directory (never through
// a link), and the record keeps it. A test such as
// `record.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY` asks for listed bits
// only and costs no system call. Reading the members gives exactly the
// values a full status of the entry gives, only later: a reader that needs a
// snapshot reads them at once. A record is used by one thread at a time;
// copies are independent values.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

struct WIN32_FIND_DATAA;

namespace DirectoryChain {
class OpenDirectory;
}

namespace FindDataPosix {

// What a record knows of its entry beyond the name.
struct EntryDetails {
    // The open directory the entry was found in; null once the status is known.
    std::shared_ptr<const DirectoryChain::OpenDirectory> directory;
    DWORD listedAttributes = 0; // the bits known without the status
    bool typeListed = false;    // the directory read reported the entry's type
    bool fetched = false;       // the members below hold the status
    DWORD attributes = 0;
    std::uint64_t creationTime = 0;
    std::uint64_t accessTime = 0;
    std::uint64_t writeTime = 0;
    std::uint64_t size = 0;
};

// The status of the record's entry, fetched on the first call.
const EntryDetails& fetched(const WIN32_FIND_DATAA& record);

// Base of the proxy members. Copying a member keeps its binding: each record
// binds its own members to itself.
class Member {
public:
    Member() = default;
    Member(const Member&) noexcept {}
    Member& operator=(const Member&) noexcept { return *this; }

protected:
    const WIN32_FIND_DATAA* record = nullptr;
    friend struct ::WIN32_FIND_DATAA;
};

// dwFileAttributes: converts to all bits; `&` with a mask reads only what the
// mask asks for.
class Attributes : public Member {
public:
    operator DWORD() const;
    DWORD masked(DWORD mask) const;

    template <typename Mask, typename = std::enable_if_t<std::is_integral_v<Mask>>>
    friend DWORD operator&(const Attributes& bits, Mask mask)
    {
        return bits.masked(static_cast<DWORD>(mask));
    }
    template <typename Mask, typename = std::enable_if_t<std::is_integral_v<Mask>>>
    friend DWORD operator&(Mask mask, const Attributes& bits)
    {
        return bits.masked(static_cast<DWORD>(mask));
    }
};

// ftCreationTime, ftLastAccessTime, ftLastWriteTime.
template <std::uint64_t EntryDetails::*Field>
class Time : public Member {
public:
    operator FILETIME() const
    {
        const std::uint64_t value = fetched(*record).*Field;
        return FILETIME{static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
    }
};

// nFileSizeHigh and nFileSizeLow.
template <unsigned Shift>
class SizeHalf : public Member {
public:
    operator DWORD() const { return static_cast<DWORD>(fetched(*record).size >> Shift); }
};

class RecordAccess;

} // namespace FindDataPosix

struct WIN32_FIND_DATAA {
    FindDataPosix::Attributes dwFileAttributes;
    FindDataPosix::Time<&FindDataPosix::EntryDetails::creationTime> ftCreationTime;
    FindDataPosix::Time<&FindDataPosix::EntryDetails::accessTime> ftLastAccessTime;
    FindDataPosix::Time<&FindDataPosix::EntryDetails::writeTime> ftLastWriteTime;
    FindDataPosix::SizeHalf<32> nFileSizeHigh;
    FindDataPosix::SizeHalf<0> nFileSizeLow;
    char cFileName[MAX_PATH];

    WIN32_FIND_DATAA() noexcept
    {
        bind();
        cFileName[0] = '\0';
    }
    WIN32_FIND_DATAA(const WIN32_FIND_DATAA& other) : details(other.details)
    {
        bind();
        std::memcpy(cFileName, other.cFileName, sizeof cFileName);
    }
    WIN32_FIND_DATAA& operator=(const WIN32_FIND_DATAA& other)
    {
        details = other.details;
        std::memcpy(cFileName, other.cFileName, sizeof cFileName);
        return *this;
    }

private:
    void bind() noexcept
    {
        dwFileAttributes.record = this;
        ftCreationTime.record = this;
        ftLastAccessTime.record = this;
        ftLastWriteTime.record = this;
        nFileSizeHigh.record = this;
        nFileSizeLow.record = this;
    }

    mutable FindDataPosix::EntryDetails details;
    friend class FindDataPosix::RecordAccess;
    friend const FindDataPosix::EntryDetails& FindDataPosix::fetched(const WIN32_FIND_DATAA&);
    friend class FindDataPosix::Attributes;
};
