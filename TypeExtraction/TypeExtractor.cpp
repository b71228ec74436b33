#include "TypeExtraction/TypeExtractor.h"

#include "Tokenizer/Lexer.h"
#include "TypeExtraction/MacroWords.h"
#include "TypeExtraction/ReferredNames.h"
#include "Scopes/ScopeWalker.h"

#include <unordered_map>
#include <unordered_set>

namespace TypeExtraction {

namespace {

using Tokenizer::Punct;
using Tokenizer::Token;
using Tokenizer::TokenKind;

// Collects a file's FileTypes as a listener of the scope walk.
class Collector : public Scopes::ScopeListener {
public:
    Collector(FileTypes& out_, std::string_view source) : out(out_), names(source) {}

    void token(const Scopes::ScopeWalker& tracker, const Token& t) override
    {
        names.token(t);
        // The word's own token comes first, then "(", then what follows it.
        if (callWordTokens == 2) {
            callWordTokens = 1;
        } else if (callWordTokens == 1) {
            callWordTokens = t.is(Punct::LParen) && !tracker.inCode() && !namesInnermostClass(tracker, callWord) ? 3 : 0;
        } else if (callWordTokens == 3) {
            // "T (*p)(int);" and "T (&r)[2];" declare, with a parenthesised declarator.
            if (!t.is(Punct::Star) && !t.is(Punct::Amp) && !t.is(Punct::AmpAmp))
                out.callsUndefinedMacro = true;
            callWordTokens = 0;
        }
        usingToken(tracker, t);
        beforePrevious = previous;
        previous = t;
        if (pendingAlias != none && (t.is(Punct::Semicolon) || t.is(Punct::LBrace) || t.is(Punct::RBrace))) {
            out.definitions[pendingAlias].refersTo = names.takeAlias();
            pendingAlias = none;
        }
    }

    void declaration(const Scopes::ScopeWalker& tracker, TypeKind kind, std::string_view written, std::uint32_t line) override
    {
        // Goes through definition() so that the entry and its event are made alike, then changes
        // the entry just added: a mere declaration keeps no targets and no specialisation mark.
        definition(tracker, kind, written, line);
        out.definitions.back().declaration = true;
        out.definitions.back().specialisation = false;
        out.definitions.back().refersTo.clear();
    }

    void definition(const Scopes::ScopeWalker& tracker, TypeKind kind, std::string_view written, std::uint32_t line) override
    {
        TypeDefinition d;
        const std::size_t colon = written.rfind("::");
        d.name = std::string(colon == std::string_view::npos ? written : written.substr(colon + 2));
        d.qualified = tracker.qualify(written);
        d.kind = kind;
        d.line = line;
        d.specialisation = kind != TypeKind::Typedef && kind != TypeKind::Alias && tracker.headHasArguments();
        if (kind == TypeKind::Typedef)
            d.refersTo = names.typedefTarget();
        else if (kind == TypeKind::Alias)
        {
            // An alias's target stands after its name, so token() fills refersTo later. The entry
            // is remembered by index, which stays valid when the vector reallocates.
            pendingAlias = out.definitions.size();
            names.aliasStarted();
        }
        else if (kind != TypeKind::Enum)
            d.refersTo = names.bases();
        ScopeEvent e = event(ScopeEvent::Kind::Definition, written);
        // size() is read before d is pushed, so it is d's own index; after the push it would be
        // one too high.
        e.definition = std::uint32_t(out.definitions.size());
        out.events.push_back(e);
        out.definitions.push_back(std::move(d));
    }

    void scopeOpened(const Scopes::ScopeWalker& tracker, ScopeKind kind, std::string_view name) override
    {
        // Keyed by the innermost frame's serial, as namesInnermostClass() looks it up. Only the
        // last part is kept, so M(int) in "struct outer::M" is recognised as a constructor.
        if (kind == ScopeKind::Class && tracker.depth() > 0) {
            const std::size_t colons = name.rfind("::");
            classNames.emplace(tracker.serialAt(tracker.depth() - 1),
                               colons == std::string_view::npos ? name : name.substr(colons + 2));
        }
        ScopeEvent e = event(ScopeEvent::Kind::Open, name);
        e.scope = kind;
        out.events.push_back(e);
    }

