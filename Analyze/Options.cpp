/*
 * Turns the words of a command line into an options record or a single error message, and holds
 * the help and version texts. Parsing goes in two stages: a loop takes the words one by one,
 * filling the record and setting operands aside, and then checks that span several options run
 * once everything has been seen. Small parsers turn a value's text into a number, enumerator or
 * macro and report failure by returning false, which the loop words as an error. The first error
 * ends the parse, so later words are not examined.
 */
#include "Analyze/Options.h"

#include "DependencyGraph/Grouping.h"
#include "Rules/PathPattern.h"

namespace Analyze {

namespace {

// Serves as both the limit and the number quoted in the error message, so the two cannot drift
// apart.
constexpr std::size_t maxJobs = 1024;

// A whole number from 1 to `most`, in decimal digits only.
bool parseCount(const std::string& text, std::size_t most, std::size_t& count)
{
    // Limiting the length first keeps the sum below from overflowing: against 1024 at most four
    // digits pass, so `value` cannot exceed 9999. Leading zeros count towards the length, so
    // "0008" is read as 8 but "00008" is refused.
    if (text.empty() || text.size() > std::to_string(most).size())
        return false;
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    // The length check still lets through zero and numbers such as 9999 against a limit of 1024.
    if (value == 0 || value > most)
        return false;
    // Written on success alone, so a refused text leaves the caller's default in place.
    count = value;
    return true;
}

// The match is exact, so "JSON" is refused and `format` keeps its value. A name added here also
// belongs in the error text of read(), in the check after its loop and in usageText().
bool parseFormat(const std::string& text, Format& format)
{
    if (text == "text")
        format = Format::Text;
    else if (text == "json")
        format = Format::Json;
    else if (text == "dot")
        format = Format::Dot;
    else if (text == "html")
        format = Format::Html;
    else if (text == "sarif")
        format = Format::Sarif;
    else
        return false;
    return true;
}

bool parseStandard(const std::string& text, int& standard)
{
    // Comparing the whole text refuses near misses such as "gnu++17" or "c++1z"; "c++20" stores
    // 20.
    for (int known : {11, 14, 17, 20, 23})
        if (text == "c++" + std::to_string(known)) {
            standard = known;
            return true;
        }
    return false;
}

bool parseTarget(const std::string& text, Target& target)
{
    if (text == "linux")
        target = Target::Linux;
    else if (text == "windows")
        target = Target::Windows;
    else if (text == "msvc")
        target = Target::Msvc;
    else
        return false;
    return true;
}

// Compares against ASCII ranges, so the answer does not depend on the locale. "_A1" passes; "1A",
// an empty name and a function-like "F(x)" do not.
bool isIdentifier(const std::string& name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    return true;
}

// "NAME" or "NAME=VALUE" of -D, "NAME" of -U; false for a name that is no identifier.
bool parseMacro(const std::string& text, bool define, MacroOption& macro)
{
    // The split is at the first "=", so "A=B=C" defines A as "B=C". For -U no split is made: the
    // "=" stays in the name and isIdentifier() then refuses it.
    const std::size_t eq = define ? text.find('=') : std::string::npos;
    macro.define = define;
    macro.name = text.substr(0, eq);
    // "NAME" alone gets the value 1, as compilers do it, whereas "NAME=" gets an empty value.
    macro.value = eq == std::string::npos ? (define ? "1" : "") : text.substr(eq + 1);
    return isIdentifier(macro.name);
}

// Walks the words, taking an option's value from "=", the joined rest of a
// short option, or the next word.
class Reader {
public:
    explicit Reader(const std::vector<std::string>& words) : words(words) {}

