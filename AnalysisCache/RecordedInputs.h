#pragma once
// RecordedInputs: what a unit's result depended on beyond its own text and
// flags, as an entry stores it: each included file it read, with a digest of
// its content (or "could not be read"), and each include lookup it made,
// with the answer then. The entry holds while every file still has that
// digest and every lookup that answer.
//
// The codec writes each distinct string once (an include's folder and names
// repeat across a unit's lookups) and reads back exactly what was written,
// or fails on input that is not such an encoding, never reading out of
// bounds.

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

std::string encodeInputs(const RecordedInputs& inputs);
bool decodeInputs(std::string_view bytes, RecordedInputs& out);

} // namespace AnalysisCache
