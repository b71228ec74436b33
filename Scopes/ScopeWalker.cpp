#include "Scopes/ScopeWalker.h"

#include "Tokenizer/Spelling.h"

namespace Scopes {

using Tokenizer::DirectiveKind;
using Tokenizer::Keyword;
using Tokenizer::Punct;
using Tokenizer::Token;
using Tokenizer::TokenKind;

namespace {

bool isClassKey(const Token& t)
{
    return t.is(Keyword::Class) || t.is(Keyword::Struct) || t.is(Keyword::Union);
}

TypeKind classKind(const Token& t)
{
    return t.is(Keyword::Struct) ? TypeKind::Struct : t.is(Keyword::Union) ? TypeKind::Union : TypeKind::Class;
}

} // namespace

ScopeWalker::ScopeWalker(std::string_view source, ScopeListener& listener_, const ScopeMacros* macros_)
    : text(source), listener(listener_), macros(macros_)
{
}

void ScopeWalker::run()
{
    Tokenizer::Lexer lexer(text);
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next()) {
        if (t.kind == TokenKind::Directive) {
            onDirective(t);
            continue;
        }
        take(t);
        state.previous = t;
        listener.token(*this, t);
    }
}

std::string ScopeWalker::qualify(std::string_view written) const
{
    std::string out;
    for (const Frame& f : frames)
        if (addsToQualifiedName(f.kind, !f.name.empty())) {
            out += f.name;
            out += "::";
        }
    out += written;
    return out;
}

std::string_view ScopeWalker::nameOf(const Token& t)
{
    if (!(t.flags & Tokenizer::Spliced))
        return t.text(text);
    return keep(Tokenizer::spelling(text, t, scratch));
}

std::string_view ScopeWalker::keep(std::string_view s)
{
    kept.emplace_back(s);
    return kept.back();
}

void ScopeWalker::onDirective(const Token& t)
{
    const Tokenizer::Directive d = Tokenizer::readDirective(text, t);
    const bool skips = (t.flags & Tokenizer::SkipsBranch) != 0;
    switch (d.kind) {
    case DirectiveKind::If: {
        Conditional c;
        c.framesAtIf = frames;
        c.stateAtIf = state;
        c.branchSkipped = skips;
        conditionals.push_back(std::move(c));
        break;
    }
    case DirectiveKind::Elif:
    case DirectiveKind::Else:
        if (!conditionals.empty()) {
            Conditional& c = conditionals.back();
            if (!c.branchSkipped && !c.haveFirst) {
                c.framesAfterFirst = frames;
                c.stateAfterFirst = state;
                c.haveFirst = true;
            }
            frames = c.framesAtIf;
            state = c.stateAtIf;
            c.branchSkipped = skips;
        }
        break;
    case DirectiveKind::Endif:
        if (!conditionals.empty()) {
            Conditional& c = conditionals.back();
            if (c.haveFirst) {
                frames = std::move(c.framesAfterFirst);
                state = std::move(c.stateAfterFirst);
            }
            conditionals.pop_back();
        }
        break;
    default:
        listener.directive(*this, t, d);
        return;
    }
    listener.conditional(*this, d.kind, skips);
}

