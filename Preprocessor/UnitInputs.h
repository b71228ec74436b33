#pragma once
// UnitInputs: what a unit's preprocessing depended on besides its own text,
// as compact ids: each included file it read (walked, or whose effect the
// IncludeMemo replayed) and each include lookup it made (an #include,
// #include_next or __has_include, with the resolver's answer). A unit with
// the same text, the same options, the same contents of those files and the
// same answers to those lookups has the same result; a header added,
// removed or renamed where the search looks changes an answer.
//
// Ids are interned in one table for the process: equal inputs get equal
// ids, ids never change or get reused, and inputOf() stays valid for the
// life of the process. Thread-safe. Memory grows with the number of distinct
// inputs the process sees (a few per header of the tree).

#include "Preprocessor/IncludeResolver.h"

#include <cstdint>
#include <string>

namespace Preprocessor {

struct IncludeLookup {
    std::string includer; // the file whose directive or condition asked
    std::string name;     // as written (after expansion for a computed include)
    bool angled = false;
    bool next = false;    // #include_next
    ResolvedInclude answer;
};

struct UnitInput {
    enum class Kind : std::uint8_t { FileRead, Lookup };
    Kind kind = Kind::FileRead;
    std::string path;     // FileRead: the file
    IncludeLookup lookup; // Lookup
};

std::uint32_t fileReadId(const std::string& path);
std::uint32_t lookupId(const IncludeLookup& lookup);
const UnitInput& inputOf(std::uint32_t id);

} // namespace Preprocessor
