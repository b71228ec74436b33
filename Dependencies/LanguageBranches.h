#pragma once
// LanguageBranches: which conditional branches of a file a C++17 compiler
// reads, as far as conditions on __cplusplus decide it.
//
// Fed every directive token in order; active() then says whether the code
// that follows is read. A condition is decided when it is made only of
// numbers, __cplusplus (201703 for C++17), the feature-test macros whose
// C++17 value is known (the C++17 language features; the C++20 language and
// library features, which a C++17 compiler leaves undefined), defined(...)
// of those, !, parentheses, comparisons, and && or || (one kind per level).
// A branch a decided condition rules out is not read, and neither are the
// later branches of a chain once one was surely taken. Every other
// condition is unknown, and all its branches are read, as in the type pass.
// Unbalanced directives never make it fail.

#include "Tokenizer/Directive.h"
#include "Tokenizer/Token.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Dependencies {

class LanguageBranches {
public:
    void directive(const Tokenizer::Token& token, std::string_view source);
    bool active() const { return inactiveDepth == 0; }

private:
    enum class Truth { no, yes, unknown };
    static Truth evaluate(std::string_view source, std::uint32_t begin, std::uint32_t end, std::uint32_t line);
    static Truth evaluateDefined(std::string_view source, const Tokenizer::Directive& directive);

    struct Chain {
        bool parentActive;  // the code around the #if is read
        bool taken = false; // some branch was surely taken
        bool active = true; // the current branch is read
    };
    std::vector<Chain> chains;
    std::size_t inactiveDepth = 0; // chains whose current branch is not read, or inside one
    void update();
};

} // namespace Dependencies