void ScopeWalker::take(const Token& t)
{
    if (!frames.empty() && frames.back().kind == ScopeKind::Code) {
        Frame& f = frames.back();
        if (t.is(Punct::LBrace)) {
            if (frames.size() < maxCodeDepth && f.codeDepth == 1)
                openCode(state.statement, CodeKind::Braces);
            else
                ++f.codeDepth;
        } else if (t.is(Punct::RBrace) && --f.codeDepth == 0) {
            close();
        }
        return;
    }
    if (state.skip.kind != SkipKind::None && takeSkipped(t))
        return;
    switch (state.statement.phase) {
    case Phase::Start: start(t); break;
    case Phase::Decl: declaration(t); break;
    case Phase::TemplateKeyword:
        state.statement.phase = Phase::Start;
        if (t.is(Punct::Less))
            startSkip(SkipKind::Angles, 1);
        else
            start(t);
        break;
    case Phase::ClassHead: classHead(t); break;
    case Phase::BaseClause:
        if (t.is(Punct::LBrace))
            openClass();
        else if (t.is(Punct::Semicolon))
            resetStatement();
        else if (t.is(Punct::RBrace))
            close();
        else if (t.is(Punct::LParen))
            startSkip(SkipKind::Parens, 1);
        else if (t.is(Punct::Less))
            startSkip(SkipKind::Angles, 1);
        break;
    case Phase::EnumHead: enumHead(t); break;
    case Phase::EnumBase:
        if (t.is(Punct::LBrace))
            openEnum();
        else if (t.is(Punct::Semicolon))
            resetStatement();
        else if (t.is(Punct::RBrace))
            close();
        break;
    case Phase::Typedef: typedefDeclarator(t); break;
    case Phase::Using:
        if (t.kind == TokenKind::Identifier) {
            state.statement.name = t;
            state.statement.phase = Phase::UsingName;
        } else {
            state.statement.phase = Phase::Decl;
            state.statement.onlyWords = false;
            if (!t.is(Keyword::Namespace) && !t.is(Keyword::Enum) && !t.is(Keyword::Typename))
                declaration(t);
        }
        break;
    case Phase::UsingName:
        // "using A B = C;" is no declaration unless B is a macro (an
        // attribute written through one): every word before the '=' is one.
        if (startSkipIfAttribute(t) || t.kind == TokenKind::Identifier)
            break;
        if (t.is(Punct::LParen) && state.previous.offset != state.statement.name.offset) {
            startSkip(SkipKind::Parens, 1); // "using T _DEPRECATED_SUGGEST("U") = U;"
            break;
        }
        state.statement.phase = Phase::Decl;
        state.statement.onlyWords = false;
        if (t.is(Punct::Assign)) {
            listener.definition(*this, TypeKind::Alias, nameOf(state.statement.name), state.statement.name.line);
            state.statement.sawAssign = true;
        } else {
            declaration(t);
        }
        break;
    case Phase::NamespaceHead: namespaceHead(t); break;
    case Phase::ExternKeyword:
        if (t.kind == TokenKind::String) {
            state.statement.phase = Phase::ExternString;
        } else {
            state.statement.phase = Phase::Start;
            start(t);
        }
        break;
    case Phase::ExternString:
        if (t.is(Punct::LBrace)) {
            push(ScopeKind::ExternBlock, {}, Statement{});
        } else {
            state.statement.phase = Phase::Start;
            start(t);
        }
        break;
    }
}

// Balanced skipping of attributes, parameter lists and template argument
// lists. A ';' or an unmatched '}' inside one means the text was not what it
// seemed (a macro, an error): the skip ends there and the token is taken anew.
bool ScopeWalker::takeSkipped(const Token& t)
{
    Skip& s = state.skip;
    if (s.kind == SkipKind::AwaitParen) {
        if (t.is(Punct::LParen)) {
            s.kind = SkipKind::Parens;
            s.depth = 1;
            return true;
        }
        s = Skip{};
        return false;
    }
    if (t.is(Punct::LBrace)) {
        ++s.braces;
        return true;
    }
    if (t.is(Punct::RBrace)) {
        if (s.braces > 0) {
            --s.braces;
            return true;
        }
        s = Skip{};
        resetStatement();
        return false;
    }
    // Parentheses are counted inside braces too (a lambda in an argument):
    // the parenthesis that closes the list ends it even when a brace in it is
    // still open, as in a macro's argument "namespace std {".
    if (s.kind == SkipKind::Parens && s.braces > 0) {
        if (t.is(Punct::LParen))
            ++s.depth;
        else if (t.is(Punct::RParen) && --s.depth <= 0)
            s = Skip{};
        return true;
    }
    if (s.braces > 0)
        return true;
    if (t.is(Punct::Semicolon)) {
        s = Skip{};
        resetStatement();
        return false;
    }
    switch (s.kind) {
    case SkipKind::Parens:
        if (t.is(Punct::LParen))
            ++s.depth;
        else if (t.is(Punct::RParen))
            --s.depth;
        break;
    case SkipKind::Brackets:
        if (t.is(Punct::LBracket))
            ++s.depth;
        else if (t.is(Punct::AttributeOpen))
            s.depth += 2;
        else if (t.is(Punct::RBracket))
            --s.depth;
        break;
    case SkipKind::Angles:
        if (t.is(Punct::LParen) || t.is(Punct::LBracket) || t.is(Punct::AttributeOpen))
            ++s.parens;
        else if ((t.is(Punct::RParen) || t.is(Punct::RBracket)) && s.parens > 0)
            --s.parens;
        else if (s.parens == 0 && t.is(Punct::Less) && !(s.afterAssign && s.depth == 1 && spacedOperator(t)))
            ++s.depth;
        else if (s.parens == 0 && s.depth == 1 && (t.is(Punct::Assign) || t.is(Punct::Comma)))
            s.afterAssign = t.is(Punct::Assign);
        else if (s.parens == 0 && t.is(Punct::Greater))
            --s.depth;
        else if (s.parens == 0 && t.is(Punct::ShiftRight))
            s.depth -= 2;
        break;
    default:
        break;
    }
    if (s.depth <= 0)
        s = Skip{};
    return true;
}

