/*
 * Builds a cache entry around its sections and takes one apart again, with a checksum over
 * everything before it. Decoding goes from the outside in: magic, format version, checksum, tool
 * version, key, then sections, and the first check that fails decides the problem reported. The
 * sections it returns are views into the caller's bytes, which must outlive them.
 */
#include "AnalysisCache/EntryFormat.h"

#include "AnalysisCache/ByteCoding.h"

namespace AnalysisCache {

namespace {

constexpr std::string_view magic = "ORGCACHE";
constexpr std::size_t checksumBytes = 16;

} // namespace

std::string encodeEntry(const std::string& toolVersion, const Digest& key, const std::vector<Section>& sections)
{
    ByteWriter out;
    out.raw(magic);
    out.u32(entryFormatVersion);
    out.text(toolVersion);
    out.u64(key.high);
    out.u64(key.low);
    out.u32(static_cast<std::uint32_t>(sections.size()));
    for (const Section& s : sections) {
        out.u32(static_cast<std::uint32_t>(s.id));
        // A 64-bit length followed by raw bytes, since text() would store the length in 32 bits.
        out.u64(s.bytes.size());
        out.raw(s.bytes);
    }
    // Must be taken before the sums are appended: the decoder hashes all but the last 16 bytes.
    const Digest sum = hashBytes(out.data());
    out.u64(sum.high);
    out.u64(sum.low);
    // data() returns a reference, so without the move the whole entry would be copied.
    return std::move(out.data());
}

// The first match wins if an id occurs twice. The pointer leads into `sections` and is valid only
// while that vector is unchanged.
const std::string_view* DecodedEntry::find(SectionId id) const
{
    for (const auto& s : sections)
        if (s.first == id)
            return &s.second;
    return nullptr;
}

DecodedEntry decodeEntry(std::string_view bytes, const std::string& toolVersion, const Digest& key)
{
    DecodedEntry entry;
    // Input shorter than the magic counts as cut off only if it begins like it: "ORGCA" is
    // Truncated, "abc" is NotAnEntry.
    if (bytes.size() < magic.size() || bytes.substr(0, magic.size()) != magic) {
        entry.problem = bytes.size() < magic.size() && magic.substr(0, bytes.size()) == bytes
                            ? EntryProblem::Truncated
                            : EntryProblem::NotAnEntry;
        return entry;
    }
    ByteReader in(bytes.substr(magic.size()));
    const std::uint32_t format = in.u32();
    if (in.failed()) {
        entry.problem = EntryProblem::Truncated;
        return entry;
    }
    if (format != entryFormatVersion) {
        entry.problem = EntryProblem::OtherFormat;
        return entry;
    }
    // At least 8 + 4 + 16 = 28 bytes are needed. With 20, the body would be 4 bytes long and
    // taking its part from byte 12 on would throw.
    if (bytes.size() < magic.size() + 4 + checksumBytes) {
        entry.problem = EntryProblem::Truncated;
        return entry;
    }
    // The checksum first: nothing of a damaged entry is read further.
    const std::string_view body = bytes.substr(0, bytes.size() - checksumBytes);
    ByteReader sumReader(bytes.substr(body.size()));
    Digest stored;
    stored.high = sumReader.u64();
    stored.low = sumReader.u64();
    if (hashBytes(body) != stored) {
        entry.problem = EntryProblem::Damaged;
        return entry;
    }
    ByteReader fields(body.substr(magic.size() + 4));
    if (fields.text() != toolVersion) {
        // A version text that runs past the end reads as empty, so failed() separates damage from
        // another tool.
        entry.problem = fields.failed() ? EntryProblem::Damaged : EntryProblem::OtherTool;
        return entry;
    }
    Digest own;
    own.high = fields.u64();
    own.low = fields.u64();
    // Failed reads give zeros, which must not be reported as another key; the check at the end
    // handles them.
    if (!fields.failed() && own != key) {
        entry.problem = EntryProblem::OtherKey;
        return entry;
    }
    // A section takes at least 12 bytes, its id and its length, so a count of 5 with 48 bytes left
    // is refused.
    const std::uint32_t count = fields.count(12);
    for (std::uint32_t i = 0; i < count && !fields.failed(); ++i) {
        const auto id = static_cast<SectionId>(fields.u32());
        const std::string_view s = fields.view(fields.u64());
        entry.sections.emplace_back(id, s);
    }
    // Bytes left over are as bad as bytes lacking; sections gathered so far are dropped so no
    // caller sees part of an entry.
    if (fields.failed() || !fields.atEnd()) {
        entry.sections.clear();
        entry.problem = EntryProblem::Damaged;
    }
    return entry;
}

} // namespace AnalysisCache
