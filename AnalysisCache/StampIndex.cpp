/*
 * Looks up a file's recorded digest by the digest of its path and gives it out only if the stamp
 * matches and is old enough. The records travel between runs as a flat sequence: the index's time,
 * the count, then the fields of each record. Encoder and decoder must list those fields in the
 * same order.
 */
#include "AnalysisCache/StampIndex.h"

#include "AnalysisCache/ByteCoding.h"

namespace AnalysisCache {

StampIndex::StampIndex(std::int64_t time, std::vector<StampRecord> records) : time(time)
{
    byPath.reserve(records.size());
    for (StampRecord& r : records) {
        // Hashed before the record, path included, is moved into the map.
        const Digest key = hashBytes(r.path);
        byPath.emplace(key, std::move(r));
    }
}

// With an index time of 1000 s both times must be below 997 s; exactly 997 s is refused.
std::optional<Digest> StampIndex::trusted(const Digest& pathDigest, const FileStamp& now) const
{
    const auto it = byPath.find(pathDigest);
    if (it == byPath.end() || !(it->second.stamp == now))
        return std::nullopt;
    // Both times, so that a time written back by a program (an archive's
    // extraction, a copy that keeps times) still leaves the change time.
    if (now.modified >= time - stampMarginNanoseconds || now.changed >= time - stampMarginNanoseconds)
        return std::nullopt;
    return it->second.digest;
}

std::string encodeStampRecords(std::int64_t time, const std::vector<StampRecord>& records)
{
    ByteWriter out;
    out.u64(static_cast<std::uint64_t>(time));
    out.u32(static_cast<std::uint32_t>(records.size()));
    for (const StampRecord& r : records) {
        out.text(r.path);
        out.u64(r.stamp.size);
        out.u64(static_cast<std::uint64_t>(r.stamp.modified));
        out.u64(static_cast<std::uint64_t>(r.stamp.changed));
        out.u64(r.stamp.device);
        out.u64(r.stamp.file);
        out.u64(r.digest.high);
        out.u64(r.digest.low);
    }
    return std::move(out.data());
}

bool decodeStampRecords(std::string_view bytes, std::int64_t& time, std::vector<StampRecord>& records)
{
    ByteReader in(bytes);
    const std::int64_t t = static_cast<std::int64_t>(in.u64());
    // 60 bytes is the least a record takes: a 4-byte path length and seven 8-byte numbers.
    std::vector<StampRecord> r(in.count(60));
    for (StampRecord& s : r) {
        s.path = in.text();
        s.stamp.size = in.u64();
        s.stamp.modified = static_cast<std::int64_t>(in.u64());
        s.stamp.changed = static_cast<std::int64_t>(in.u64());
        s.stamp.device = in.u64();
        s.stamp.file = in.u64();
        s.digest.high = in.u64();
        s.digest.low = in.u64();
    }
    if (in.failed() || !in.atEnd())
        return false;
    // Set only now, so that a failed decode leaves the caller's values alone.
    time = t;
    records = std::move(r);
    return true;
}

} // namespace AnalysisCache