// "a < b" in the default argument of a template parameter is a comparison:
// an opening angle is not written with blanks on both sides.
bool ScopeWalker::spacedOperator(const Token& t) const
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    return t.offset > 0 && t.offset + 1 < text.size() && blank(text[t.offset - 1]) && blank(text[t.offset + 1]);
}

void ScopeWalker::startSkip(SkipKind kind, int depth)
{
    state.skip = Skip{};
    state.skip.kind = kind;
    state.skip.depth = depth;
}

bool ScopeWalker::startSkipIfAttribute(const Token& t)
{
    if (t.is(Punct::AttributeOpen)) {
        startSkip(SkipKind::Brackets, 2);
        return true;
    }
    if (t.is(Keyword::Attribute) || t.is(Keyword::Declspec) || t.is(Keyword::Alignas)) {
        startSkip(SkipKind::AwaitParen, 0);
        return true;
    }
    return false;
}

void ScopeWalker::start(const Token& t)
{
    Statement& st = state.statement;
    if (t.is(Punct::Semicolon) || t.is(Punct::Colon) || t.is(Keyword::Access) || t.is(Keyword::Extension) ||
        t.is(Keyword::Export))
        return;
    if (startSkipIfAttribute(t))
        return;
    if (t.is(Keyword::Inline))
        return; // still the start: "inline namespace", "inline LIB_BEGIN"
    st.phase = Phase::Decl;
    declaration(t);
}

// Keywords that begin something of interest wherever a declaration may be.
bool ScopeWalker::statementKeyword(const Token& t)
{
    Statement& st = state.statement;
    if (isClassKey(t)) {
        if (st.isFriend)
            return true;
        beginHead(Phase::ClassHead, classKind(t), Phase::Decl);
        return true;
    }
    switch (t.keyword()) {
    case Keyword::Enum:
        if (!st.isFriend)
            beginHead(Phase::EnumHead, TypeKind::Enum, Phase::Decl);
        return true;
    case Keyword::Typedef:
        st = Statement{};
        st.phase = Phase::Typedef;
        return true;
    case Keyword::Using:
        st = Statement{};
        st.phase = Phase::Using;
        return true;
    case Keyword::Namespace: {
        const bool inlined = state.previous.is(Keyword::Inline);
        beginHead(Phase::NamespaceHead, TypeKind::Class, Phase::Decl);
        state.head.inlineNamespace = inlined;
        return true;
    }
    case Keyword::Template:
        if (state.previous.is(Punct::ColonColon) || state.previous.is(Punct::Dot) || state.previous.is(Punct::Arrow))
            return false;
        st.phase = Phase::TemplateKeyword;
        return true;
    case Keyword::Extern:
        st.phase = Phase::ExternKeyword;
        return true;
    case Keyword::Inline:
        return true;
    case Keyword::Friend:
        st.isFriend = true;
        st.onlyWords = false;
        return true;
    default:
        return false;
    }
}

void ScopeWalker::declaration(const Token& t)
{
    Statement& st = state.statement;
    // "MACRO(args)" followed by a word: a function-like macro used as a whole
    // declaration, without a semicolon; the word begins the next one.
    const bool afterMacroCall = st.macroCall;
    st.macroCall = false;
    if (afterMacroCall && t.kind == TokenKind::Identifier) {
        resetStatement();
        start(t);
        return;
    }
    if (t.kind == TokenKind::Punctuator) {
        switch (t.punct()) {
        case Punct::Semicolon: resetStatement(); return;
        case Punct::RBrace: close(); return;
        case Punct::LBrace:
            if (st.sawParens && !st.sawAssign)
                openCode(Statement{}, CodeKind::FunctionBody);
            else
                openCode(st, CodeKind::Braces);
            return;
        case Punct::LParen:
            // "WORD(...)" as the whole start of a declaration: a constructor or
            // a macro; if a word follows the ')', only a macro.
            st.macroCall = st.onlyWords && st.leadingWords == 1 && state.previous.kind == TokenKind::Identifier;
            st.sawParens = true;
            st.onlyWords = false;
            startSkip(SkipKind::Parens, 1);
            return;
        case Punct::LBracket:
            st.onlyWords = false;
            startSkip(SkipKind::Brackets, 1);
            return;
        case Punct::AttributeOpen: startSkip(SkipKind::Brackets, 2); return;
        case Punct::Colon:
            resetStatement();
            return;
        case Punct::Assign:
            st.sawAssign = true;
            st.onlyWords = false;
            return;
        default:
            st.onlyWords = false;
            return;
        }
    }
    if (t.kind == TokenKind::Keyword) {
        if (startSkipIfAttribute(t) || statementKeyword(t))
            return;
        if (t.is(Keyword::Decltype) || t.is(Keyword::Typeof) || t.is(Keyword::Sizeof) || t.is(Keyword::Noexcept))
            st.onlyWords = false;
        else if (!t.is(Keyword::DeclSpecifier) && !t.is(Keyword::Extension))
            st.onlyWords = false;
        return;
    }
    if (t.kind == TokenKind::Identifier) {
        if (st.onlyWords && !state.previous.is(Punct::ColonColon)) {
            ++st.leadingWords;
            word(t);
        }
        return;
    }
    st.onlyWords = false;
}

