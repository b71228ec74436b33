#pragma once
// UnitPreprocessor: preprocesses one file as its own translation unit and
// gives its live text.
//
// The unit starts from the target's predefined macros and the command line
// (UnitOptions), then reads the file. At a live #include (also a computed
// "#include MACRO") it asks the IncludeResolver and reads the included
// file's directives only, from the HeaderCache, recursively: its code is not
// needed, it only lends macros. Include guards and "#pragma once" are kept
// per unit; an inclusion whose effect the IncludeMemo holds for the same
// macro state is applied without walking the header. Includes nest at most
// `maxIncludeDepth` deep and at most `maxIncludedFiles` included-file entries
// are made per unit (walked or from the memo; guarded skips are free); past
// either the #include is skipped with a warning; past the depth no further
// #include of the unit is followed, as a compiler stops the unit there. An include that the resolver
// cannot resolve is skipped: the macros it might define stay as they are; so
// is an #include in an undecided branch (only live ones are followed).
//
// Names that no definition in the unit mentions are Undefined unless
// `mayBeDefinedOutside` says otherwise for the name (then Unknown, until the
// unit defines or undefines it).
//
// The live text has exactly as many lines as the input:
// - every line of a Dead branch is blank (its newline kept), and so is every
//   conditional directive whose chain is decided where it stands;
//   directives of chains with undecided conditions stay, rewritten so they
//   form a well-formed chain (a Dead #if before an undecided #elif is blank
//   and the #elif becomes "#if COND"; a surely taken branch after an
//   undecided one becomes "#else");
// - live #define, #undef, #include, #pragma and other directives stay as
//   written; lines of undecided branches stay as written, unexpanded;
// - in live code each invocation of a Defined macro (predefined ones too) is
//   replaced by its expansion, written on the invocation's first line, with
//   single spaces between tokens where they had space or would run together,
//   followed by as many newlines as the invocation spanned.
//
// The main file is lexed once, by the Tokenizer's lexer. run() only reads the
// preprocessor's own state (the options and the initial table, built once by
// the constructor), so many threads may call it at once on one
// UnitPreprocessor, as they may share a resolver, cache and memo.

#include "Preprocessor/HeaderCache.h"
#include "Preprocessor/IncludeMemo.h"
#include "Preprocessor/IncludeResolver.h"
#include "Preprocessor/MacroExpander.h"
#include "Preprocessor/MacroTable.h"
#include "Preprocessor/PredefinedMacros.h"
#include "Preprocessor/UnitInputs.h"
#include "Preprocessor/WalksInProgress.h"
#include "Preprocessor/Warning.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Preprocessor {

struct UnitOptions {
    Target target = Target::Linux;
    Standard standard = Standard::Cxx17;
    std::vector<CommandLineMacro> commandLine;
    std::function<bool(std::string_view)> mayBeDefinedOutside; // null: nothing is
    ExpansionLimits limits;
    std::size_t maxIncludeDepth = 200;
    std::size_t maxIncludedFiles = 20000;
    // The most names (read, written, "#pragma once" files consulted) that a
    // header walk records for the memo: a walk whose record would hold more,
    // and every walk around it, keeps no effect (see IncludeMemo.h).
    std::size_t maxRecordedNames = 1024;
    // A header whose walk passed that bound while replacing at least
    // `costlySubstitutionsPerName` macro invocations per name it had recorded
    // (a header library's preprocessor iterations) is costly to walk and
    // cheap to replay: its later walks, and those inside them, record up to
    // this larger bound.
    std::size_t maxRecordedNamesOfCostlyWalks = 16384;
    std::size_t costlySubstitutionsPerName = 16;
    bool recordInputs = false; // fill UnitResult::inputs
};

struct LiveInclude {
    std::uint32_t line = 0; // in the main file
    std::string name;       // as written (after expansion for a computed include)
    bool angled = false;
    IncludeStatus status = IncludeStatus::Unknown;
    std::string path;       // when Found
};

struct UnitResult {
    std::string liveText;
    std::vector<PreprocessorWarning> warnings;
    std::vector<LiveInclude> includes; // the main file's live #includes, in order
    // The names that the main file #defines only in branches its unit
    // leaves dead, each once: what an includer may define instead.
    std::vector<std::string> definedInDeadBranches;
    // An #if or #elif of the main file, before its first #include, decided
    // false on the value of a macro that is not defined there, nor tested
    // with "defined", nor reserved to the implementation ("#if LIB_VERSION
    // >= 2"): a setting only the includer can give.
    bool testsUndefinedMacro = false;
    std::size_t headersWalked = 0;     // included files whose directives were walked
    std::size_t headersFromMemo = 0;   // included files whose effect came from the memo
    // With UnitOptions::recordInputs: every included file the unit read and
    // every include lookup it made, walked or replayed from the memo, as
    // UnitInputs.h ids, sorted, each once. The main file is not among them.
    std::vector<std::uint32_t> inputs;
    // The macros at the end of the unit. Definitions read from included
    // files are the HeaderCache's: the table is valid while the cache lives.
    MacroTable macros;
};

struct UnitRun; // one unit's state, inside UnitPreprocessor.cpp

class UnitPreprocessor {
public:
    // All three must outlive the preprocessor (and the cache the results' macro
    // tables; the memo holds the cache's definitions too).
    UnitPreprocessor(IncludeResolver& resolver, HeaderCache& headers, IncludeMemo& memo, UnitOptions options = {});

    // Frees the storage that ended units' tables left for the next ones
    // (see MacroTable::releaseSpareStorage).
    ~UnitPreprocessor();
    UnitPreprocessor(const UnitPreprocessor&) = delete;
    UnitPreprocessor& operator=(const UnitPreprocessor&) = delete;

    UnitResult run(const std::string& path, std::string_view text) const;

    // The file as the compiler reads it where another file includes it:
    // the unit is the includer's, walked (without the memo) up to where it
    // first enters `path`; from there `text` is read as the main file, with
    // the macros of that moment. The result is the file's own (its live
    // text, warnings and includes), none when the includer's unit never
    // enters the file.
    std::optional<UnitResult> runIncluded(const std::string& includerPath, std::string_view includerText,
                                          const std::string& path, std::string_view text) const;

    // Calls `then` when the walk of `header` by another unit ends (at once
    // when none is walking it): a unit that stepped aside for it (HeaderBusy)
    // is run again from there. See WalksInProgress::whenWalked().
    void whenWalked(const std::string& header, std::function<void()> then) const
    {
        walks.whenWalked(header, std::move(then));
    }

private:
    UnitResult finishUnit(UnitRun& unit) const;

    IncludeResolver& resolver;
    HeaderCache& headers;
    IncludeMemo& memo;
    mutable WalksInProgress walks; // the headers units are walking now, for the units that reach them meanwhile
    UnitOptions options;
    std::shared_ptr<const MacroTable> initial; // each unit's table is made over() it
    // The names the last unit wrote, roughly: the next unit's table starts
    // that large instead of growing to it step by step.
    mutable std::atomic<std::size_t> tableSizeHint{0};
};

} // namespace Preprocessor
