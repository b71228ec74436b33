/*
 * Reads the tokens of one file and records which files' type definitions the names written in it
 * depend on, and at which lines. The scope walker calls in with tokens, scopes and conditionals;
 * feed() joins identifiers and "::" into chains, onChain() decides from the statement's head what
 * a chain means, and resolve() looks it up. The frames hold what is in force in each open scope:
 * its qualified name, further scopes to search, aliases and hidden names. Lookups are remembered
 * for as long as contextVersion stands still, so a change to the scopes, aliases or declared names
 * must raise it. Uses that depend on whether the file specialises a template wait until finish(),
 * and uses() is meant to follow scan().
 */
#include "Dependencies/UseScanner.h"

#include "Scopes/ScopeWalker.h"

#include <algorithm>

namespace Dependencies {

using Tokenizer::Keyword;
using Tokenizer::Punct;
using Tokenizer::Token;
using Tokenizer::TokenKind;

namespace {

// Joins the first `count` parts, which must not exceed the parts there are: "a", "b", "T" with a
// count of 2 gives "a::b". A leading "::" is not shown in the result, so callers keep that apart.
std::string join(const std::vector<std::string_view>& parts, std::size_t count)
{
    std::string result;
    for (std::size_t part = 0; part < count; ++part) {
        if (part != 0)
            result += "::";
        result += parts[part];
    }
    return result;
}

// Adds `value` unless it is there: lists that a pathological file could
// repeat without end stay as small as their distinct entries.
template <typename List, typename Value>
void addOnce(List& list, Value&& value)
{
    if (std::find(list.begin(), list.end(), value) == list.end())
        list.push_back(std::forward<Value>(value));
}

// Template heads nested deeper than this shadow nothing more, so that a
// file of endless template heads costs no memory per head.
constexpr std::size_t maxDepth = 1024;

// Macros within macros are followed this deep, and one expansion yields at
// most this many uses, so that macros that write each other cost little.
constexpr int maxMacroDepth = 4;
constexpr int maxMacroUses = 256;
constexpr std::size_t maxMacroDefinitions = 16; // alternatives of one macro compared

// Capitals, digits and underscores with at least one capital and two characters: "_GLIBCXX_STD_C"
// passes, while "T", a common template parameter, and "_1" do not.
bool looksLikeMacro(std::string_view name)
{
    bool upper = false;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            upper = true;
        else if (!(c == '_' || (c >= '0' && c <= '9')))
            return false;
    }
    return upper && name.size() >= 2;
}

// A null token means that nothing is known to follow, and matches no punctuation.
bool isPunct(const Token* token, Punct punct) { return token != nullptr && token->is(punct); }

bool isMemberAccess(const Token& token, std::string_view text)
{
    return token.is(Punct::Dot) || token.is(Punct::Arrow) || text == ".*" || text == "->*";
}

// "A::B::C" and its enclosing scopes, longest first: "A::B::C", "A::B", "A".
void addWithEnclosing(std::vector<std::string>& to, const std::string& scope)
{
    std::string rest = scope;
    while (!rest.empty()) {
        to.push_back(rest);
        const auto separator = rest.rfind("::");
        if (separator == std::string::npos)
            break;
        rest.resize(separator);
    }
}

} // namespace

// The sight points to `visible` and to this object's `declared`, its callback captures `this`, and
// the lookup refers to the sight. The scanner must therefore stay where it was built, and the
// index, `visible` and the macro tables must outlive it.
UseScanner::UseScanner(const TypeIndex& index, std::size_t file, const IncludeSight& visible,
                       std::function<UnitOrder()> makeContext,
                       const TypeExtraction::NamespaceMacros* macros, const MacroUses* macroUses,
                       const std::string& enclosing)
    : index(index), file(file), visible(visible), makeContext(std::move(makeContext)), macros(macros),
      macroUses(macroUses), sight{file, &visible, [this]() -> const UnitOrder& { return context(); },
                                  &declared},
      lookup(index, sight)
{
    treeMacros.macros = macros;
    // The file's text is read in the scope it is included in, which is
    // searched before the namespaces around it.
    std::vector<std::string> around;
    // The list starts with `enclosing` itself, which is dropped because the frame already has it
    // as its scope: for "a::b" just "a" is left to look in.
    addWithEnclosing(around, enclosing);
    if (!around.empty())
        around.erase(around.begin());
    // This frame stands for the file itself. The walker does not count it, so the walker's level n
    // is frames[n + 1], and closeFrame() never removes it.
    frames.push_back(Frame{FrameKind::Namespace, enclosing, std::move(around), {}, {}, {}, 0});
}

bool UseScanner::TreeMacros::stepsOf(std::string_view word, std::vector<Scopes::MacroScopeStep>& steps) const
{
    const std::vector<TypeExtraction::MacroStep>* found = macros->find(word);
    if (found == nullptr)
        return false;
    // Steps of other kinds open or close nothing and are left out, yet the word still counts as a
    // known macro.
    for (const TypeExtraction::MacroStep& step : *found)
        if (step.kind == TypeExtraction::MacroStep::Kind::Close)
            steps.push_back({false, Scopes::ScopeKind::Namespace, {}});
        else if (step.kind == TypeExtraction::MacroStep::Kind::Open)
            steps.push_back({true, step.scope, step.name});
    return true;
}

// The chains and hidden names are views into `source`, which must stay alive throughout the scan.
// The last chain has no token after it to end it, which is why finish() has to follow the walk.
void UseScanner::scan(std::string_view source)
{
    text = source;
    Scopes::ScopeWalker walker(source, *this, macros != nullptr ? &treeMacros : nullptr);
    walker.run();
    finish();
}

void UseScanner::token(const Scopes::ScopeWalker&, const Token& token)
{
    feed(token, text);
    takePending(); // a brace that the reading of names skipped still opens or closes its scope
}