void ScopeWalker::word(const Token& t)
{
    const std::string_view w = nameOf(t);
    const bool afterInline = state.previous.is(Keyword::Inline);
    listener.macroWord(*this, w, afterInline);
    if (macros != nullptr)
        followMacro(w, afterInline);
}

// The scopes a namespace macro opens and closes, as if its expansion were
// written: "inline LIB_BEGIN" makes its first namespace inline.
void ScopeWalker::followMacro(std::string_view word, bool afterInline)
{
    steps.clear();
    if (!macros->stepsOf(word, steps))
        return;
    followingMacro = true;
    bool first = true;
    for (const MacroScopeStep& step : steps) {
        if (!step.opens) {
            if (!frames.empty())
                close();
        } else if (step.kind == ScopeKind::Code) {
            openCode(Statement{}, CodeKind::Braces);
        } else {
            const ScopeKind kind = afterInline && first && step.kind == ScopeKind::Namespace
                                       ? ScopeKind::InlineNamespace : step.kind;
            push(kind, step.name.empty() ? std::string_view{} : keep(step.name), Statement{});
        }
        first = false;
    }
    followingMacro = false;
}

void ScopeWalker::beginHead(Phase phase, TypeKind kind, Phase resume)
{
    state.head.kind = kind;
    state.head.haveName = false;
    state.head.colonColon = false;
    state.head.afterArguments = false;
    state.head.templateArguments = false;
    state.head.sawFinal = false;
    state.head.macroArguments = false;
    state.head.inlineNamespace = false;
    state.head.inlineComponent = false;
    state.head.candidates = 0;
    state.head.written.clear();
    state.statement.phase = phase;
    state.statement.resume = resume;
}

// A word of a class or enum head: part of the name, an export macro before
// the name, or the first word of a declarator (the head was only a type).
bool ScopeWalker::headWord(const Token& t)
{
    Head& h = state.head;
    const std::string_view w = nameOf(t);
    if (h.colonColon) {
        h.written += "::";
        h.written += w;
        h.colonColon = false;
        h.haveName = true;
        h.nameLine = t.line;
        return true;
    }
    if (h.haveName && w == "final" && !h.sawFinal) {
        h.sawFinal = true;
        h.afterArguments = true;
        return true;
    }
    if (h.haveName && h.afterArguments)
        return false;
    // A second word: the first was an attribute-like word ("class Lib_API
    // Name {"), or the head was a type and this its declarator ("struct S
    // s;"); which one, the token that ends the head tells.
    if (h.candidates == 1) {
        h.firstWritten = h.written;
        h.firstLine = h.nameLine;
    }
    h.written = w;
    h.haveName = true;
    h.nameLine = t.line;
    ++h.candidates;
    return true;
}

void ScopeWalker::abortHead(const Token& t)
{
    Statement& st = state.statement;
    st.phase = st.resume;
    if (st.resume == Phase::Typedef) {
        st.typeDone = true;
        st.colonColon = false;
        st.name = Token{};
        // "typedef struct tag name;": the elaborated type declares its tag.
        if (state.head.candidates == 2 && state.head.kind != TypeKind::Enum && !inCode())
            listener.declaration(*this, state.head.kind, state.head.firstWritten, state.head.firstLine);
        if (state.head.candidates >= 2)
            st.name = state.previous;
        typedefDeclarator(t);
    } else {
        st.onlyWords = false;
        if (state.head.macroArguments)
            st.sawParens = true; // "struct S f(int) {": a function's body follows
        state.head.macroArguments = false;
        declaration(t);
    }
}

