#pragma once
// ReferredNames: follows the tokens of a scope walk far enough to tell the
// names that a type definition refers to: what a typedef or alias names
// ("typedef posix_lock lock_type;", "using lock_type = detail::posix_lock;")
// and the bases of a class head. A name with template arguments gives
// nothing: the members of a specialisation depend on the one chosen.
// Only plain names are taken: a typedef of "unsigned long" or of a pointer
// declarator's type is still taken by its leading name, and decltype or
// keyword types give none. Fed every code token in order (ScopeListener::
// token); asked when the walker reports the definition. Not thread-safe.

#include "Tokenizer/Token.h"

#include <string>
#include <string_view>
#include <vector>

namespace TypeExtraction {

class ReferredNames {
public:
    explicit ReferredNames(std::string_view source) : text(source) {}

    void token(const Tokenizer::Token& t);
    // Called when an alias definition is reported at its "=": the name that
    // follows is its target.
    void aliasStarted();
    // The typedef's type name of the current declaration (empty if none).
    std::vector<std::string> typedefTarget() const;
    // The bases read since the last class key; called at the class's "{".
    std::vector<std::string> bases() const;
    // The alias target read so far, when the alias's declaration ended.
    bool aliasPending() const { return reading == Reading::Alias; }
    std::vector<std::string> takeAlias();

private:
    enum class Reading : std::uint8_t { None, Typedef, Alias, Bases };
    void addPart(const Tokenizer::Token& t);

    std::string_view text;
    Reading reading = Reading::None;
    std::string current;        // the name being read
    bool nameDone = false;      // the name being read has ended
    bool wantPart = true;       // after "::" or at the start
    int angles = 0;             // template arguments skipped
    bool afterArguments = false; // the name's template arguments just ended
    std::string typedefName;    // the typedef's type name
    std::vector<std::string> heads; // the bases of the class head being read
};

} // namespace TypeExtraction
