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

bool conditionIsZero(std::string_view source, const Directive& directive)
{
    Lexer lexer(source, directive.bodyBegin, directive.bodyEnd, directive.bodyLine);
    const Token first = lexer.next();
    if (first.kind != TokenKind::Number || first.text(source) != "0")
        return false;
    return lexer.next().kind == TokenKind::End;
}

} // namespace Tokenizer