// What the heads of classes and enums read alike: attributes, the words of
// the name, "::", a trailing macro's arguments, and a bare declaration's end.
// False for a token the head itself must judge.
bool ScopeWalker::headToken(const Token& t)
{
    Head& h = state.head;
    if (h.macroArguments) {
        // A name in a head is never followed by '(': either the head was a
        // type followed by a declarator ("struct S f(int);", "struct S f(int)
        // {"), or the word was a function-like macro. The reading that needs
        // no macro is taken when the language allows it; only a word, a base
        // clause or attributes after the ')', or a '{' after a lone word,
        // need the macro ("class DECL(x) M {", "class N EXPORT(x) : B {").
        const bool headGoesOn = t.kind == TokenKind::Identifier || t.is(Punct::Colon) ||
                                t.is(Punct::AttributeOpen) || t.is(Keyword::Attribute) || t.is(Keyword::Declspec) ||
                                t.is(Keyword::Alignas) || (t.is(Punct::LBrace) && h.candidates < 2);
        if (!headGoesOn) {
            abortHead(t);
            return true;
        }
        h.macroArguments = false;
        if (h.candidates >= 2) {
            h.written = h.firstWritten;
            h.nameLine = h.firstLine;
            h.candidates = 1;
        } else {
            h.haveName = false;
            h.written.clear();
            h.candidates = 0;
        }
    }
    if (startSkipIfAttribute(t))
        return true;
    if (t.kind == TokenKind::Identifier) {
        if (!headWord(t))
            abortHead(t);
        return true;
    }
    switch (t.punct()) {
    case Punct::ColonColon: h.colonColon = true; return true;
    case Punct::LParen:
        // In a typedef the head is a type, and a '(' after it begins a
        // declarator: "typedef enum status (read)(int);".
        if (h.haveName && !h.afterArguments && !h.colonColon && state.previous.kind == TokenKind::Identifier &&
            state.statement.resume != Phase::Typedef) {
            h.macroArguments = true;
            startSkip(SkipKind::Parens, 1);
            return true;
        }
        return false;
    case Punct::Semicolon:
        if (state.statement.resume != Phase::Typedef) {
            if (h.haveName && h.candidates == 1 && !h.afterArguments &&
                state.statement.phase == Phase::ClassHead && !inCode())
                listener.declaration(*this, h.kind, h.written, h.nameLine);
            resetStatement();
            return true;
        }
        return false;
    default: return false;
    }
}

void ScopeWalker::classHead(const Token& t)
{
    Head& h = state.head;
    if (headToken(t))
        return;
    switch (t.punct()) {
    case Punct::Less:
        if (h.haveName) {
            h.afterArguments = true;
            h.templateArguments = true;
            startSkip(SkipKind::Angles, 1);
            return;
        }
        break;
    case Punct::Colon: state.statement.phase = Phase::BaseClause; return;
    case Punct::LBrace: openClass(); return;
    default: break;
    }
    abortHead(t);
}

void ScopeWalker::enumHead(const Token& t)
{
    if ((t.is(Keyword::Class) || t.is(Keyword::Struct)) && !state.head.haveName)
        return;
    if (headToken(t))
        return;
    switch (t.punct()) {
    case Punct::Colon: state.statement.phase = Phase::EnumBase; return;
    case Punct::LBrace: openEnum(); return;
    default: break;
    }
    abortHead(t);
}

// The body of the head being read begins: report the definition and give
// the declaration that goes on after the closing brace ("} a, *pa;").
ScopeWalker::Statement ScopeWalker::defineHead()
{
    const Head& h = state.head;
    Statement after = state.statement;
    after.phase = after.resume;
    after.typeDone = true;
    after.onlyWords = false;
    after.name = Token{};
    if (h.haveName && !after.isFriend)
        listener.definition(*this, h.kind, h.written, h.nameLine);
    return after;
}

void ScopeWalker::openClass()
{
    const Statement after = defineHead();
    push(ScopeKind::Class, state.head.haveName ? keep(state.head.written) : std::string_view{}, after);
}

void ScopeWalker::openEnum() { openCode(defineHead(), CodeKind::EnumBody); }

void ScopeWalker::emitTypedefName()
{
    Statement& st = state.statement;
    if (st.name.kind != TokenKind::End)
        listener.definition(*this, TypeKind::Typedef, nameOf(st.name), st.name.line);
    st.name = Token{};
    st.colonColon = false;
}

