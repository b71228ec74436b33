#include "Dependencies/NameLookup.h"

#include <algorithm>

namespace Dependencies {

namespace {

// "A::B::C"'s enclosing scopes, innermost first, then the global scope:
// "A::B", "A", "".
std::vector<std::string> enclosingOf(const std::string& qualified)
{
    std::vector<std::string> scopes;
    std::string rest = qualified;
    for (auto separator = rest.rfind("::"); separator != std::string::npos; separator = rest.rfind("::")) {
        rest.resize(separator);
        scopes.push_back(rest);
    }
    scopes.emplace_back();
    return scopes;
}

// Typedefs of typedefs and bases of bases are followed this deep.
constexpr int maxMemberDepth = 4;

} // namespace

std::string scoped(const std::string& scope, std::string_view name)
{
    if (scope.empty())
        return std::string(name);
    std::string result = scope;
    result += "::";
    result += name;
    return result;
}

const UnitOrder& NameLookup::context() const
{
    static const UnitOrder none;
    return sight.context ? sight.context() : none;
}

bool NameLookup::inContext(std::size_t f) const
{
    return context().of(f) != 0;
}

LookupChoice NameLookup::find(const LookupScopes& where, const WrittenName& use, std::size_t count,
                              bool excludeOwn) const
{
    // A namespace alias or using-declaration stands for what it names.
    std::string written;
    bool global = use.global;
    if (!global) {
        for (const auto& alias : where.aliases)
            if (alias.first == use.parts.front()) {
                written = alias.second;
                global = true;
                break;
            }
    }
    if (written.empty()) {
        for (std::size_t part = 0; part < count; ++part) {
            if (part != 0)
                written += "::";
            written += use.parts[part];
        }
    } else {
        for (std::size_t part = 1; part < count; ++part) {
            written += "::";
            written += use.parts[part];
        }
    }
    LookupChoice choice = findWritten(global ? std::vector<std::string>{std::string()} : where.scopes, written,
                                      excludeOwn);
    if (!choice.qualified.empty() || count < 2)
        return choice;
    // A member of what the qualifier names, through typedefs and bases.
    const LookupChoice qualifier = find(where, use, count - 1);
    if (qualifier.definition == nullptr)
        return choice;
    return findMember(qualifier.qualified, use.parts[count - 1], excludeOwn, 0);
}

// `member` of the class that `qualifier` names, when the qualifier is a
// typedef or alias of a class (the member of the class aliased) or a class
// that does not hold it itself (the member of a base).
LookupChoice NameLookup::findMember(const std::string& qualifier, std::string_view member, bool excludeOwn,
                                    int depth) const
{
    const TypeIndex::Definition* definition = index.find(qualifier);
    if (definition == nullptr || depth >= maxMemberDepth)
        return {};
    // What the typedef names, or the bases, are written in the scope around it.
    const std::vector<std::string> around = enclosingOf(qualifier);
    for (const std::string& target : definition->refersTo) {
        const LookupChoice named = findWritten(around, target, false);
        if (named.definition == nullptr || named.qualified == qualifier)
            continue;
        LookupChoice found = findWritten({named.qualified}, std::string(member), excludeOwn);
        if (found.qualified.empty())
            found = findMember(named.qualified, member, excludeOwn, depth + 1);
        if (!found.qualified.empty())
            return found;
    }
    return {};
}

LookupChoice NameLookup::findWritten(const std::vector<std::string>& scopes, const std::string& written,
                                     bool excludeOwn, int depth) const
{
    // What this file includes first; the rest of its units only when that
    // gives nothing and the file does not declare the name itself.
    LookupChoice choice = findIn(scopes, written, excludeOwn, false, depth);
    if (!choice.qualified.empty())
        return choice;
    if (sight.declaredHere != nullptr)
        for (const auto& scope : scopes)
            if (sight.declaredHere->count(scoped(scope, written)) != 0)
                return {};
    choice = findDeclared(scopes, written, false);
    if (!choice.qualified.empty())
        return choice;
    choice = findIn(scopes, written, excludeOwn, true, depth);
    if (!choice.qualified.empty())
        return choice;
    return findDeclared(scopes, written, true);
}

// No definition in the unit: the compiler's reference goes to the
// declarations this file sees through its includes, in the innermost scope
// that has one; else to the one read first in the rest of its units.
LookupChoice NameLookup::findDeclared(const std::vector<std::string>& scopes, const std::string& written,
                                      bool inContext) const
{
    for (const auto& scope : scopes) {
        std::string qualified = scoped(scope, written);
        const TypeIndex::Definition* definition = index.find(qualified);
        if (definition == nullptr || definition->declarers.empty())
            continue;
        std::vector<std::size_t> declarers;
        for (std::size_t declarer : definition->declarers) {
            if (declarer == sight.file)
                continue;
            if (inContext ? this->inContext(declarer)
                          : sight.included != nullptr && sight.included->sees(declarer))
                declarers.push_back(declarer);
        }
        if (declarers.empty())
            continue;
        if (inContext)
            declarers = {*std::min_element(declarers.begin(), declarers.end(), [&](std::size_t l, std::size_t r) {
                return context().of(l) < context().of(r);
            })};
        return LookupChoice{std::move(qualified), definition, std::move(declarers), false};
    }
    return {};
}

// What the using-declarations of `qualified` name, looked up from their
// scope: the first that gives something.
LookupChoice NameLookup::findUsed(const std::string& qualified, const TypeIndex::Definition& definition,
                                  bool excludeOwn, int depth) const
{
    if (depth >= maxMemberDepth)
        return {};
    const std::vector<std::string> around = enclosingOf(qualified);
    for (const std::string& target : definition.usingTargets) {
        const bool global = target.compare(0, 2, "::") == 0;
        LookupChoice found = global ? findWritten({std::string()}, target.substr(2), excludeOwn, depth + 1)
                                    : findWritten(around, target, excludeOwn, depth + 1);
        if (!found.qualified.empty() && found.qualified != qualified)
            return found;
    }
    return {};
}

std::vector<std::size_t> NameLookup::latestRead(const std::vector<std::size_t>& definers) const
{
    std::vector<std::size_t> latest;
    for (std::size_t definer : definers) {
        const bool readEarlier = std::any_of(definers.begin(), definers.end(), [&](std::size_t other) {
            return other != definer && other != sight.file && sight.included->includes(other, definer) &&
                   !sight.included->includes(definer, other);
        });
        if (!readEarlier)
            latest.push_back(definer);
    }
    return latest.empty() ? definers : latest;
}

LookupChoice NameLookup::findIn(const std::vector<std::string>& scopes, const std::string& written,
                                bool excludeOwn, bool inContext, int depth) const
{
    const std::size_t file = sight.file;
    auto sees = [&](std::size_t definer) {
        if (definer == file)
            return !excludeOwn;
        if (inContext)
            return this->inContext(definer);
        return sight.included != nullptr && sight.included->sees(definer);
    };
    std::vector<std::size_t> seen; // positions in the definition's files
    for (const auto& scope : scopes) {
        std::string qualified = scoped(scope, written);
        const TypeIndex::Definition* definition = index.find(qualified);
        if (definition == nullptr)
            continue;
        const auto& files = definition->files;
        seen.clear();
        // A specialisation is no target: a use names its template, which
        // lies elsewhere (or is only declared) when a file holds nothing else.
        for (std::size_t position = 0; position < files.size(); ++position)
            if (sees(files[position]) &&
                (definition->specialisationOnly.empty() || !definition->specialisationOnly[position]))
                seen.push_back(position);
        if (seen.empty()) {
            // No definition here, but a using-declaration in sight brings one in.
            const auto& usings = definition->usingFiles;
            if (std::any_of(usings.begin(), usings.end(),
                            [&](std::size_t f) { return f == file ? true : sees(f); })) {
                LookupChoice used = findUsed(qualified, *definition, excludeOwn, depth);
                if (!used.qualified.empty())
                    return used;
            }
            continue;
        }
        // Several definitions in sight (alternatives in two headers): each,
        // but one that another of them includes is read before that one, and
        // a name declared again (a typedef may be) stands from then on for
        // the later declaration.
        std::vector<std::size_t> primaries;
        for (std::size_t position : seen)
            primaries.push_back(files[position]);
        if (!inContext && primaries.size() > 1 && sight.included != nullptr)
            primaries = latestRead(primaries);
        if (std::find(primaries.begin(), primaries.end(), file) != primaries.end())
            return LookupChoice{std::move(qualified), definition, {}, false};
        if (!excludeOwn && std::binary_search(files.begin(), files.end(), file))
            return LookupChoice{std::move(qualified), definition, std::move(primaries), true};
        // Of the rest of the units, the file read first: a template comes
        // before its specialisations.
        if (inContext && primaries.size() > 1) {
            const auto first = std::min_element(primaries.begin(), primaries.end(),
                                                [&](std::size_t left, std::size_t right) {
                                                    return context().of(left) < context().of(right);
                                                });
            primaries = {*first};
        }
        return LookupChoice{std::move(qualified), definition, std::move(primaries), false};
    }
    return {};
}

} // namespace Dependencies
