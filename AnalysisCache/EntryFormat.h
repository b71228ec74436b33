#pragma once
// EntryFormat: one cache entry as bytes, and the checked reading of them.
//
//     "ORGCACHE"            8 bytes of magic
//     format version        u32 (entryFormatVersion)
//     tool version          string (the program's version text)
//     key                   2 x u64: the unit's key, which also names the file
//     section count         u32
//     sections              each: id u32, length u64, its bytes
//     checksum              2 x u64: ContentHash of every byte before it
//
// A section is one kind of fact (SectionId), with its own serializer; a
// reader takes the sections it knows and passes over the others, so that a
// kind of fact can be added without touching the rest. An entry whose
// magic, format version, tool version or key is not the expected one, that
// is short, has trailing bytes, a section that runs past the end, or whose
// checksum does not match, is refused with the reason: it is never partly
// trusted.

#include "AnalysisCache/ContentHash.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AnalysisCache {

constexpr std::uint32_t entryFormatVersion = 3;

enum class SectionId : std::uint32_t {
    Inputs = 1,    // RecordedInputs: what the unit read
    TypeFacts = 2, // TypeFactsCodec: the type pass's result
};

struct Section {
    SectionId id = SectionId::Inputs;
    std::string bytes;
};

std::string encodeEntry(const std::string& toolVersion, const Digest& key, const std::vector<Section>& sections);

enum class EntryProblem { None, Truncated, NotAnEntry, OtherFormat, OtherTool, OtherKey, Damaged };

struct DecodedEntry {
    EntryProblem problem = EntryProblem::None;
    // Views into the bytes given to decodeEntry(), in entry order.
    std::vector<std::pair<SectionId, std::string_view>> sections;

    // The section's bytes, or null when the entry has none of that kind.
    const std::string_view* find(SectionId id) const;
};

DecodedEntry decodeEntry(std::string_view bytes, const std::string& toolVersion, const Digest& key);

} // namespace AnalysisCache
