/*
 * Picks the names out of a #define's replacement in one walk over its tokens. The directive's body
 * is lexed whole and a parameter list is split off; then each run of identifiers joined by "::" is
 * gathered into a chain, and the tokens on either side of it decide whether it is kept. The small
 * predicates answer those questions about the neighbours. Kept chains are distinct and stay in
 * order of first appearance.
 */
#include "TypeExtraction/MacroWords.h"

#include "Tokenizer/Lexer.h"

#include <algorithm>
#include <vector>

namespace TypeExtraction {

namespace {

using Tokenizer::Keyword;
using Tokenizer::Punct;
using Tokenizer::Token;
using Tokenizer::TokenKind;

// "%:" and "%:%:" are the alternative spellings of "#" and "##".
bool isPasteOrStringize(std::string_view text) { return text == "#" || text == "##" || text == "%:" || text == "%:%:"; }

// Asked of the token before a name. A "~" counts even where it is the complement operator, so the
// name in "~mask" is dropped as well.
bool isMemberOrDestructor(const Token& token, std::string_view text)
{
    return token.is(Punct::Dot) || token.is(Punct::Arrow) || text == ".*" || text == "->*" || text == "~";
}

// "T name;", "T name = ...", "T* name,": a name the replacement declares.
bool isDeclarator(const Token& before, const Token& after)
{
    // ">>" is included because it can close nested template arguments, as in "A<B<C>> name;".
    const bool typeBefore = before.kind == TokenKind::Identifier || before.is(Keyword::BuiltinType) ||
                            before.is(Punct::Star) || before.is(Punct::Amp) || before.is(Punct::AmpAmp) ||
                            before.is(Punct::Greater) || before.is(Punct::ShiftRight);
    if (!typeBefore)
        return false;
    switch (after.punct()) {
    case Punct::Semicolon: case Punct::Assign: case Punct::Comma: case Punct::LBracket: case Punct::LBrace:
        return true;
    default:
        return false;
    }
}

// A replacement's first names this many are kept: real macros write far
// fewer, and a pathological one costs no more than this.
constexpr std::size_t maxNames = 256;

} // namespace

std::optional<MacroText> readMacroWords(std::string_view source, const Tokenizer::Directive& directive)
{
    Tokenizer::Lexer lexer(source, directive.bodyBegin, directive.bodyEnd, directive.bodyLine);
    const Token name = lexer.next();
    if (name.kind != TokenKind::Identifier)
        return std::nullopt;
    std::vector<Token> tokens;
    for (Token token = lexer.next(); token.kind != TokenKind::End; token = lexer.next())
        tokens.push_back(token);

    MacroText macro;
    std::vector<std::string_view> parameters;
    std::size_t i = 0;
    const std::uint32_t afterName = name.offset + name.length;
    // Only a "(" that touches the name opens a parameter list; in "F (x)" it belongs to the
    // replacement. The tokens alone don't show the blank, so the source is checked.
    if (afterName < directive.bodyEnd && source[afterName] == '(') {
        macro.functionLike = true;
        for (i = 1; i < tokens.size() && !tokens[i].is(Punct::RParen); ++i)
            if (tokens[i].kind == TokenKind::Identifier)
                parameters.push_back(tokens[i].text(source));
            else if (tokens[i].is(Punct::Ellipsis))
                parameters.push_back("__VA_ARGS__");
        // Steps past the ")". If the list was never closed, i is now beyond the last token and no
        // names are read.
        ++i;
    }
    std::sort(parameters.begin(), parameters.end());
    auto isParameter = [&](std::string_view word) {
        return std::binary_search(parameters.begin(), parameters.end(), word);
    };

    std::vector<std::string> written;
    while (i < tokens.size() && written.size() < maxNames) {
        const bool global = tokens[i].is(Punct::ColonColon);
        if (tokens[i].kind != TokenKind::Identifier && !global) {
            ++i;
            continue;
        }
        const std::size_t begin = i;
        std::string chain;
        if (!global)
            chain = tokens[i++].text(source);
        while (i + 1 < tokens.size() && tokens[i].is(Punct::ColonColon)) {
            std::size_t part = i + 1;
            // "A::template B" is recorded as "A::B".
            if (tokens[part].is(Keyword::Template) && part + 1 < tokens.size())
                ++part;
            if (tokens[part].kind != TokenKind::Identifier)
                break;
            chain += "::";
            chain += tokens[part].text(source);
            i = part + 1;
        }
        // A "::" with no name after it, as in "T::*", gathers nothing and must be stepped over, or
        // the loop would never advance.
        if (chain.empty()) {
            ++i;
            continue;
        }
        const Token* before = begin > 0 ? &tokens[begin - 1] : nullptr;
        const Token* after = i < tokens.size() ? &tokens[i] : nullptr;
        // From here on i is already past the chain, so each continue drops the chain whole.
        if (before != nullptr &&
            (isPasteOrStringize(before->text(source)) || isMemberOrDestructor(*before, before->text(source))))
            continue;
        if (after != nullptr && (isPasteOrStringize(after->text(source)) || after->is(Punct::Dot) ||
                                 after->is(Punct::Arrow)))
            continue; // pasted, or a variable
        // Only the first name is compared with the parameters: with a parameter T, "T::type" is
        // dropped but "ns::T" is kept.
        const std::string_view first = global ? std::string_view() : tokens[begin].text(source);
        if (!global && isParameter(first))
            continue;
        // In "Foo bar;" Foo is kept, having nothing before it, and bar is dropped as the declared
        // name. A qualified name is never taken for a declared one.
        const bool single = !global && chain.size() == first.size();
        if (single && before != nullptr && after != nullptr && isDeclarator(*before, *after))
            continue;
        if (std::find(written.begin(), written.end(), chain) == written.end())
            written.push_back(std::move(chain));
    }
    macro.name = std::string(name.text(source));
    for (const auto& chain : written) {
        if (!macro.words.empty())
            macro.words += ' ';
        macro.words += chain;
    }
    return macro;
}

} // namespace TypeExtraction
