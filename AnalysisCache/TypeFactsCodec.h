#pragma once
// The type pass's facts about one file, as an entry section: the file's
// FileTypes (definitions, includes, scope events, namespace macros, the
// #defines that write names), the preprocessor's warnings for its unit, and
// what the type pass decides a second reading on: the files its live
// #includes found and the names it defines only in dead branches.
//
// decodeTypeFacts() gives back exactly what was encoded, or false for input
// that is not such an encoding: short, trailing bytes, an enumerator out of
// range, an event whose text or definition lies outside the file's. It never
// reads out of bounds and never trusts a count before the bytes are there.

#include "Preprocessor/Warning.h"
#include "TypeExtraction/FileTypes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

namespace AnalysisCache {

struct TypeFacts {
    TypeExtraction::FileTypes types;
    std::vector<Preprocessor::PreprocessorWarning> warnings;
    std::vector<std::pair<std::string, std::uint32_t>> includedFiles; // path, line of the #include
    std::vector<std::string> definedInDeadBranches;
};

std::string encodeTypeFacts(const TypeExtraction::FileTypes& types,
                            const std::vector<Preprocessor::PreprocessorWarning>& warnings,
                            const std::vector<std::pair<std::string, std::uint32_t>>& includedFiles = {},
                            const std::vector<std::string>& definedInDeadBranches = {});
bool decodeTypeFacts(std::string_view bytes, TypeFacts& out);

} // namespace AnalysisCache
