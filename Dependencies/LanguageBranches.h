#pragma once
// LanguageBranches: which conditional branches of a file a C++17 compiler
// reads, as far as conditions on __cplusplus decide it.
//
// Fed every directive token in order; active() then says whether the code
// that follows is read. A condition that compares __cplusplus with a number
// ("__cplusplus > 201703L", also parenthesised and as the first operand of
// && or ||) is decided for C++17 (201703); a branch it rules out is not
// read, and neither are the later branches of a chain once one was surely
// taken. Every other condition is unknown, and all its branches are read,
// as in the type pass. Unbalanced directives never make it fail.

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