    // Errors travel in the result rather than as exceptions of its own. When `error` is set, the
    // options hold whatever was read before it and should not be acted on.
    ParsedOptions read()
    {
        ParsedOptions result;
        Options& o = result.options;
        std::vector<std::string> operands;
        bool formatGiven = false;
        // Needed because --deps may come after the option that depends on it, so the check has to
        // wait for the end of the loop. Keeping the first such option makes the message name the
        // earliest one.
        std::string dependencyOption; // the first option that only --deps takes
        bool optionsOver = false;
        // The header has no increment because the body moves `next` itself, by one word or by two
        // when an option takes its value from the following word.
        for (next = 0; next < words.size() && result.error.empty();) {
            const std::string word = words[next++];
            // A lone "-" and an empty word count as operands, and the emptiness test must precede
            // word[0]. Operands do not end the options, so "src --deps" still selects the
            // dependency report.
            if (optionsOver || word == "-" || word.empty() || word[0] != '-') {
                operands.push_back(word);
                continue;
            }
            // Everything after the first "--" is an operand, which allows names that begin with
            // "-". A second "--" is an operand too, since `optionsOver` is tested first.
            if (word == "--") {
                optionsOver = true;
                continue;
            }
            std::string name = word;
            std::string joined;
            // Kept apart from `joined` because a value may be present yet empty: "--rules=" has an
            // empty value and must not swallow the next word.
            bool hasJoined = false;
            if (word.compare(0, 2, "--") == 0) {
                // Splits at the first "=", so "--define=A=B" yields the value "A=B".
                const std::size_t eq = word.find('=');
                if (eq != std::string::npos) {
                    name = word.substr(0, eq);
                    joined = word.substr(eq + 1);
                    hasJoined = true;
                }
            } else if (word.size() > 2) {
                // A short option is exactly two characters and the rest is its value, with no "="
                // removed: "-j4" gives "4", while "-j=4" gives "=4", which parseCount() refuses.
                // Short options therefore cannot be bundled.
                name = word.substr(0, 2);
                joined = word.substr(2);
                hasJoined = true;
            }
            // An option with a value must be listed here as well as in the chain below. Otherwise
            // its value would stay empty and the following word would be parsed as an operand or
            // option.
            const bool takesValue = name == "-j" || name == "--jobs" || name == "-I" || name == "--include" ||
                                    name == "--format" || name == "-D" || name == "--define" || name == "-U" ||
                                    name == "--undefine" || name == "--std" || name == "--target" ||
                                    name == "--compile-commands" || name == "--by" || name == "--exclude" ||
                                    name == "--rules" || name == "--baseline" || name == "--write-baseline" ||
                                    name == "--since" || name == "--cache" || name == "--cache-size";
            if (hasJoined && !takesValue) {
                result.error = "option " + name + " takes no value";
                break;
            }
            std::string value;
            if (takesValue) {
                if (hasJoined) {
                    value = joined;
                } else if (next < words.size()) {
                    // The next word is taken whatever it looks like, so "-I --deps" searches a
                    // folder named "--deps".
                    value = words[next++];
                } else {
                    result.error = "option " + name + " needs a value";
                    break;
                }
            }
            // --types and --deps set the same field, so the last one given wins.
            if (name == "--types") {
                o.report = Report::Types;
            } else if (name == "--deps") {
                o.report = Report::Dependencies;
            } else if (name == "--format") {
                if (!parseFormat(value, o.format))
                    result.error = "unknown format \"" + value + "\" (text, json, dot, html or sarif)";
                formatGiven = true;
            } else if (name == "-j" || name == "--jobs") {
                if (!parseCount(value, maxJobs, o.jobs))
                    result.error = "the number of jobs must be a whole number from 1 to " + std::to_string(maxJobs) +
                                   ", not \"" + value + "\"";
            } else if (name == "-I" || name == "--include") {
                if (value.empty())
                    result.error = "option " + name + " needs a folder";
                else
                    o.includeDirs.push_back(value);
            } else if (name == "-D" || name == "--define" || name == "-U" || name == "--undefine") {
                // Defines and undefines share one list, which preserves their relative order:
                // "-DA=1 -UA" and "-UA -DA=1" stay distinguishable.
                MacroOption macro;
                if (!parseMacro(value, name == "-D" || name == "--define", macro))
                    result.error = "option " + name + " needs a macro name, not \"" + value + "\"";
                else
                    o.macros.push_back(macro);
            } else if (name == "--std") {
                // Records that the option was present, which the number alone cannot show when it
                // equals the default.
                o.standardGiven = true;
                if (!parseStandard(value, o.standard))
                    result.error = "unknown standard \"" + value + "\" (c++11, c++14, c++17, c++20 or c++23)";
            } else if (name == "--target") {
                if (!parseTarget(value, o.target))
                    result.error = "unknown target \"" + value + "\" (linux, windows or msvc)";
            } else if (name == "--compile-commands") {
                if (value.empty())
                    result.error = "option " + name + " needs a file";
                else
                    o.compileCommands = value;
            } else if (name == "--by") {
                std::string why;
                if (const auto grouping = DependencyGraph::parseGrouping(value, why))
                    o.grouping = *grouping;
                else
                    result.error = "option --by: " + why;
                dependencyOption = dependencyOption.empty() ? name : dependencyOption;
            } else if (name == "--exclude") {
                std::string why;
                // The parse result serves as a test here; the list stores the pattern's text.
                if (!Rules::PathPattern::parse(value, why))
                    result.error = "bad --exclude pattern \"" + value + "\": " + why;
                else
                    o.excludes.push_back(value);
            } else if (name == "--rules" || name == "--baseline" || name == "--write-baseline") {
                if (value.empty())
                    result.error = "option " + name + " needs a file";
                (name == "--rules" ? o.rulesFile : name == "--baseline" ? o.baselineFile : o.writeBaselineFile) = value;
                dependencyOption = dependencyOption.empty() ? name : dependencyOption;
            } else if (name == "--since") {
                if (value.empty())
                    result.error = "option --since needs a revision";
                o.since = value;
                dependencyOption = dependencyOption.empty() ? name : dependencyOption;
            } else if (name == "--cache") {
                if (value.empty())
                    result.error = "option --cache needs a folder";
                o.cacheFolder = value;
                o.cacheGiven = true;
            } else if (name == "--no-cache") {
                // --cache and --no-cache overwrite the same two fields, so the later one wins. An
                // empty folder with `cacheGiven` set means that no cache was asked for, as
                // distinct from nothing having been said.
                o.cacheFolder.clear();
                o.cacheGiven = true;
            } else if (name == "--cache-size") {
                std::size_t megabytes = 0;
                // The limit 1 << 20 is the 1048576 spelled out in the message; change both
                // together.
                if (!parseCount(value, std::size_t(1) << 20, megabytes))
                    result.error = "the cache size must be a whole number of megabytes from 1 to 1048576, not \"" +
                                   value + "\"";
                o.cacheMegabytes = megabytes;
            } else if (name == "--timings") {
                o.timings = true;
            } else if (name == "-h" || name == "--help") {
                o.help = true;
            } else if (name == "-V" || name == "--version") {
                o.version = true;
            } else {
                result.error = "unknown option " + name;
            }
        }
        // Help and version return before the checks below, so "--help" works without a ROOT. An
        // error found in the loop still takes precedence.
        if (!result.error.empty() || o.help || o.version)
            return result;
        // Text and JSON suit both reports; the other formats need --deps. The last arm of the
        // message assumes SARIF, so a further format has to be added there too. Being one else-if
        // chain, these checks report a single problem even when several apply.
        if (formatGiven && o.format != Format::Text && o.format != Format::Json && o.report != Report::Dependencies)
            result.error = std::string("--format ") + (o.format == Format::Dot ? "dot" : o.format == Format::Html ? "html" : "sarif") +
                           " needs --deps";
        else if (!dependencyOption.empty() && o.report != Report::Dependencies)
            result.error = dependencyOption + " needs --deps";
        else if (operands.empty())
            result.error = "missing ROOT";
        else {
            // The first operand is the root and the rest are patterns: "src *.h *.cpp" gives root
            // "src" and two patterns. With no further operands the list is empty, and the default
            // is left to the code that uses it.
            o.root = operands.front();
            o.patterns.assign(operands.begin() + 1, operands.end());
        }
        return result;
    }

private:
    // A reference, not a copy: the vector must outlive the Reader.
    const std::vector<std::string>& words;
    // Index of the first word not yet consumed. The loop and the fetching of values share it, so a
    // word used as a value is not read again as an option.
    std::size_t next = 0;
};

} // namespace

// The Reader is a temporary that lives for this one expression, well within the lifetime of
// `arguments`.
ParsedOptions parseOptions(const std::vector<std::string>& arguments)
{
    return Reader(arguments).read();
}

// Defaults, accepted names and exit codes are written out by hand here, so a change to the parsers
// above has to be repeated in this text.
std::string usageText()
{
    return "Usage: orrisgate-analyze [OPTIONS] ROOT [PATTERN ...]\n"
           "Finds the types that the C++ files below ROOT define (--types, the default)\n"
           "or which of those files use types that others define (--deps).\n"
           "PATTERNs are wildcards for file names (default \"*.*\"); quote them.\n"
           "\n"
           "Options:\n"
           "  --types             report the type table (default)\n"
           "  --deps              report the dependencies between files and their cycles\n"
           "  --format FORMAT     text (default), json (JSON Lines); with --deps also dot,\n"
           "                      html (one page to open in a browser) or sarif\n"
           "  --by GROUPING       with --deps: the nodes are each file (default), folder,\n"
           "                      folder:N (the first N folders) or component\n"
           "  --exclude GLOB      leave out the files whose path below ROOT matches GLOB\n"
           "                      (repeatable; * within a name, ** any folders)\n"
           "  --rules FILE        with --deps: check the dependencies against FILE's rules\n"
           "  --baseline FILE     with --deps: violations and cycles in FILE (an earlier\n"
           "                      --format json run) are known and do not fail\n"
           "  --write-baseline FILE  write this run's result as a baseline to FILE\n"
           "  --since REV         with --deps in a git work tree: only what is new since REV\n"
           "  -j, --jobs N        analyse on N worker threads (default: the hardware's count)\n"
           "  -I, --include DIR   search DIR for included files (repeatable, in order)\n"
           "  -D, --define NAME[=VALUE]  define a macro (NAME alone: 1), in order with -U\n"
           "  -U, --undefine NAME undefine a macro, predefined ones included\n"
           "  --std STANDARD      c++11, c++14, c++17 (default), c++20 or c++23\n"
           "  --target TARGET     linux (default: GCC on x86-64), windows (MinGW-w64) or msvc\n"
           "  --compile-commands FILE  analyse the units a compile_commands.json lists\n"
           "                      under ROOT too, with their -I, -isystem, -D, -U, -std\n"
           "  --cache DIR         keep each file's analysis in DIR and reuse it in later runs\n"
           "                      while the file and what it reads are unchanged\n"
           "                      (default: $ORRISGATE_CACHE, else none; see docs/cache.md)\n"
           "  --no-cache          no cache, whatever ORRISGATE_CACHE says\n"
           "  --cache-size MB     keep the cache within MB megabytes, removing the least\n"
           "                      recently used entries (default 1024)\n"
           "  --timings           write the time of each pass to standard error\n"
           "  -h, --help          show this help and exit\n"
           "  -V, --version       show the version and exit\n"
           "\n"
           "Exit status: 0 when every file was analysed, 1 when a file could not be read\n"
           "(the others are still analysed), 2 for a usage error or when the worker threads\n"
           "cannot be started, 3 when a rule is broken by a violation the baseline does not\n"
           "know, 4 when the report is incomplete (it could not be written, or memory ran out).\n";
}

std::string versionText()
{
    return "orrisgate-analyze 0.1.0\n";
}

} // namespace Analyze