void UseScanner::scopeOpened(const Scopes::ScopeWalker& walker, Scopes::ScopeKind kind, std::string_view name)
{
    // The walker already counts the new scope, so its own level is depth() - 1. A scope opened by
    // a brace waits in `pending`: in "struct S {" the chain "S" is still open when the brace
    // arrives, and must become the class name before openFrame() reads it.
    const Pending opened{true, kind, Scopes::CodeKind::Braces, name, walker.serialAt(walker.depth() - 1)};
    if (walker.fromMacro())
        openFrame(opened);
    else
        pending.push_back(opened);
}

void UseScanner::codeOpened(const Scopes::ScopeWalker& walker, Scopes::CodeKind kind)
{
    pending.push_back({true, Scopes::ScopeKind::Code, kind, {}, walker.serialAt(walker.depth() - 1)});
}

void UseScanner::scopeClosed(const Scopes::ScopeWalker& walker)
{
    // A macro's scope has no brace in the text to wait for, so it closes at once. For a waiting
    // entry that closes, takePending() looks at `opens` alone, and the other fields are fillers.
    if (walker.fromMacro())
        closeFrame();
    else
        pending.push_back({false, Scopes::ScopeKind::Code, Scopes::CodeKind::Braces, {}, 0});
}

void UseScanner::codeClosed(const Scopes::ScopeWalker& walker)
{
    if (walker.fromMacro())
        closeFrame();
    else
        pending.push_back({false, Scopes::ScopeKind::Code, Scopes::CodeKind::Braces, {}, 0});
}

void UseScanner::takePending()
{
    // Applied in the order the walker reported them. The list is then emptied, so the second call
    // for the same token, from token() after onToken(), does nothing.
    for (const Pending& change : pending) {
        if (change.opens)
            openFrame(change);
        else
            closeFrame();
    }
    pending.clear();
}

void UseScanner::conditional(const Scopes::ScopeWalker& walker, Tokenizer::DirectiveKind kind, bool)
{
    // Scope changes still waiting belong to the text before the directive, so they come before the
    // snapshot or the comparison with the walker.
    takePending();
    if (kind == Tokenizer::DirectiveKind::If) {
        // A snapshot is the highest serial opened before the branch began. A frame with a higher
        // serial was opened inside the branch, and closeFrame() need not keep it for another one.
        snapshots.push_back(lastSerial);
        return;
    }
    resync(walker);
    if (kind != Tokenizer::DirectiveKind::Endif) {
        // The next branch starts here, and scopes opened up to now count as older than it.
        if (!snapshots.empty())
            snapshots.back() = lastSerial;
        return;
    }
    // An #endif without an #if finds no snapshot to remove. Afterwards a parked frame stays if its
    // serial does not exceed the innermost remaining snapshot: with 5 there, frame 4 stays and
    // frame 7 goes; with no snapshot left, all go.
    if (!snapshots.empty())
        snapshots.pop_back();
    // What no open conditional can put back is dropped.
    for (auto it = parked.begin(); it != parked.end();)
        it = snapshots.empty() || it->first > snapshots.back() ? parked.erase(it) : std::next(it);
}

// A branch's #else or #endif may put back the walker's frames as they were:
// the scopes here follow, each keeping what was gathered in it.
void UseScanner::resync(const Scopes::ScopeWalker& walker)
{
    // In the usual case the branches balance and the serials agree level by level, so nothing has
    // to be rebuilt.
    bool same = frames.size() == walker.depth() + 1;
    for (std::size_t level = 0; same && level < walker.depth(); ++level)
        same = frames[level + 1].serial == walker.serialAt(level);
    if (same)
        return;
    // Marks frames already taken over, so that the loop at the end does not park their emptied
    // remains.
    constexpr std::uint32_t moved = 0xffffffffu;
    std::vector<Frame> rebuilt;
    rebuilt.push_back(std::move(frames.front()));
    std::size_t next = 1;
    for (std::size_t level = 0; level < walker.depth(); ++level) {
        const std::uint32_t serial = walker.serialAt(level);
        // Frames are matched in order from the outside in. If the frames hold 1, 2, 9 and the
        // walker 1, 2, 3, then 1 and 2 move over, 3 comes from `parked` or is made anew, and 9 is
        // parked.
        if (next < frames.size() && frames[next].serial == serial) {
            rebuilt.push_back(std::move(frames[next]));
            frames[next++].serial = moved;
            continue;
        }
        const auto kept = parked.find(serial);
        if (kept != parked.end()) {
            rebuilt.push_back(std::move(kept->second));
            parked.erase(kept);
            continue;
        }
        // Not seen open (its brace came in a branch before): a scope that
        // adds nothing, searched like its parent.
        const bool code = walker.kindAt(level) == Scopes::ScopeKind::Code;
        rebuilt.push_back(Frame{code ? FrameKind::Block : FrameKind::Namespace, rebuilt.back().scope, {}, {}, {}, {}, serial});
    }
    for (std::size_t level = 1; level < frames.size(); ++level)
        if (frames[level].serial != moved)
            parked.emplace(frames[level].serial, std::move(frames[level]));
    frames = std::move(rebuilt);
    ++contextVersion;
    // A shadow's depth is the number of frames when its template head was read. Those from frames
    // that are gone are dropped; one at the present depth stays, since its declaration may still
    // be going on.
    while (!shadows.empty() && shadows.back().depth > frames.size())
        shadows.pop_back();
}

// Makes the order at the first request and hands out the same object from then on. A file whose
// names are settled by what it includes need not ask for it.
const UnitOrder& UseScanner::context()
{
    if (!contextMade) {
        contextMade = true;
        if (makeContext)
            contextOrder = makeContext();
    }
    return contextOrder;
}

