#pragma once
// FileInfo: a snapshot of one directory entry, taken at construction from the
// first entry that a spec (which may hold wildcards) matches. It holds no
// platform resource and never looks at the entry again, so its answers
// describe the entry as it was then. An immutable value: copyable, and
// readable from any number of threads at once. Nothing here throws.
//
// When the lookup found nothing, good() is false and the snapshot is that of
// an empty entry: empty name and date texts, size 0, no attribute bit set.

#include <cstdint>
#include <string>

namespace FileSystem {

class FileInfo {
public:
    enum DateParts { dateAndTime = 0, timeOnly = 1, dateOnly = 2 };

    explicit FileInfo(const std::string& fileSpec);

    bool good() const { return isGood; }
    // The entry's name as the platform reported it, extension included.
    std::string name() const;
    std::uint64_t size() const { return bytes; }
    // The last-write time in local time: "MM/DD/YYYY", "hh:mm:ss" (0-23
    // hours) or both with one blank between; any other value than timeOnly
    // and dateOnly gives both. Empty when the time cannot be converted.
    std::string date(DateParts parts = dateAndTime) const;

    // By last-write time and by size; equal values make both of a pair false.
    bool earlier(const FileInfo& other) const;
    bool later(const FileInfo& other) const;
    bool larger(const FileInfo& other) const { return bytes > other.bytes; }
    bool smaller(const FileInfo& other) const { return bytes < other.bytes; }

    // By name alone, byte for byte as unsigned bytes (case-sensitive).
    bool operator==(const FileInfo& other) const;
    bool operator<(const FileInfo& other) const;
    bool operator>(const FileInfo& other) const;

    // Each true exactly when its own attribute bit is set.
    bool isArchive() const;
    bool isCompressed() const;
    bool isDirectory() const;
    bool isEncrypted() const;
    bool isHidden() const;
    bool isNormal() const;
    bool isOffline() const;
    bool isReadOnly() const;
    bool isSystem() const;
    bool isTemporary() const;

private:
    bool hasBit(std::uint32_t bit) const { return (attributes & bit) != 0; }

    bool isGood = false;
    std::uint32_t attributes = 0;
    std::uint64_t lastWriteTime = 0; // 100-ns ticks since 1601, UTC
    std::uint64_t bytes = 0;
    std::string fileName;
};

} // namespace FileSystem