// The declarators of a typedef: the type comes first (builtin words, one
// possibly qualified name, or a class or enum head), then each declarator's
// name is its last word outside parameter lists and brackets.
void ScopeWalker::typedefDeclarator(const Token& t)
{
    Statement& st = state.statement;
    if (startSkipIfAttribute(t))
        return;
    if (t.kind == TokenKind::Identifier) {
        if (st.colonColon || !st.typeDone)
            st.typeDone = true;
        else if (!st.declaratorDone)
            st.name = t;
        st.colonColon = false;
        return;
    }
    if (t.kind == TokenKind::Keyword) {
        if (!st.typeDone && isClassKey(t)) {
            beginHead(Phase::ClassHead, classKind(t), Phase::Typedef);
        } else if (!st.typeDone && t.is(Keyword::Enum)) {
            beginHead(Phase::EnumHead, TypeKind::Enum, Phase::Typedef);
        } else if (t.is(Keyword::BuiltinType)) {
            st.typeDone = true;
        } else if (t.is(Keyword::Decltype) || t.is(Keyword::Typeof)) {
            st.typeDone = true;
            startSkip(SkipKind::AwaitParen, 0);
        }
        return;
    }
    st.colonColon = false;
    switch (t.punct()) {
    case Punct::ColonColon: st.colonColon = true; break;
    case Punct::Less: startSkip(SkipKind::Angles, 1); break;
    case Punct::LParen:
        if (st.name.kind != TokenKind::End) {
            // Parameters: what follows up to the next declarator is attributes.
            st.declaratorDone = true;
            startSkip(SkipKind::Parens, 1);
        } else if (st.groupDepth < 255)
            ++st.groupDepth;
        break;
    case Punct::RParen:
        if (st.groupDepth > 0)
            --st.groupDepth;
        break;
    case Punct::LBracket: startSkip(SkipKind::Brackets, 1); break;
    case Punct::Comma:
        if (st.groupDepth == 0) {
            emitTypedefName();
            st.declaratorDone = false;
        }
        break;
    case Punct::Semicolon:
        emitTypedefName();
        resetStatement();
        break;
    case Punct::LBrace: openCode(st, CodeKind::Braces); break;
    case Punct::RBrace: close(); break;
    default: break;
    }
}

void ScopeWalker::namespaceHead(const Token& t)
{
    Head& h = state.head;
    if (startSkipIfAttribute(t))
        return;
    if (t.kind == TokenKind::Identifier) {
        if (!h.haveName || h.colonColon) {
            if (!h.inlineComponent) {
                if (!h.written.empty())
                    h.written += "::";
                h.written += nameOf(t);
            }
            h.haveName = true;
            h.colonColon = false;
            h.inlineComponent = false;
        }
        return;
    }
    if (t.is(Keyword::Inline)) {
        h.inlineComponent = true;
        return;
    }
    switch (t.punct()) {
    case Punct::ColonColon: h.colonColon = true; return;
    case Punct::LParen: startSkip(SkipKind::Parens, 1); return;
    case Punct::LBrace: {
        const ScopeKind kind = !h.haveName          ? ScopeKind::AnonymousNamespace
                               : h.inlineNamespace ? ScopeKind::InlineNamespace
                                                   : ScopeKind::Namespace;
        push(kind, h.haveName ? keep(h.written) : std::string_view{}, Statement{});
        return;
    }
    default:
        state.statement.phase = Phase::Decl;
        state.statement.onlyWords = false;
        declaration(t);
    }
}

void ScopeWalker::push(ScopeKind kind, std::string_view name, const Statement& resumeWith)
{
    frames.push_back(Frame{kind, name, resumeWith, 0, ++serials});
    state.statement = Statement{};
    state.skip = Skip{};
    listener.scopeOpened(*this, kind, name);
}

void ScopeWalker::openCode(const Statement& resumeWith, CodeKind kind)
{
    frames.push_back(Frame{ScopeKind::Code, {}, resumeWith, 1, ++serials});
    state.statement = Statement{};
    listener.codeOpened(*this, kind);
}

void ScopeWalker::close()
{
    if (frames.empty()) {
        resetStatement();
        return;
    }
    const Frame f = frames.back();
    frames.pop_back();
    state.statement = f.saved;
    state.skip = Skip{};
    if (f.kind != ScopeKind::Code)
        listener.scopeClosed(*this);
    else
        listener.codeClosed(*this);
}

} // namespace Scopes