void UseScanner::feed(const Token& token, std::string_view text)
{
    // These tokens do not end a chain either: a name before a directive goes on with the token
    // after it.
    if (token.kind == TokenKind::Directive || token.kind == TokenKind::End)
        return;
    // Attributes and their kin hold no type uses worth the risk of false ones.
    if (skipBrackets > 0) {
        // "[[" counts as two because two "]" close it: "[[a[0]]]" runs through 2, 3, 2, 1 and 0.
        if (token.is(Punct::LBracket) || token.is(Punct::AttributeOpen))
            skipBrackets += token.is(Punct::AttributeOpen) ? 2 : 1;
        else if (token.is(Punct::RBracket))
            --skipBrackets;
        return;
    }
    if (skipParens > 0 || skipNextParens) {
        if (token.is(Punct::LParen)) {
            ++skipParens;
            skipNextParens = false;
        } else if (token.is(Punct::RParen)) {
            --skipParens;
        } else if (skipParens == 0) {
            skipNextParens = false; // no parenthesis followed: take the token normally
            feed(token, text);
        }
        return;
    }

    if (inChain) {
        if (expectPart) {
            if (token.kind == TokenKind::Identifier) {
                chain.parts.push_back(text.substr(token.offset, token.length));
                chain.lines.push_back(token.line);
                expectPart = false;
                return;
            }
            // In "A::template B" the keyword is stepped over and the chain goes on.
            if (token.is(Keyword::Template))
                return;
            // "X::~X", "X::*", "X::operator": what came before the "::" qualifies.
            Token qualifier;
            qualifier.kind = TokenKind::Punctuator;
            qualifier.code = std::uint8_t(Punct::ColonColon);
            // The "::" has been consumed already, so the made-up token tells onChain() what
            // followed the name. A lone "::" with no name before it, as in "::new", is simply
            // dropped. Either way the present token is then handled below as usual.
            if (!chain.parts.empty())
                endChain(&qualifier, "::");
            else
                inChain = false;
        } else if (token.is(Punct::ColonColon)) {
            expectPart = true;
            return;
        } else {
            // The token is not used up here: it tells what follows the chain and is then read for
            // itself. In "Foo bar;" the word "bar" ends the chain "Foo" and starts the next one.
            endChain(&token, text.substr(token.offset, token.length));
        }
    }
    if (token.kind == TokenKind::Identifier || token.is(Punct::ColonColon)) {
        inChain = true;
        chain.parts.clear();
        chain.lines.clear();
        chain.global = token.is(Punct::ColonColon);
        expectPart = chain.global;
        if (!chain.global) {
            chain.parts.push_back(text.substr(token.offset, token.length));
            chain.lines.push_back(token.line);
        }
        return;
    }
    // `previous` moves on afterwards, because onToken() needs the token before this one.
    onToken(token);
    previous = token;
    previousText = text.substr(token.offset, token.length);
}

void UseScanner::finish()
{
    if (inChain && !chain.parts.empty())
        endChain(nullptr, {});
    // The uses in ownOrTemplate had to wait for the end of the file, since a specialisation may be
    // written after the use. Names that turned out not to be specialised here stand for the file's
    // own definition and give no use.
    inChain = false;
    // A use of a template that this file specialises is a use of the template.
    for (const auto& [id, uses] : ownOrTemplate)
        if (specialised.count(id) != 0)
            for (std::uint32_t line : uses.lines) {
                useLine = line;
                for (std::size_t definer : uses.files)
                    record(definer, id);
            }
    ownOrTemplate.clear();
}

void UseScanner::endChain(const Token* next, std::string_view)
{
    inChain = false;
    expectPart = false;
    // onChain() must see the token before the chain, so `previous` is replaced only after it. From
    // then on the whole chain counts as one identifier, spelt like its last part.
    onChain(next);
    previous = Token{};
    previous.kind = TokenKind::Identifier;
    previousText = chain.parts.empty() ? std::string_view() : chain.parts.back();
}

