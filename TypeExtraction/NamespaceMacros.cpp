#include "TypeExtraction/NamespaceMacros.h"

#include "Tokenizer/Lexer.h"

#include <algorithm>
#include <tuple>

namespace TypeExtraction {

namespace {

using Tokenizer::Keyword;
using Tokenizer::Punct;
using Tokenizer::Token;
using Tokenizer::TokenKind;

bool isWord(const Token& t) { return t.kind == TokenKind::Identifier; }

// Index past the parenthesised group that starts at tokens[i] (a "("), or
// tokens.size() when it is not closed.
std::size_t pastParens(const std::vector<Token>& tokens, std::size_t i)
{
    int depth = 0;
    for (; i < tokens.size(); ++i) {
        if (tokens[i].is(Punct::LParen))
            ++depth;
        else if (tokens[i].is(Punct::RParen) && --depth == 0)
            return i + 1;
    }
    return tokens.size();
}

std::size_t pastAttribute(const std::vector<Token>& tokens, std::size_t i)
{
    if (tokens[i].is(Punct::AttributeOpen)) {
        int depth = 0;
        for (; i < tokens.size(); ++i) {
            if (tokens[i].is(Punct::AttributeOpen))
                depth += 2;
            else if (tokens[i].is(Punct::LBracket))
                ++depth;
            else if (tokens[i].is(Punct::RBracket) && --depth == 0)
                return i + 1;
        }
        return tokens.size();
    }
    if (i + 1 < tokens.size() && tokens[i + 1].is(Punct::LParen))
        return pastParens(tokens, i + 1);
    return i + 1;
}

bool isAttribute(const Token& t)
{
    return t.is(Punct::AttributeOpen) || t.is(Keyword::Attribute) || t.is(Keyword::Declspec) || t.is(Keyword::Alignas);
}

} // namespace

std::optional<MacroDefinition> readNamespaceMacro(std::string_view source, const Tokenizer::Directive& directive)
{
    Tokenizer::Lexer lexer(source, directive.bodyBegin, directive.bodyEnd, directive.bodyLine);
    const Token name = lexer.next();
    if (name.kind != TokenKind::Identifier && name.kind != TokenKind::Keyword)
        return std::nullopt;
    const std::uint32_t afterName = name.offset + name.length;
    if (afterName < directive.bodyEnd && source[afterName] == '(')
        return std::nullopt;
    std::vector<Token> tokens;
    for (Token t = lexer.next(); t.kind != TokenKind::End; t = lexer.next())
        tokens.push_back(t);

    MacroDefinition definition;
    definition.name = std::string(name.text(source));
    bool inlineNext = false;
    std::size_t i = 0;
    while (i < tokens.size()) {
        const Token& t = tokens[i];
        if (isAttribute(t)) {
            i = pastAttribute(tokens, i);
        } else if (t.is(Keyword::Inline)) {
            inlineNext = true;
            ++i;
        } else if (t.is(Punct::RBrace)) {
            definition.steps.push_back({MacroStep::Kind::Close, ScopeKind::Namespace, {}});
            ++i;
        } else if (t.is(Keyword::Extern) && i + 2 < tokens.size() && tokens[i + 1].kind == TokenKind::String &&
                   tokens[i + 2].is(Punct::LBrace)) {
            definition.steps.push_back({MacroStep::Kind::Open, ScopeKind::ExternBlock, {}});
            i += 3;
        } else if (t.is(Keyword::Namespace)) {
            std::string written;
            bool expectName = true;
            bool inlineComponent = false;
            ++i;
            while (i < tokens.size() && !tokens[i].is(Punct::LBrace)) {
                const Token& n = tokens[i];
                if (isWord(n) && expectName) {
                    if (!inlineComponent) {
                        if (!written.empty())
                            written += "::";
                        written += n.text(source);
                    }
                    expectName = false;
                    inlineComponent = false;
                    ++i;
                    // A name made by a function-like macro (version tags of inline namespaces).
                    if (i < tokens.size() && tokens[i].is(Punct::LParen))
                        i = pastParens(tokens, i);
                } else if (n.is(Punct::ColonColon)) {
                    expectName = true;
                    ++i;
                } else if (n.is(Keyword::Inline)) {
                    inlineComponent = true;
                    ++i;
                } else if (isAttribute(n)) {
                    i = pastAttribute(tokens, i);
                } else if (isWord(n)) {
                    // A macro between the name and the brace: a visibility attribute.
                    ++i;
                    if (i < tokens.size() && tokens[i].is(Punct::LParen))
                        i = pastParens(tokens, i);
                } else {
                    return std::nullopt;
                }
            }
            if (i >= tokens.size())
                return std::nullopt;
            ++i;
            const ScopeKind scope = written.empty() ? ScopeKind::AnonymousNamespace
                                    : inlineNext   ? ScopeKind::InlineNamespace
                                                   : ScopeKind::Namespace;
            definition.steps.push_back({MacroStep::Kind::Open, scope, std::move(written)});
            inlineNext = false;
        } else if (isWord(t)) {
            ++i;
            if (i < tokens.size() && tokens[i].is(Punct::LParen))
                i = pastParens(tokens, i);
            else
                definition.steps.push_back({MacroStep::Kind::Use, ScopeKind::Namespace, std::string(t.text(source))});
        } else {
            return std::nullopt;
        }
    }
    return definition;
}

std::string describeCut(const ExpansionCut& cut)
{
    const std::string where = "orrisgate-analyze: " + cut.file + ": macro " + cut.macro;
    if (cut.limit == ExpansionCut::Limit::Nesting)
        return where + " nests macros past the limit of " + std::to_string(cut.bound) +
               " levels; its expansion is cut there";
    return where + " expands past the limit of " + std::to_string(cut.bound) + " tokens; its expansion is cut there";
}

void NamespaceMacros::runHere(std::size_t count, const std::function<void(std::size_t)>& task)
{
    for (std::size_t i = 0; i < count; ++i)
        task(i);
}

void NamespaceMacros::add(const MacroDefinition& definition, const std::string& file)
{
    fileOf.emplace(definition.name, file);
    auto& alternatives = definitions[definition.name];
    for (const auto& existing : alternatives)
        if (existing == definition.steps)
            return;
    alternatives.push_back(definition.steps);
}

// Each task takes the names of one hash class, in the order given, into a
// table of its own; the tables' names are disjoint, so joining them loses
// nothing and keeps each name's alternatives in the order add() would.
void NamespaceMacros::addAll(const std::vector<Added>& inOrder, std::size_t parts, const RunTasks& run)
{
    parts = std::min(parts, inOrder.size() / 4096 + 1);
    if (parts <= 1 || !definitions.empty()) {
        for (const Added& a : inOrder)
            add(*a.definition, *a.file);
        return;
    }
    std::vector<NamespaceMacros> shards(parts);
    run(parts, [&](std::size_t p) {
        NamespaceMacros& shard = shards[p];
        const std::hash<std::string_view> hash;
        for (const Added& a : inOrder)
            if (hash(a.definition->name) % parts == p)
                shard.add(*a.definition, *a.file);
    });
    std::size_t names = 0;
    for (const NamespaceMacros& shard : shards)
        names += shard.definitions.size();
    definitions.reserve(names);
    fileOf.reserve(names);
    for (NamespaceMacros& shard : shards) {
        definitions.merge(shard.definitions);
        fileOf.merge(shard.fileOf);
    }
}

// The expansions that need no context (nothing cut, no macro inside its own
// expansion), kept during resolve() so each is made once.
struct NamespaceMacros::Settled {
    std::vector<MacroStep> steps;
    std::size_t cost = 0; // the tokens its expansion produced
    int height = 0;       // the levels of macros below it
};

// The state of one macro's expansion from resolve(), nested macros included.
struct NamespaceMacros::Expansion {
    std::size_t produced = 0;
    bool tokensCut = false;
    bool nestingCut = false;
    // Bumped by every cut and every macro met inside its own expansion: an
    // expansion during which it did not change is the same wherever it is made.
    std::size_t contextHits = 0;
    int deepest = 0; // the deepest nesting reached
    std::vector<const std::string*> active; // the macros being expanded, outermost first

