#pragma once
// StampIndex: the digests of the files a run read, each with the file's
// stamp (FileStamp.h) taken before it was read, kept between runs so that a
// file whose stamp has not changed is not read and hashed again.
//
// A recorded digest is trusted only when the file's stamp now is the one
// recorded and both its times are older than the index's time (when the run
// that recorded it started, before it looked at any file) by more than a
// margin. An edit made after that run read the file would give a time at
// least as late as the index's time: a stamp older than the index's time
// minus the margin cannot have been set by it, even on a file system whose
// times are coarse (whole seconds, two seconds) or whose clock runs a
// little apart from this one. A file changed within the margin before the
// run (within the same second, say) is read and hashed, as is every file
// whose stamp changed at all.
//
// The index is one entry (EntryFormat.h: checked, versioned, written under a
// temporary name and renamed) per run identity; one that does not decode is
// ignored and written again.

#include "AnalysisCache/ContentHash.h"
#include "AnalysisCache/FileStamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace AnalysisCache {

// The margin: times this close to the index's time are not trusted.
constexpr std::int64_t stampMarginNanoseconds = std::int64_t(3) * 1000000000;

struct StampRecord {
    std::string path;
    FileStamp stamp;
    Digest digest; // of the content
};

class StampIndex {
public:
    StampIndex() = default;
    // `time`: the index's time; `records` the files it holds (each path once).
    StampIndex(std::int64_t time, std::vector<StampRecord> records);

    // The recorded digest of `path`, when `now` (its stamp now) makes it
    // trustworthy.
    std::optional<Digest> trusted(const Digest& pathDigest, const FileStamp& now) const;
    std::size_t size() const { return byPath.size(); }

private:
    std::int64_t time = 0;
    std::unordered_map<Digest, StampRecord, DigestHash> byPath; // by the path's digest
};

std::string encodeStampRecords(std::int64_t time, const std::vector<StampRecord>& records);
// False for bytes that are not such an encoding (nothing is read out of bounds).
bool decodeStampRecords(std::string_view bytes, std::int64_t& time, std::vector<StampRecord>& records);

} // namespace AnalysisCache