    // A #define that writes no name matters as the alternative of one that does.
    void finish()
    {
        if (silentDefines.empty() || out.defines.empty())
            return;
        std::unordered_set<std::string_view> writing; // views into out.defines: no push_back while used
        for (const MacroText& macro : out.defines)
            writing.insert(macro.name);
        // Matches wait here until the views in `writing` are no longer needed. They are then
        // appended behind the macros that write names, so out.defines is not in text order.
        std::vector<MacroText> alternatives;
        for (MacroText& macro : silentDefines)
            if (writing.count(macro.name) != 0)
                alternatives.push_back(std::move(macro));
        for (MacroText& macro : alternatives)
            out.defines.push_back(std::move(macro));
    }

    void scopeClosed(const Scopes::ScopeWalker&) override { out.events.push_back(ScopeEvent{ScopeEvent::Kind::Close}); }

    void macroWord(const Scopes::ScopeWalker&, std::string_view word, bool afterInline) override
    {
        // This runs before token() gets the word, so `previous` is still the token in front of it.
        if (startsDeclaration()) {
            callWord = word;
            callWordTokens = 2;
        }
        ScopeEvent e = event(ScopeEvent::Kind::MacroWord, word);
        e.flag = afterInline;
        out.events.push_back(e);
    }

    void conditional(const Scopes::ScopeWalker&, Tokenizer::DirectiveKind kind, bool skipsBranch) override
    {
        // Decided conditionals are blank in the live text: every one left is undecided.
        if (kind == Tokenizer::DirectiveKind::If)
            ++undecidedConditionals;
        else if (kind == Tokenizer::DirectiveKind::Endif && undecidedConditionals > 0)
            --undecidedConditionals;
        ScopeEvent e;
        e.kind = kind == Tokenizer::DirectiveKind::If     ? ScopeEvent::Kind::If
                 : kind == Tokenizer::DirectiveKind::Endif ? ScopeEvent::Kind::Endif
                                                           : ScopeEvent::Kind::Else;
        e.flag = skipsBranch;
        out.events.push_back(e);
    }

    void directive(const Scopes::ScopeWalker& tracker, const Token& token, const Tokenizer::Directive& d) override
    {
        const std::string_view source = tracker.source();
        if (d.kind == Tokenizer::DirectiveKind::Define) {
            if (auto macro = readNamespaceMacro(source, d))
                out.macros.push_back(std::move(*macro));
            if (auto words = readMacroWords(source, d))
                (words->words.empty() ? silentDefines : out.defines).push_back(std::move(*words));
        } else if (d.kind == Tokenizer::DirectiveKind::Include) {
            const std::size_t before = out.includes.size();
            include(source, d, token.line);
            if (out.includes.size() > before) {
                ScopeEvent e;
                e.kind = ScopeEvent::Kind::Include;
                e.definition = std::uint32_t(before);
                out.events.push_back(e);
            }
        } else if (d.name == "error" && undecidedConditionals == 0) {
            out.reachesError = true;
        }
    }

private:
    // A using-declaration at namespace scope ("using a::b::S;") is read
    // token by token: `using` first in a declaration, then words and "::"
    // only, up to the ";". Anything else (an alias's "=", "namespace",
    // template arguments) ends the reading.
    void usingToken(const Scopes::ScopeWalker& tracker, const Token& t)
    {
        const std::string_view source = tracker.source();
        if (!readingUsing) {
            if (t.is(Tokenizer::Keyword::Using) && startsDeclaration() && atNamespaceScope(tracker)) {
                readingUsing = true;
                usingTarget.clear();
                usingName = {};
            }
            return;
        }
        if (t.kind == TokenKind::Identifier && (usingTarget.empty() || previous.is(Punct::ColonColon))) {
            usingName = t;
            usingTarget += t.text(source);
        } else if (t.is(Punct::ColonColon) && !previous.is(Punct::ColonColon)) {
            usingTarget += "::";
        } else if (t.is(Tokenizer::Keyword::Typename) && usingTarget.empty()) {
        } else {
            readingUsing = false;
            // Only a qualified name declares: "using S;" is no C++.
            if (t.is(Punct::Semicolon) && usingName.kind == TokenKind::Identifier &&
                usingTarget.find("::") != std::string::npos && usingTarget.back() != ':')
                usingDeclaration(tracker, usingName);
        }
    }

