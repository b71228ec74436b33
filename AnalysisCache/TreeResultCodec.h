#pragma once
// The sections of a tree entry: the result of a whole type pass, kept so
// that a run on a tree where nothing changed takes it whole, without
// decoding, merging and finishing every file's facts again.
//
//   - the units: every file the pass took, by path, with its unit's key
//     (FactsCache::keyOf), sorted by path;
//   - the inputs: the union of what those units read (files with their
//     digests, include lookups with their answers), in groups of units
//     preprocessed with the same flags, each with one unit's path to ask a
//     lookup again as that group's preprocessor would;
//   - the result: the finished table's types and the lines the pass said
//     on standard error after the finish, in order.
//
// Each decoder gives back exactly what was encoded, or false for bytes that
// are not such an encoding (short, trailing bytes, an index or enumerator
// out of range); it never reads out of bounds.

#include "AnalysisCache/ContentHash.h"
#include "AnalysisCache/RecordedInputs.h"
#include "TypeTable/TypeTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace AnalysisCache {

struct TreeUnit {
    std::string path;
    Digest key;
};

std::string encodeTreeUnits(const std::vector<TreeUnit>& units);
bool decodeTreeUnits(std::string_view bytes, std::vector<TreeUnit>& out);

struct InputGroup {
    Digest flags;         // the units' flags
    std::string unitPath; // one of the units
    RecordedInputs inputs;
};
struct InputGroupView {
    Digest flags;
    std::string_view unitPath;
    InputsView inputs;
};

std::string encodeInputGroups(const std::vector<InputGroup>& groups);
// The views point into `bytes`.
bool decodeInputGroups(std::string_view bytes, std::vector<InputGroupView>& out);

struct TreeTypes {
    std::vector<TypeTable::TypeEntry> types;
    std::vector<std::string> messages;
};

// The types in runs of `chunkSize`, each decodable on its own, so that
// decoding spreads over several threads.
std::string encodeTreeTypes(const std::vector<TypeTable::TypeEntry>& types, const std::vector<std::string>& messages,
                            std::size_t chunkSize = 8192);

// Decoding in two steps: the outline (the messages, where each run lies and
// how many types it holds), then each run into its place in `types`, in any
// order and on any threads.
class TreeTypesReader {
public:
    // False when the outline is not such an encoding.
    bool open(std::string_view bytes, TreeTypes& out);
    std::size_t chunks() const { return runs.size(); }
    // Decodes run `i` into out.types (sized by open()); false when it is not such an encoding.
    bool decode(std::size_t i, TreeTypes& out) const;

private:
    struct Run {
        std::string_view bytes;
        std::size_t first = 0; // index of its first type
        std::size_t count = 0;
    };
    std::vector<Run> runs;
};

// Both steps on this thread.
bool decodeTreeTypes(std::string_view bytes, TreeTypes& out);

} // namespace AnalysisCache