void UseScanner::onChain(const Token* next)
{
    Statement& st = statement();
    const bool single = chain.parts.size() == 1 && !chain.global;
    if (single && macroUses != nullptr && st.head != Head::Namespace && st.head != Head::NamespaceAlias &&
        st.head != Head::UsingNamespace && st.head != Head::Using && !isMemberAccess(previous, previousText)) {
        // Each macro written in the text starts with a full budget, which nested macros share.
        int budget = maxMacroUses;
        // While this is set, resolve() gives the uses found in the macro's body the line where the
        // macro is written.
        macroLine = chain.lines.front();
        const std::size_t definer = expandUses(chain.parts.front(), next, 0, budget);
        macroLine = 0;
        // Only the name budget is reported: macros nested deeper than
        // followed are common in real code (libstdc++'s debug checks), and
        // are a known limit of what is followed rather than hostile input.
        if (budget < 0) {
            // The budget falls below zero only when a use was refused: an expansion of exactly 256
            // uses ends at 0 and is not reported, while one more use brings it to -1.
            TypeExtraction::ExpansionCut cut{index.path(definer), std::string(chain.parts.front()),
                                             TypeExtraction::ExpansionCut::Limit::Tokens, std::size_t(maxMacroUses)};
            if (std::find(cutMacros.begin(), cutMacros.end(), cut) == cutMacros.end())
                cutMacros.push_back(std::move(cut));
        }
    }
    switch (st.head) {
    case Head::Namespace:
        // In "namespace L = detail;" the "=" after "L" shows that no namespace is opened; the next
        // chain, "detail", then arrives with the alias head and completes the pair.
        if (isPunct(next, Punct::Assign)) {
            st.head = Head::NamespaceAlias;
            st.aliasName = chain.parts.front();
        } else if (st.namespaceName.empty()) {
            // Only the first name: "namespace std _GLIBCXX_VISIBILITY(default) {".
            st.namespaceName = join(chain.parts, chain.parts.size());
        }
        return;
    case Head::NamespaceAlias:
        // The alias belongs to the innermost frame and goes out of force with it.
        addOnce(frames.back().aliases, std::make_pair(st.aliasName, join(chain.parts, chain.parts.size())));
        ++contextVersion;
        st.head = Head::None;
        return;
    case Head::UsingNamespace: {
        // The namespace is looked up from here: nested in an enclosing scope or global.
        Frame& frame = frames.back();
        // Which namespace is meant is not settled here, so each candidate is searched: in "a::b",
        // "using namespace c" adds "a::b::c", "a::c" and "c". With a leading "::" just "c" is
        // added.
        const std::string written = join(chain.parts, chain.parts.size());
        std::vector<std::string> enclosing;
        if (!chain.global)
            addWithEnclosing(enclosing, frame.scope);
        for (const auto& scope : enclosing)
            addOnce(frame.lookIn, scoped(scope, written));
        addOnce(frame.lookIn, written);
        ++contextVersion;
        st.head = Head::None;
        return;
    }
    case Head::Using:
        st.head = Head::None;
        if (single && isPunct(next, Punct::Assign))
            return; // the alias being defined
        {
            // A using-declaration names no type for a compiler (it declares
            // one), but from now on the name stands for what it names.
            const std::size_t before = found.size();
            // resolve() also records uses, so `found` is cut back to its former length and just
            // the qualified name is kept. A name that cannot be resolved makes no alias.
            const std::string qualified = resolve(chain, chain.parts.size());
            found.resize(before);
            if (!qualified.empty()) {
                addOnce(frames.back().aliases, std::make_pair(chain.parts.back(), qualified));
                ++contextVersion;
            }
        }
        return;
    case Head::ClassKey:
    case Head::EnumKey:
        // Several names may come before the body, as in "class EXPORT S final": both "EXPORT" and
        // "S" are kept, and openFrame() takes the last. Names between angle brackets are arguments
        // and go on to plainUse().
        if (st.angles == 0) {
            if (single && (chain.parts.front() == "final" || chain.parts.front() == "sealed"))
                return;
            st.classNames.push_back(chain);
            return;
        }
        break;
    case Head::ClassBases:
        if (st.angles == 0) {
            // The base and its qualifiers are uses: "a::B::C" is looked up whole, then as "a" and
            // "a::B". The resolved name waits in `bases` until the class opens.
            const std::string qualified = resolve(chain, chain.parts.size());
            for (std::size_t count = 1; count < chain.parts.size(); ++count)
                resolve(chain, count);
            if (!qualified.empty())
                st.bases.push_back(qualified);
            return;
        }
        break;
    case Head::TemplateParams:
        // In "template <class T, int N>", "T" is told by the keyword before it and "N" by its
        // place as a declarator. A parameter needs a shadow just when the index has a type of that
        // name, since other words are passed over anyway.
        if (single && (st.parameterName || (st.angles == 1 && isDeclarator(next)))) {
            st.parameterName = false;
            if (index.isTypeName(chain.parts.front()) && !shadows.empty())
                addOnce(shadows.back().names, chain.parts.front());
            return;
        }
        st.parameterName = false;
        break;
    case Head::None:
        if (single && isNamespaceMacro(chain.parts.front()))
            return; // the walker follows it
        break;
    }
    plainUse(chain, next);
}

