/*
 * Splits a directive token into its name and body, and judges without macro values whether the
 * branch it opens is compiled. Both steps run a fresh Lexer over part of the directive's text.
 * readDirective has to come first, since branchCondition works from the name and body range it
 * fills in.
 */
#include "Tokenizer/Directive.h"

#include "Tokenizer/Lexer.h"

namespace Tokenizer {

namespace {

DirectiveKind kindOf(std::string_view name)
{
    if (name == "if" || name == "ifdef" || name == "ifndef")
        return DirectiveKind::If;
    if (name == "elif" || name == "elifdef" || name == "elifndef")
        return DirectiveKind::Elif;
    if (name == "else")
        return DirectiveKind::Else;
    if (name == "endif")
        return DirectiveKind::Endif;
    if (name == "define")
        return DirectiveKind::Define;
    if (name == "include" || name == "include_next" || name == "import")
        return DirectiveKind::Include;
    return DirectiveKind::Other;
}

} // namespace

Directive readDirective(std::string_view source, const Token& token)
{
    Directive d;
    const std::uint32_t end = token.offset + token.length;
    Lexer lexer(source, token.offset + 1, end, token.line);
    const Token name = lexer.next();
    // "if" and "else" are in the keyword table while "endif" and "define" are plain identifiers,
    // so both kinds count as a name. A bare "#" or "# 12" takes the other path: the name stays
    // empty and the body starts right after '#'.
    if (name.kind == TokenKind::Identifier || name.kind == TokenKind::Keyword) {
        d.name = name.text(source);
        d.kind = kindOf(d.name);
        d.bodyBegin = name.offset + name.length;
        d.bodyLine = name.line;
    } else {
        d.bodyBegin = token.offset + 1;
        d.bodyLine = token.line;
    }
    d.bodyEnd = end;
    return d;
}

Branch branchCondition(std::string_view source, const Directive& directive)
{
    Lexer lexer(source, directive.bodyBegin, directive.bodyEnd, directive.bodyLine);
    Token tokens[6];
    std::size_t count = 0;
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next()) {
        // The longest form accepted below, "!defined(X)", has five tokens, so a seventh token
        // settles the answer and the array is never written past its end.
        if (count == 6)
            return Branch::Unknown;
        tokens[count++] = t;
    }
    auto text = [&](std::size_t i) { return tokens[i].text(source); };
    auto documentation = [&](std::size_t i) {
        return tokens[i].kind == TokenKind::Identifier && text(i).find("DOXYGEN") != std::string_view::npos;
    };
    const std::string_view name = directive.name;
    if (name == "ifdef" || name == "ifndef") {
        if (count != 1 || !documentation(0))
            return Branch::Unknown;
        return name == "ifdef" ? Branch::Never : Branch::Always;
    }
    if (count == 1 && tokens[0].kind == TokenKind::Number)
        return text(0) == "0" ? Branch::Never : text(0) == "1" ? Branch::Always : Branch::Unknown;
    // "defined X", "defined(X)", optionally negated.
    std::size_t i = 0;
    bool negated = false;
    if (i < count && text(i) == "!") {
        negated = true;
        ++i;
    }
    if (i >= count || text(i) != "defined")
        return Branch::Unknown;
    ++i;
    const bool parens = i < count && tokens[i].is(Punct::LParen);
    if (parens)
        ++i;
    if (i >= count || !documentation(i))
        return Branch::Unknown;
    ++i;
    if (parens && !(i < count && tokens[i].is(Punct::RParen)))
        return Branch::Unknown;
    if (parens)
        ++i;
    // Leftover tokens mean a larger expression: "defined(DOXYGEN) || X" gives six tokens with i at
    // 4, hence Unknown. "!defined(DOXYGEN)" ends with i and count both at 5, hence Always.
    if (i != count)
        return Branch::Unknown;
    return negated ? Branch::Always : Branch::Never;
}

} // namespace Tokenizer
