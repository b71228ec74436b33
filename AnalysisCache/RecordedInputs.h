#pragma once
// RecordedInputs: what a unit's result depended on beyond its own text and
// flags, as an entry stores it: each included file it read, with a digest of
// its content (or "could not be read"), and each include lookup it made,
// with the answer then. The entry holds while every file still has that
// digest and every lookup that answer.
//
// The codec writes each distinct string once (an include's folder and names
// repeat across a unit's lookups) and reads back exactly what was written,
// as views into the bytes (so that checking an entry allocates little), or
// fails on input that is not such an encoding, never reading out of bounds.

#include "AnalysisCache/ContentHash.h"
#include "Preprocessor/UnitInputs.h"

#include <string>
#include <string_view>
#include <vector>

namespace AnalysisCache {

struct FileState {
    bool readable = false;
    Digest digest; // of the content, when readable
    bool operator==(const FileState& o) const { return readable == o.readable && (!readable || digest == o.digest); }
};

struct RecordedFile {
    std::string path;
    FileState state;
};

struct RecordedInputs {
    std::vector<RecordedFile> files;
    std::vector<Preprocessor::IncludeLookup> lookups;
};

// Decoded inputs: records refer to `strings` by index (each index checked),
// and the strings view the decoded bytes.
struct InputsView {
    struct File {
        std::uint32_t path = 0;
        FileState state;
    };
    struct Lookup {
        std::uint32_t includer = 0;
        std::uint32_t name = 0;
        bool angled = false;
        bool next = false;
        Preprocessor::IncludeStatus status = Preprocessor::IncludeStatus::Unknown;
        std::uint32_t path = 0;
    };
    std::vector<std::string_view> strings;
    std::vector<File> files;
    std::vector<Lookup> lookups;
};

std::string encodeInputs(const RecordedInputs& inputs);
bool decodeInputs(std::string_view bytes, InputsView& out);

} // namespace AnalysisCache