// Tells from its neighbours whether a single name is being declared: something that can end a type
// comes before it and something that can follow a declarator after it. In "Foo Bar;" this holds
// for "Bar" but not for "Foo", which another name follows. Between template brackets a closing '>'
// may follow as well, as in "int N>".
bool UseScanner::isDeclarator(const Token* next) const
{
    if (next == nullptr)
        return false;
    const Punct follow = next->punct();
    const bool inTemplateParams = frames.back().statement.head == Head::TemplateParams;
    if (previous.kind == TokenKind::Identifier || previous.is(Keyword::BuiltinType) || previous.is(Punct::Star) ||
        previous.is(Punct::Amp) || previous.is(Punct::AmpAmp) || previous.is(Punct::Greater) ||
        previous.is(Punct::ShiftRight)) {
        switch (follow) {
        case Punct::Semicolon: case Punct::Assign: case Punct::Comma: case Punct::RParen:
        case Punct::LBracket: case Punct::LParen: case Punct::LBrace: case Punct::Colon:
            return true;
        case Punct::Greater: case Punct::ShiftRight:
            return inTemplateParams;
        default:
            return false;
        }
    }
    // After a qualifier the name is often the type itself, as in "f(const T, const U)". So a comma
    // or a closing parenthesis, which would do above, does not make it a declarator here.
    if (previous.is(Keyword::CvQualifier)) {
        switch (follow) {
        case Punct::Semicolon: case Punct::Assign: case Punct::LBracket: case Punct::LParen: case Punct::LBrace:
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Makes a declared name hide the type of the same name; plainUse() calls it just for names that
// the index knows as types. Inside a body, a name declared in parentheses, as in the head of a for
// loop, hides like any other until the frame closes.
void UseScanner::declare(std::string_view name)
{
    Statement& st = statement();
    if (st.typedefSeen)
        return; // a type name being defined: it hides nothing
    Frame& frame = frames.back();
    if (st.parens > 0 && (frame.kind == FrameKind::Namespace || frame.kind == FrameKind::Class ||
                          frame.kind == FrameKind::Linkage)) {
        st.parameters.push_back(name); // a function parameter: hides only in the body
        return;
    }
    // Declarations in extern "C" { } belong to the enclosing namespace.
    auto it = frames.rbegin();
    while (it->kind == FrameKind::Linkage && std::next(it) != frames.rend())
        ++it;
    // contextVersion need not change: hiding is checked before a lookup and is no part of the
    // remembered result.
    addOnce(it->hidden, name);
}

// One match in any shadow or open frame is enough, however far out it lies; a nearer type of the
// same name does not bring it back.
bool UseScanner::isHidden(std::string_view name) const
{
    for (const auto& shadow : shadows)
        if (std::find(shadow.names.begin(), shadow.names.end(), name) != shadow.names.end())
            return true;
    for (const auto& frame : frames)
        if (std::find(frame.hidden.begin(), frame.hidden.end(), name) != frame.hidden.end())
            return true;
    return false;
}

// Handles a chain that no special head has claimed. Names after "." or "->" are members and a name
// after "~" is a destructor, so neither is looked up. The cheap test against the index comes
// before the others because most words are no type names.
void UseScanner::plainUse(const Chain& use, const Token* next)
{
    if (isMemberAccess(previous, previousText) || previousText == "~")
        return;
    const bool single = use.parts.size() == 1 && !use.global;
    const bool variable = isPunct(next, Punct::Dot) || isPunct(next, Punct::Arrow);
    if (single) {
        const std::string_view name = use.parts.front();
        if (!index.isTypeName(name) || variable)
            return;
        // `previous` is still the token before the name.
        if (isDeclarator(next)) {
            declare(name);
            return;
        }
        // In an enum's body, a name after "{" or "," is being defined and uses no type.
        if (frames.back().kind == FrameKind::Enum &&
            (previous.is(Punct::LBrace) || previous.is(Punct::Comma)))
            return; // an enumerator
        if (isHidden(name))
            return;
    }
    // Each prefix that names a type is a use: ns::Outer::Inner uses Outer and Inner.
    const std::size_t last = variable ? use.parts.size() - 1 : use.parts.size();
    std::string qualified;
    for (std::size_t count = 1; count <= last; ++count)
        if (index.isTypeName(use.parts[count - 1])) {
            std::string found = resolve(use, count);
            // Keeps the resolved name of everything before the last part, which is the class in
            // "C::f".
            if (count + 1 == use.parts.size() && !found.empty())
                qualified = std::move(found);
        }
    // "R C::f(...) {": the body is looked up in C too.
    Statement& st = statement();
    // Without a resolved class, the qualifier as written is put under the present scope, so that
    // in namespace "a" the body of "C::f" is still searched in "a::C". openFrame() uses the result
    // if a body follows.
    if (use.parts.size() >= 2 && isPunct(next, Punct::LParen) && st.parens == 0 && st.head == Head::None)
        st.memberScope = !qualified.empty()
                             ? qualified
                             : scoped(use.global ? std::string() : frames.back().scope,
                                      join(use.parts, use.parts.size() - 1));
}

// Ends a class or enum head that only names a type. Each prefix that is a type name is looked up,
// and the rest of the statement is then read without a head.
void UseScanner::elaboratedUse()
{
    Statement& st = statement();
    // "struct stat buf": the first name is the type, later ones are declarators.
    if (!st.classNames.empty()) {
        const Chain use = st.classNames.front();
        for (std::size_t count = 1; count <= use.parts.size(); ++count)
            if (index.isTypeName(use.parts[count - 1]))
                resolve(use, count);
    }
    st.classNames.clear();
    st.head = Head::None;
}

void UseScanner::onToken(const Token& token)
{
    Statement& st = statement();
    const bool classHead = st.head == Head::ClassKey || st.head == Head::EnumKey;

    // A body, a base list, template arguments, a semicolon or a keyword may still belong to the
    // head. Another token, such as the "*" in "struct stat *p", shows that the type was merely
    // used.
    if (classHead && st.angles == 0 && !st.classNames.empty()) {
        const Punct punct = token.punct();
        const bool headGoesOn = punct == Punct::LBrace || punct == Punct::Colon || punct == Punct::Less ||
                                punct == Punct::Semicolon || token.kind == TokenKind::Keyword;
        if (!headGoesOn)
            elaboratedUse();
    }

    switch (token.keyword()) {
    case Keyword::Namespace:
        // "using namespace" arrives as two keywords, and the first is remembered in the head.
        if (st.head == Head::Using) {
            st.head = Head::UsingNamespace;
        } else {
            st.head = Head::Namespace;
            st.namespaceName.clear();
            st.inlineNamespace = previous.is(Keyword::Inline);
        }
        return;
    case Keyword::Using:
        st.head = Head::Using;
        return;
    case Keyword::Class:
    case Keyword::Struct:
    case Keyword::Union:
        // Between template brackets the keyword introduces a parameter. In "enum class E" it must
        // not turn the enum into a class, hence the second test.
        if (st.head == Head::TemplateParams) {
            st.parameterName = true;
        } else if (st.head != Head::EnumKey) {
            st.head = Head::ClassKey;
            st.classNames.clear();
            st.bases.clear();
            st.specialisation = false;
            st.angles = 0;
        }
        return;
    case Keyword::Enum:
        st.head = Head::EnumKey;
        st.classNames.clear();
        st.angles = 0;
        return;
    case Keyword::Typename:
        if (st.head == Head::TemplateParams)
            st.parameterName = true;
        return;
    case Keyword::Typedef:
        st.typedefSeen = true;
        return;
    case Keyword::Friend:
        st.friendSeen = true;
        return;
    case Keyword::Template:
        // In "p->template f<T>()" the keyword starts no template head.
        if (!isMemberAccess(previous, previousText))
            st.templatePending = true;
        return;
    case Keyword::Attribute:
    case Keyword::Declspec:
    case Keyword::Asm:
    case Keyword::Alignas:
        // The parenthesised text after these words is skipped by feed(), so names in it are not
        // taken for uses.
        skipNextParens = true;
        return;
    default:
        break;
    }

    switch (token.punct()) {
    case Punct::AttributeOpen:
        skipBrackets = 2;
        return;
    case Punct::Less:
        // The '<' after "template" opens the parameter list, and its shadow remembers the present
        // number of frames. After a class name, as in "struct S<int>", a '<' marks a
        // specialisation.
        if (st.templatePending) {
            st.templatePending = false;
            st.head = Head::TemplateParams;
            st.angles = 1;
            st.parens = 0;
            if (shadows.size() < maxDepth)
                shadows.push_back({frames.size(), {}});
        } else if (st.parens == 0) {
            // In parentheses an angle is no bracket the head counts: "(a < b)",
            // "decltype(f<T>())" (neither is its '>').
            if (classHead && st.angles == 0 && !st.classNames.empty())
                st.specialisation = true;
            ++st.angles;
        }
        return;
    case Punct::Greater:
    case Punct::ShiftRight:
        // Within parentheses this is a comparison, as in "template <int N = (a > b)>", and must
        // not close the list.
        if (st.head == Head::TemplateParams && st.parens > 0)
            return;
        // ">>" closes two lists at once. The count stops at zero, so a comparison outside brackets
        // does no harm to it.
        st.angles = std::max(0, st.angles - (token.is(Punct::ShiftRight) ? 2 : 1));
        st.parameterName = false;
        // The parameter list is complete and the declaration itself follows. The shadow stays,
        // because the parameters hide names until that declaration ends.
        if (st.head == Head::TemplateParams && st.angles == 0)
            st.head = Head::None;
        return;
    case Punct::Comma:
    case Punct::Assign:
        // An unnamed parameter ends here: in "class = Foo" the name after "=" is a default and has
        // to be read as a use.
        st.parameterName = false;
        return;
    case Punct::LParen:
        ++st.parens;
        return;
    case Punct::RParen:
        // A closed pair outside a head makes a following body that of a function or lambda. An
        // unmatched ")" leaves the count at zero.
        if (st.parens > 0 && --st.parens == 0 && st.head == Head::None)
            st.sawParameters = true;
        return;
    case Punct::Colon:
        // The test for a class key leaves "enum E : int" alone, whose colon names an underlying
        // type.
        if (st.head == Head::ClassKey && st.angles == 0 && !st.classNames.empty())
            st.head = Head::ClassBases;
        return;
    case Punct::Semicolon:
        // A semicolon within parentheses separates the parts of a for head and ends nothing. With
        // a head still open the statement ends all the same, so an unbalanced parenthesis cannot
        // hold it open.
        if (st.parens == 0 || st.head != Head::None) {
            // "struct S;" declares S; "struct stat buf;" and "friend class
            // ns::S;" use it; "friend class S;" declares a friend and uses nothing.
            const bool plainFriend = st.friendSeen && st.classNames.size() == 1 &&
                                     st.classNames.front().parts.size() == 1 && !st.classNames.front().global;
            // The lookup consults `declared` through the sight, so a name that is new there makes
            // the remembered results stale and raises contextVersion.
            if (classHead && !plainFriend &&
                (st.classNames.size() >= 2 || (st.friendSeen && !st.classNames.empty())))
                elaboratedUse();
            else if (classHead && !plainFriend && st.classNames.size() == 1 && st.angles == 0 &&
                     declared
                         .insert(scoped(st.classNames.front().global ? std::string() : frames.back().scope,
                                        join(st.classNames.front().parts, st.classNames.front().parts.size())))
                         .second)
                ++contextVersion;
            endStatement();
        }
        return;
    case Punct::LBrace:
    case Punct::RBrace:
        takePending();
        return;
    default:
        return;
    }
}

void UseScanner::endStatement()
{
    // Starts the next statement afresh. Template parameters go with the declaration they head:
    // after a member template in a class body with two frames, its shadow of depth 2 goes, while
    // the class template's own, of depth 1, stays.
    frames.back().statement = Statement{};
    while (!shadows.empty() && shadows.back().depth >= frames.size())
        shadows.pop_back();
}

bool UseScanner::isNamespaceMacro(std::string_view name) const
{
    return macros != nullptr && macros->find(name) != nullptr;
}

// Looks up the types that a macro's body writes, as if they stood where the macro is used. Returns
// the file of the first definition chosen, which names the macro in a report of a cut, or this
// file when no definition fits.
std::size_t UseScanner::expandUses(std::string_view name, const Token* next, int depth, int& budget)
{
    const std::vector<MacroUses::Definition>* definitions = macroUses->find(name);
    if (definitions == nullptr)
        return file;
    // The definitions this file sees, else those of the rest of its units.
    std::vector<const MacroUses::Definition*> chosen;
    for (int pass = 0; pass < 2 && chosen.empty(); ++pass)
        for (const auto& definition : *definitions) {
            // A function-like macro is expanded only before a "(". Without a known next token, as
            // for macros within macros, it is given the benefit of the doubt.
            if (definition.functionLike && next != nullptr && !next->is(Punct::LParen))
                continue;
            const std::size_t definer = definition.file;
            // The second pass runs just when the first finds nothing, so the order of the
            // remaining units is not asked for needlessly.
            const bool sees = pass == 0 ? definer == file || visible.sees(definer) : context().of(definer) != 0;
            if (sees && chosen.size() < maxMacroDefinitions)
                chosen.push_back(&definition);
        }
    // Alternative definitions (the branches of a conditional): only what
    // every one of them writes is surely written.
    auto everyOneWrites = [&](const MacroUses::Use& written) {
        return std::all_of(chosen.begin() + 1, chosen.end(), [&](const MacroUses::Definition* other) {
            return std::any_of(other->uses.begin(), other->uses.end(), [&](const MacroUses::Use& use) {
                return use.global == written.global && use.parts == written.parts;
            });
        });
    };
    if (chosen.empty())
        return file;
    // A use must be in each alternative, so walking the first one's is enough: if one branch
    // writes A and B and another B and C, just B is looked up.
    for (const MacroUses::Use& written : chosen.front()->uses) {
        // The budget is shared by reference with nested expansions, so once it is spent the
        // callers stop at their next use too.
        if (budget-- <= 0)
            return chosen.front()->file;
        if (!everyOneWrites(written))
            continue;
        Chain use;
        use.global = written.global;
        for (const auto& part : written.parts)
            use.parts.push_back(part);
        const bool single = use.parts.size() == 1 && !use.global;
        // A name that is itself a macro is replaced by what its body writes. At the last depth it
        // is no longer followed and is treated like an ordinary name.
        if (single && depth + 1 < maxMacroDepth && macroUses->find(use.parts.front()) != nullptr) {
            expandUses(use.parts.front(), nullptr, depth + 1, budget);
            continue;
        }
        if (single && isHidden(use.parts.front()))
            continue;
        for (std::size_t count = 1; count <= use.parts.size(); ++count)
            if (index.isTypeName(use.parts[count - 1]))
                resolve(use, count);
    }
    return chosen.front()->file;
}

// A scope the walker opened: what it is comes from the walker; its
// qualified name, bases and parameters from the declaration read before it.
void UseScanner::openFrame(const Pending& opened)
{
    using Scopes::ScopeKind;
    Statement& st = statement();
    const Frame& parent = frames.back();
    // The default is a plain block that shares its parent's qualified name; the cases below change
    // what differs.
    Frame frame{FrameKind::Block, parent.scope, {}, {}, {}, {}, opened.serial};
    lastSerial = std::max(lastSerial, opened.serial);

    switch (opened.kind) {
    case ScopeKind::Namespace:
        frame.kind = FrameKind::Namespace;
        frame.scope = scoped(parent.scope, opened.name);
        break;
    case ScopeKind::InlineNamespace:
    case ScopeKind::AnonymousNamespace:
        // Such namespaces add nothing to the qualified name: a type T in an inline namespace
        // within "a" is looked up as "a::T".
        frame.kind = FrameKind::Namespace;
        break;
    case ScopeKind::ExternBlock:
        // A kind of its own lets declare() pass hidden names on to the enclosing frame.
        frame.kind = FrameKind::Linkage;
        break;
    case ScopeKind::Class:
        frame.kind = FrameKind::Class;
        if ((st.head == Head::ClassKey || st.head == Head::ClassBases) && !st.classNames.empty()) {
            // The last name is the class (earlier ones are export macros); its
            // qualifiers, and a specialised template's name, are uses.
            const Chain name = st.classNames.back();
            std::string outer;
            for (std::size_t count = 1; count < name.parts.size(); ++count)
                if (index.isTypeName(name.parts[count - 1]))
                    outer = resolve(name, count);
            // The definition being opened is this file's own, so it is left out of the lookup;
            // what the specialisation uses is the primary template, wherever that is defined.
            if (st.specialisation)
                resolve(name, name.parts.size(), true);
            // If no qualifier resolved, the written one is taken relative to the parent: "struct
            // A::B" in "n" becomes "n::A::B". An unqualified class lies directly in the parent's
            // scope.
            if (outer.empty() && name.parts.size() > 1)
                outer = scoped(name.global ? std::string() : parent.scope, join(name.parts, name.parts.size() - 1));
            else if (outer.empty() && !name.global)
                outer = parent.scope;
            // For a specialisation, the id found under this name goes into `specialised`, which
            // finish() compares with the uses held back.
            frame.scope = scoped(outer, name.parts.back());
            if (st.specialisation)
                if (const TypeIndex::Definition* definition = index.find(frame.scope))
                    specialised.insert(definition->id);
        } else if (!opened.name.empty()) {
            frame.scope = scoped(parent.scope, opened.name); // a class a macro opens, or a head not read as one
        }
        // The bases are searched directly after the class's own scope, so inherited names are
        // found before those of the enclosing scopes.
        frame.lookIn = std::move(st.bases);
        break;
    case ScopeKind::Code:
        if (opened.code == Scopes::CodeKind::EnumBody) {
            frame.kind = FrameKind::Enum;
        } else if (st.head == Head::None && st.sawParameters && st.angles == 0) {
            // A function's or a lambda's body: its parameters hide names
            // there, and "R C::f(...) {" is looked up in C too.
            frame.kind = FrameKind::Function;
            // The parameters were held back while the declaration was read, and start to hide
            // names in this body.
            frame.hidden = std::move(st.parameters);
            st.parameters.clear();
            // For a member of "a::C" defined outside its class this adds "a::C" and "a", which
            // scopesOf() puts ahead of the scope the body is written in.
            if (!st.memberScope.empty())
                addWithEnclosing(frame.lookIn, st.memberScope);
            st.memberScope.clear();
            st.sawParameters = false;
        }
        break;
    }
    // The head has served its purpose. Left in place, it would take names after the closing brace,
    // as in "struct S { } s;", for further class names.
    if (st.head == Head::Namespace || st.head == Head::ClassKey || st.head == Head::ClassBases ||
        st.head == Head::EnumKey) {
        st.head = Head::None;
        st.classNames.clear();
    }
    st.bases.clear();
    // `parent` refers into `frames`, and growing the vector may move its elements, so the push
    // comes after the last use of it.
    frames.push_back(std::move(frame));
    ++contextVersion;
}

void UseScanner::closeFrame()
{
    if (frames.size() == 1)
        return; // an unbalanced brace
    // Read now, since the frame may be moved away before the kind is needed.
    const FrameKind closed = frames.back().kind;
    // With a snapshot of 5, frame 3 was open before the branch and is kept for an #else that may
    // need it again, while frame 6 was opened within the branch and is let go.
    if (!snapshots.empty() && frames.back().serial <= snapshots.back())
        parked.emplace(frames.back().serial, std::move(frames.back())); // a branch may put it back
    frames.pop_back();
    ++contextVersion;
    // A shadow as deep as the frames now left belongs to the declaration whose body has just
    // closed, so it ends here.
    while (!shadows.empty() && shadows.back().depth >= frames.size())
        shadows.pop_back();
    // A function body or a namespace ends its declaration without a ';'.
    const FrameKind parent = frames.back().kind;
    // A class is missing from this test because its statement goes on to the ";", and so is a
    // lambda within a function, whose statement does too.
    if ((closed == FrameKind::Function || closed == FrameKind::Namespace) &&
        (parent == FrameKind::Namespace || parent == FrameKind::Class || parent == FrameKind::Linkage))
        frames.back().statement = Statement{};
}

void UseScanner::scopesOf(std::vector<std::string>& scopes) const
{
    // The first place a scope takes decides its rank, so repeats are dropped. The body of "C::f"
    // written in "a" gives "a::C", "a" and last "", the global scope.
    auto add = [&scopes](const std::string& scope) {
        if (std::find(scopes.begin(), scopes.end(), scope) == scopes.end())
            scopes.push_back(scope);
    };
    // A member function's body sees its class before the scope it is written in.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        if (it->kind != FrameKind::Function)
            add(it->scope);
        for (const auto& scope : it->lookIn)
            add(scope);
        add(it->scope);
    }
    add(std::string());
}

// Looks up the first `count` parts, records what they depend on and returns the qualified name, or
// an empty string if nothing is found. The use gets the line of the last part looked up, unless a
// macro's line is in force; uses without any line get 0.
std::string UseScanner::resolve(const Chain& given, std::size_t count, bool excludeOwn)
{
    // A qualifier that looks like a macro ("_GLIBCXX_STD_C::vector") stands
    // for a namespace we cannot know, unless the table holds the name with
    // it as written: the rest is looked up as if unqualified.
    useLine = macroLine != 0 ? macroLine : count - 1 < given.lines.size() ? given.lines[count - 1] : 0;
    const bool macroQualified = !given.global && count >= 2 && looksLikeMacro(given.parts.front());
    if (!macroQualified)
        return resolveWritten(given, count, excludeOwn);
    if (index.isQualifier(given.parts.front())) {
        std::string qualified = resolveWritten(given, count, excludeOwn);
        if (!qualified.empty())
            return qualified;
    }
    // The lines are not copied, because useLine is set already. At least one part remains, as the
    // count was 2 or more.
    Chain dropped;
    dropped.parts.assign(given.parts.begin() + 1, given.parts.end());
    return resolveWritten(dropped, count - 1, excludeOwn);
}

std::string UseScanner::resolveWritten(const Chain& use, std::size_t count, bool excludeOwn)
{
    // The same name in the same context finds the same: the lookup is pure.
    if (memoVersion != contextVersion) {
        // A change of context makes each remembered result doubtful, so all are dropped together.
        memo.clear();
        memoVersion = contextVersion;
    }
    // The first character keeps "T" apart from "::T", and a lookup without the file's own
    // definition apart from one with it. Only the first `count` parts follow, so a prefix shares
    // its result with the same name written alone.
    std::string key(1, char((use.global ? 1 : 0) | (excludeOwn ? 2 : 0)));
    for (std::size_t part = 0; part < count; ++part) {
        key += "::";
        key += use.parts[part];
    }
    auto known = memo.find(key);
    if (known == memo.end()) {
        LookupScopes where;
        scopesOf(where.scopes);
        // From the innermost frame outwards, and within a frame the latest first, so that nearer
        // and newer aliases come ahead.
        for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame)
            for (auto alias = frame->aliases.rbegin(); alias != frame->aliases.rend(); ++alias)
                where.aliases.emplace_back(alias->first, alias->second);
        WrittenName name;
        name.parts = use.parts;
        name.global = use.global;
        known = memo.emplace(std::move(key), lookup.find(where, name, count, excludeOwn)).first;
    }
    // A copy, because `files` may be moved out below while the remembered result has to stay
    // whole. Recording happens on each call, remembered or not, so that each line is noted.
    LookupChoice choice = known->second;
    if (choice.definition != nullptr) {
        if (choice.ownUnlessSpecialised) {
            // The files are stored at the first use of the name, and later uses add just their
            // lines.
            const auto [uses, first] = ownOrTemplate.try_emplace(choice.definition->id);
            if (first)
                uses->second.files = std::move(choice.files);
            uses->second.lines.push_back(useLine);
        } else {
            // The list is empty when this file's own definition decides: nothing is recorded, but
            // the qualified name is still returned.
            for (std::size_t definer : choice.files)
                record(definer, choice.definition->id);
        }
    }
    return choice.qualified;
}

std::vector<TypeExtraction::ExpansionCut> UseScanner::cuts() const
{
    // Sorts a copy, so the order in which the cuts were met stays as it is in cutMacros.
    std::vector<TypeExtraction::ExpansionCut> sorted = cutMacros;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Duplicates are let in here and removed together in uses().
void UseScanner::record(std::size_t definer, std::size_t type)
{
    found.push_back({definer, type, useLine});
}

std::vector<UseScanner::Use> UseScanner::uses()
{
    // Sorting brings equal entries together for unique(), and also makes the result independent of
    // the order in which finish() added the uses it held back. Calling this again gives the same
    // list.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

} // namespace Dependencies