    static bool atNamespaceScope(const Scopes::ScopeWalker& tracker)
    {
        if (tracker.depth() == 0)
            return true;
        const ScopeKind kind = tracker.kindAt(tracker.depth() - 1);
        return kind != ScopeKind::Class && kind != ScopeKind::Code;
    }

    void usingDeclaration(const Scopes::ScopeWalker& tracker, const Token& nameToken)
    {
        TypeDefinition d;
        d.name = std::string(nameToken.text(tracker.source()));
        d.qualified = tracker.qualify(d.name);
        d.kind = TypeKind::Alias;
        d.line = nameToken.line;
        d.declaration = true;
        d.usingDeclaration = true;
        d.refersTo.push_back(usingTarget);
        ScopeEvent e = event(ScopeEvent::Kind::Definition, d.name);
        e.definition = std::uint32_t(out.definitions.size());
        out.events.push_back(e);
        out.definitions.push_back(std::move(d));
    }

    // Whether the word met now is the first token of a declaration: after
    // ";", a brace, an access specifier's ":" or at the start of the text
    // (not after "static", a type, or a constructor's ":" and its
    // initializers).
    bool startsDeclaration() const
    {
        if (previous.kind == TokenKind::End)
            return true;
        if (previous.is(Punct::Semicolon) || previous.is(Punct::LBrace) || previous.is(Punct::RBrace))
            return true;
        // In "public: API_CALL(M)" the colon follows an access keyword and counts; in "D(int x) :
        // B(x)" it follows ")" and does not.
        return previous.is(Punct::Colon) && beforePrevious.is(Tokenizer::Keyword::Access);
    }

    // Whether `word` is the name of the class whose body is the innermost
    // scope (a constructor, not a macro call).
    bool namesInnermostClass(const Scopes::ScopeWalker& tracker, std::string_view word) const
    {
        if (tracker.depth() == 0 || tracker.kindAt(tracker.depth() - 1) != ScopeKind::Class)
            return false;
        const auto it = classNames.find(tracker.serialAt(tracker.depth() - 1));
        return it != classNames.end() && it->second == word;
    }

    ScopeEvent event(ScopeEvent::Kind kind, std::string_view text)
    {
        ScopeEvent e;
        e.kind = kind;
        e.textBegin = std::uint32_t(out.eventText.size());
        e.textLength = std::uint32_t(text.size());
        out.eventText += text;
        return e;
    }

    void include(std::string_view source, const Tokenizer::Directive& d, std::uint32_t line)
    {
        Tokenizer::Lexer lexer(source, d.bodyBegin, d.bodyEnd, d.bodyLine);
        const Token first = lexer.next();
        if (first.kind == TokenKind::String) {
            const std::string_view s = first.text(source);
            // The first and last quotes bound the path. With a single quote, close equals open and
            // nothing is recorded.
            const std::size_t open = s.find('"');
            const std::size_t close = s.rfind('"');
            if (open != std::string_view::npos && close > open)
                out.includes.push_back({std::string(s.substr(open + 1, close - open - 1)), false, line});
        } else if (first.is(Punct::Less)) {
            // Cut from the raw text up to the first ">", not from tokens: in "<vector>" the ">" is
            // at 7, so substr(1, 6) gives "vector".
            const std::string_view body = source.substr(first.offset, d.bodyEnd - first.offset);
            const std::size_t close = body.find('>');
            if (close != std::string_view::npos)
                out.includes.push_back({std::string(body.substr(1, close - 1)), true, line});
        }
    }

    static constexpr std::size_t none = std::size_t(-1);
    // A word that starts a declaration, while its token and the next are seen.
    std::string_view callWord;
    int callWordTokens = 0;
    int undecidedConditionals = 0; // open #if chains in the live text
    Token previous;       // the last two code tokens
    Token beforePrevious;
    std::unordered_map<std::uint32_t, std::string_view> classNames; // by frame serial
    FileTypes& out;
    ReferredNames names;
    std::size_t pendingAlias = none; // the alias whose target is being read
    bool readingUsing = false;       // within "using a::b::S;" at namespace scope
    std::string usingTarget;         // "a::b::S" so far
    Token usingName;                 // its last word so far
    std::vector<MacroText> silentDefines; // #defines that write no name
};

} // namespace

FileTypes extractTypes(std::string_view source)
{
    FileTypes types;
    Collector collector(types, source);
    Scopes::ScopeWalker(source, collector).run();
    collector.finish();
    return types;
}

} // namespace TypeExtraction
