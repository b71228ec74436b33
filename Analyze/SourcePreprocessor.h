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
//
// In a run of both passes (--deps) each file's live text is kept from the
// first live() of it to the second, so that the second costs no
// preprocessing: kept as the lines that differ from the source, with a hash
// of the source; when the second call's text has another hash (the file
// changed between the passes) it is preprocessed again. Each kept record is
// let go when it is used.

#include "Analyze/Options.h"
#include "IncludeSearch/CompileCommands.h"
#include "Preprocessor/UnitInputs.h"
#include "Preprocessor/Warning.h"

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Analyze {

struct LiveSource {
    std::string text;
    std::vector<Preprocessor::PreprocessorWarning> warnings;
    // The files that the file's live #includes found, with their lines
    // (this and the next are not kept between the passes).
    std::vector<std::pair<std::string, std::uint32_t>> includedFiles;
    // The names the file #defines only in branches its unit leaves dead.
    std::vector<std::string> definedInDeadBranches;
    // An #if decided false on an undefined macro's value (UnitResult).
    bool testsUndefinedMacro = false;
    // With a cache (Options::cacheFolder), from a file's first live(): the
    // files its unit read and the include lookups it made
    // (Preprocessor/UnitInputs.h ids).
    std::vector<std::uint32_t> inputs;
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

    // The file's live text as the compiler reads it where `includerPath`'s
    // unit first enters it: with the macros defined by then (see
    // UnitPreprocessor::runIncluded); none when that unit never enters it.
    std::optional<LiveSource> liveIncluded(const std::string& path, std::string_view text,
                                           const std::string& includerPath, std::string_view includerText);
    // Calls `then` when another unit's walk of `header`, which `path`'s unit
    // stepped aside for (Preprocessor::HeaderBusy), ends; at once when none
    // is walking it. Only before firstPassOver().
    void whenWalked(const std::string& path, const std::string& header, std::function<void()> then);
    // In a run of both passes: `live` replaces what live() kept for the
    // file, so that the second pass reads that text. Else nothing.
    void keepForSecondPass(const std::string& path, std::string_view text, const LiveSource& live);
    // What besides its text and inputs decides `path`'s live text: the
    // flags of its unit (ROOT, include folders, target, standard, macros of
    // the command line and the database), as one string. Equal for units
    // preprocessed alike. Like live(), only before firstPassOver().
    std::string flagsOf(const std::string& path) const;
    // The answer that the preprocessor of `path`'s unit would give now to
    // the include lookup (a cache checks a recorded one with it).
    Preprocessor::ResolvedInclude lookUpAgain(const std::string& path, const Preprocessor::IncludeLookup& lookup);

    // Says that every file has had its first live(). In a run of one pass
    // the include search, cache and memo are let go then, on a thread of
    // their own (joined by the destructor), so that the rest of the run does
    // not hold them; live() must not be called after it. In a run of both
    // passes it does nothing: the second live() of a changed file needs them.
    void firstPassOver();

private:
    class Configuration;
    Configuration& configurationOf(const std::string& path) const;
    // A live text as the lines that differ from its source.
    struct KeptLines {
        std::uint64_t sourceHash = 0;
        std::size_t sourceSize = 0;
        std::vector<std::uint32_t> lines; // 0-based numbers of the lines that differ, ascending
        std::string text;                 // those lines' live text, each with its line end
        std::vector<Preprocessor::PreprocessorWarning> warnings;
    };
    static KeptLines keep(std::string_view source, const LiveSource& live);
    static bool restore(std::string_view source, const KeptLines& kept, LiveSource& live);

    // The kept records in shards by the path's hash, each with its own lock
    // on its own cache line: every file's live() takes one in each pass, and
    // one lock for all of them kept the workers queued.
    struct alignas(64) KeptShard {
        std::mutex mutex;
        std::unordered_map<std::string, KeptLines> records;
    };
    static constexpr std::size_t keptShardCount = 64;
    KeptShard& keptShardOf(const std::string& path);
    // Takes `path`'s record out, if there is one.
    bool takeKept(const std::string& path, KeptLines& record);
    void putKept(const std::string& path, KeptLines record, bool replace);

    bool keepBetweenPasses = false;
    std::array<KeptShard, keptShardCount> kept;
    std::vector<std::unique_ptr<Configuration>> configurations; // [0]: files the database does not list
    std::unordered_map<std::string, Configuration*> byFile;
    std::future<void> released; // the configurations being freed after firstPassOver()
};

} // namespace Analyze