    // Counts `tokens` produced, or marks the expansion cut when they pass the
    // limit; `tryOnly` asks without marking.
    bool take(std::size_t tokens, bool tryOnly = false)
    {
        if (tokensCut || produced + tokens > maxExpansionTokens) {
            if (tryOnly)
                return false;
            tokensCut = true;
            ++contextHits;
            return false;
        }
        produced += tokens;
        return true;
    }
};

std::vector<MacroStep> NamespaceMacros::settle(const std::string& name, int depth, Expansion& expansion,
                                               SettledMap& settled) const
{
    const auto found = definitions.find(name);
    if (found == definitions.end())
        return {};
    // A known expansion is taken whole when it fits in what is left of both
    // limits, else made again so that it is cut exactly where a first
    // expansion would be: the result never depends on what was known.
    if (const auto known = settled.find(name); known != settled.end() &&
                                                depth + known->second.height <= maxNesting &&
                                                expansion.take(known->second.cost, true)) {
        expansion.deepest = std::max(expansion.deepest, depth + known->second.height);
        return known->second.steps;
    }
    for (const std::string* outer : expansion.active)
        if (*outer == name) {
            ++expansion.contextHits; // left unexpanded, as the preprocessor does
            return {};
        }
    if (depth > maxNesting) {
        expansion.nestingCut = true;
        ++expansion.contextHits;
        return {};
    }

    const std::size_t hitsBefore = expansion.contextHits;
    const std::size_t producedBefore = expansion.produced;
    const int deepestBefore = expansion.deepest;
    expansion.deepest = depth;
    expansion.active.push_back(&found->first);
    std::vector<MacroStep> chosen;
    bool first = true;
    bool anyEmpty = false;
    for (const auto& alternative : found->second) {
        std::vector<MacroStep> expanded;
        for (const MacroStep& step : alternative) {
            if (!expansion.take(1))
                break;
            if (step.kind == MacroStep::Kind::Use) {
                for (MacroStep& inner : settle(step.name, depth + 1, expansion, settled))
                    expanded.push_back(std::move(inner));
            } else {
                expanded.push_back(step);
            }
        }
        if (expanded.empty()) {
            anyEmpty = true;
            break;
        }
        if (first)
            chosen = std::move(expanded);
        first = false;
        if (expansion.tokensCut)
            break;
    }
    expansion.active.pop_back();
    if (anyEmpty)
        chosen.clear();
    if (expansion.contextHits == hitsBefore)
        settled[found->first] = {chosen, expansion.produced - producedBefore, expansion.deepest - depth};
    expansion.deepest = std::max(expansion.deepest, deepestBefore);
    return chosen;
}

// A name's expansion does not depend on which others are known already
// (settle() makes a known one again where it would not fit), so the names
// are split into contiguous runs, each expanded with its own known ones.
void NamespaceMacros::resolve(std::size_t parts, const RunTasks& run)
{
    resolved.clear();
    byView.clear();
    cutList.clear();
    std::vector<const std::string*> names;
    names.reserve(definitions.size());
    for (const auto& entry : definitions)
        names.push_back(&entry.first);
    std::sort(names.begin(), names.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
    parts = std::max<std::size_t>(1, std::min(parts, names.size() / 1024));
    struct Part {
        std::vector<std::pair<const std::string*, std::vector<MacroStep>>> resolved;
        std::vector<ExpansionCut> cuts;
    };
    std::vector<Part> done(parts);
    run(parts, [&](std::size_t p) {
        Part& out = done[p];
        SettledMap settled;
        for (std::size_t i = names.size() * p / parts; i < names.size() * (p + 1) / parts; ++i) {
            const std::string& name = *names[i];
            Expansion expansion;
            std::vector<MacroStep> steps = settle(name, 0, expansion, settled);
            if (expansion.tokensCut || expansion.nestingCut) {
                const std::string& file = fileOf.find(name)->second;
                out.cuts.push_back(expansion.tokensCut
                                       ? ExpansionCut{file, name, ExpansionCut::Limit::Tokens, maxExpansionTokens}
                                       : ExpansionCut{file, name, ExpansionCut::Limit::Nesting,
                                                      std::size_t(maxNesting)});
            }
            if (!steps.empty())
                out.resolved.emplace_back(&name, std::move(steps));
        }
    });
    for (Part& part : done) {
        for (auto& entry : part.resolved)
            resolved.emplace(*entry.first, std::move(entry.second));
        cutList.insert(cutList.end(), part.cuts.begin(), part.cuts.end());
    }
    std::sort(cutList.begin(), cutList.end());
    byView.reserve(resolved.size());
    for (const auto& entry : resolved)
        byView.emplace(std::string_view(entry.first), &entry.second);
}

const std::vector<MacroStep>* NamespaceMacros::find(std::string_view name) const
{
    const auto found = byView.find(name);
    return found == byView.end() ? nullptr : found->second;
}

} // namespace TypeExtraction
