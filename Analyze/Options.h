#pragma once
// Options: the command line of orrisgate-analyze, read into values.
//
//     orrisgate-analyze [OPTIONS] ROOT [PATTERN ...]
//
// parseOptions() never exits and never prints: a usage error comes back as a
// message for the caller to show with usageText(). Options and operands may
// be mixed; "--" ends the options. A value may follow its option as the next
// word or, for long options, after "=" ("--jobs=4"); short options also take
// it joined ("-j4", "-Iinclude").

#include "DependencyGraph/DependencyAnswers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Analyze {

enum class Report { Types, Dependencies };
enum class Format { Text, Json, Dot, Html, Sarif };
// The compiler whose predefined macros decide the branches.
enum class Target { Linux, Windows, Msvc };

// One -D NAME[=VALUE] or -U NAME, kept in command-line order.
struct MacroOption {
    bool define = true;
    std::string name;
    std::string value; // -D NAME alone defines NAME as 1
};

struct Options {
    Report report = Report::Types;
    Format format = Format::Text;
    std::size_t jobs = 0; // 0: the hardware's thread count
    std::vector<std::string> includeDirs;
    std::vector<MacroOption> macros;
    int standard = 17; // 11, 14, 17, 20 or 23
    bool standardGiven = false; // --std was given: it wins over a database's -std
    Target target = Target::Linux;
    std::string compileCommands; // a compile_commands.json, or empty
    DependencyGraph::Grouping grouping;   // --by: the nodes of the dependency report
    std::vector<std::string> excludes;    // --exclude globs, relative to ROOT
    std::string rulesFile;                // --rules, or empty
    std::string baselineFile;             // --baseline, or empty
    std::string writeBaselineFile;        // --write-baseline, or empty
    std::string since;                    // --since REV, or empty
    // --cache DIR: per-file facts kept between runs (docs/cache.md); empty:
    // none. `cacheGiven` when the command line said (--cache or --no-cache):
    // then ORRISGATE_CACHE is not read.
    std::string cacheFolder;
    bool cacheGiven = false;
    std::uint64_t cacheMegabytes = 1024; // --cache-size: the bound of the folder
    std::string root;
    std::vector<std::string> patterns; // empty: the finder's default "*.*"
    bool timings = false;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    Options options;
    std::string error; // empty when the command line is valid
};

ParsedOptions parseOptions(const std::vector<std::string>& arguments);

// The usage summary and the option list, ending with a line end.
std::string usageText();
// "orrisgate-analyze " and the version, ending with a line end.
std::string versionText();

} // namespace Analyze
