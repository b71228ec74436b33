#include "Dependencies/LanguageBranches.h"

#include "Tokenizer/Directive.h"
#include "Tokenizer/Lexer.h"

#include <cstdlib>
#include <string>

namespace Dependencies {

using Tokenizer::Token;
using Tokenizer::TokenKind;

namespace {

constexpr long languageVersion = 201703L;

} // namespace

LanguageBranches::Truth LanguageBranches::evaluate(std::string_view source, std::uint32_t begin, std::uint32_t end,
                                                   std::uint32_t line)
{
    Tokenizer::Lexer lexer(source, begin, end, line);
    Token token = lexer.next();
    int parens = 0;
    while (token.is(Tokenizer::Punct::LParen)) {
        ++parens;
        token = lexer.next();
    }
    if (token.kind != TokenKind::Identifier || token.text(source) != "__cplusplus")
        return Truth::unknown;
    const std::string_view op = lexer.next().text(source);
    const Token number = lexer.next();
    if (number.kind != TokenKind::Number)
        return Truth::unknown;
    const long value = std::strtol(std::string(number.text(source)).c_str(), nullptr, 10);
    bool result;
    if (op == ">")
        result = languageVersion > value;
    else if (op == ">=")
        result = languageVersion >= value;
    else if (op == "<")
        result = languageVersion < value;
    else if (op == "<=")
        result = languageVersion <= value;
    else if (op == "==")
        result = languageVersion == value;
    else if (op == "!=")
        result = languageVersion != value;
    else
        return Truth::unknown;
    token = lexer.next();
    for (; parens > 0 && token.is(Tokenizer::Punct::RParen); --parens)
        token = lexer.next();
    if (parens > 0)
        return Truth::unknown;
    if (token.kind == TokenKind::End)
        return result ? Truth::yes : Truth::no;
    if (token.is(Tokenizer::Punct::AmpAmp))
        return result ? Truth::unknown : Truth::no;
    if (token.text(source) == "||")
        return result ? Truth::yes : Truth::unknown;
    return Truth::unknown;
}

void LanguageBranches::directive(const Token& token, std::string_view source)
{
    using Tokenizer::DirectiveKind;
    const Tokenizer::Directive d = Tokenizer::readDirective(source, token);
    // The lexer has skipped what "#if 0" rules out.
    auto truth = [&]() {
        if (token.flags & Tokenizer::SkipsBranch)
            return Truth::no;
        if (d.name != "if" && d.name != "elif")
            return Truth::unknown;
        return evaluate(source, d.bodyBegin, d.bodyEnd, d.bodyLine);
    };
    switch (d.kind) {
    case DirectiveKind::If: {
        Chain chain{active()};
        const Truth t = truth();
        chain.active = t != Truth::no;
        chain.taken = t == Truth::yes;
        chains.push_back(chain);
        break;
    }
    case DirectiveKind::Elif:
        if (!chains.empty()) {
            Chain& chain = chains.back();
            const Truth t = chain.taken ? Truth::no : truth();
            chain.active = t != Truth::no;
            chain.taken = chain.taken || t == Truth::yes;
        }
        break;
    case DirectiveKind::Else:
        if (!chains.empty()) {
            Chain& chain = chains.back();
            chain.active = !chain.taken;
            chain.taken = true;
        }
        break;
    case DirectiveKind::Endif:
        if (!chains.empty())
            chains.pop_back();
        break;
    default:
        return;
    }
    update();
}

void LanguageBranches::update()
{
    inactiveDepth = 0;
    for (const Chain& chain : chains)
        if (!chain.parentActive || !chain.active)
            ++inactiveDepth;
}

} // namespace Dependencies
