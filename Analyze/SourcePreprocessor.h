#pragma once
// SourcePreprocessor: turns a file's text into the text the compiler reads
// for it, preprocessed as its own translation unit (see
// Preprocessor/UnitPreprocessor.h): branches that the macros decide are
// blanked, the macros defined in the unit are expanded in live code, and
// every line keeps its number. Both passes analyse that live text.
//
// It owns what the units of a run share: the include search (ROOT and the
// -I folders), the cache of included files' directives and the memo of
// their effects. A file that a compilation database lists is preprocessed
// with that unit's flags (its include folders after those of the command
// line, its -D/-U after the command line's, its standard unless --std is
// given); every other file with the flags of the database's first unit.
// live() is safe to call from many threads at once.

#include "Analyze/Options.h"
#include "IncludeSearch/CompileCommands.h"
#include "Preprocessor/Warning.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Analyze {

struct LiveSource {
    std::string text;
    std::vector<Preprocessor::PreprocessorWarning> warnings;
};

// "orrisgate-analyze: FILE:LINE: SUBJECT: what was cut": one line for standard error.
std::string describeWarning(const Preprocessor::PreprocessorWarning& warning);

// Warnings in file, line, subject and message order.
struct WarningOrder {
    bool operator()(const Preprocessor::PreprocessorWarning& a, const Preprocessor::PreprocessorWarning& b) const;
};

class SourcePreprocessor {
public:
    // `units`: the compilation database's units (may be empty).
    SourcePreprocessor(const Options& options, const std::vector<IncludeSearch::CompileUnit>& units);
    ~SourcePreprocessor();
    SourcePreprocessor(const SourcePreprocessor&) = delete;
    SourcePreprocessor& operator=(const SourcePreprocessor&) = delete;

    LiveSource live(const std::string& path, std::string_view text);

private:
    class Configuration;
    std::vector<std::unique_ptr<Configuration>> configurations; // [0]: files the database does not list
    std::unordered_map<std::string, Configuration*> byFile;
};

} // namespace Analyze
