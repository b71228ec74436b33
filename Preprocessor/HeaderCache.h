#pragma once
// HeaderCache: the directives of included files, lexed once and shared.
//
// get(path) reads a file through the reader callback (the cache knows no file
// system), lexes it, and keeps only its directives with their bodies as
// tokens, plus whether the whole file is guarded (#ifndef X / #define X ...
// #endif with only comments outside, or "#if !defined X") and whether it has
// "#pragma once". Its #define directives are parsed once into shared
// definitions (see CachedDirective). Each file is lexed once: many threads may call get() at
// once, a second caller of a file being lexed waits for it. Entries are never
// evicted; a file that cannot be read is remembered as such (null).

#include "Preprocessor/MacroTable.h"
#include "Preprocessor/IncludeTargets.h"
#include "Preprocessor/PPToken.h"

#include "Concurrency/StripedMap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Preprocessor {

enum class DirectiveName : std::uint8_t {
    If, Ifdef, Ifndef, Elif, Elifdef, Elifndef, Else, Endif,
    Define, Undef, Include, IncludeNext, Import, Pragma, Other, Null,
};

DirectiveName directiveNameOf(std::string_view name);

struct CachedDirective {
    DirectiveName name = DirectiveName::Null;
    std::uint32_t line = 0;     // of the '#'
    std::uint32_t lastLine = 0; // of the directive's last character
    std::vector<PPToken> body;  // the tokens after the directive name
    std::string bodyText;       // the body as written on one line (splices removed), for condition texts
    // A #define that get() kept: its definition, parsed once with the file
    // and line (null when malformed), and `defineParsed` set; the body and
    // text are then dropped.
    std::shared_ptr<const MacroDefinition> definition;
    bool defineParsed = false;
};

struct HeaderDirectives {
    std::vector<CachedDirective> directives;
    std::string guard; // the include-guard macro, empty when none
    bool pragmaOnce = false;
    // Given by HeaderCache::get, one per directive: where its #include led.
    std::unique_ptr<const IncludeTargets> targets;
};

// The directives of `text`, as get() keeps them.
HeaderDirectives readHeaderDirectives(std::string_view text);

// One directive token of `source` (kind Directive) read into its parts. A
// directive other than a conditional gets no bodyText unless `allText`; an
// #error, #line, #warning or unknown one no body either.
CachedDirective readCachedDirective(std::string_view source, const Tokenizer::Token& token, bool allText = true);

using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

class HeaderCache {
public:
    explicit HeaderCache(FileReader reader);
    ~HeaderCache();
    HeaderCache(const HeaderCache&) = delete;
    HeaderCache& operator=(const HeaderCache&) = delete;

    // Null when the reader could not read the file.
    std::shared_ptr<const HeaderDirectives> get(const std::string& path);

    std::size_t filesLexed() const;

private:
    struct Slot;
    FileReader reader;
    // Each slot has its own lock for its lexing; slots are never erased.
    Concurrency::StripedMap<std::string, std::unique_ptr<Slot>> slots;
    std::atomic<std::size_t> lexed{0};
};

} // namespace Preprocessor
