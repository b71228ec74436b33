#pragma once
// NameLookup: which definition a name written in one file stands for, by the
// compiler's lookup rules as far as names and files allow. Pure: it records
// nothing; the caller turns the choice into dependencies.
//
// Given the scopes searched at the point of use (innermost first: the
// enclosing classes and namespaces, the base classes named in a class head,
// the class of an out-of-line member, the namespaces of using-directives;
// the global scope last), the namespace aliases and using-declarations in
// force there (each standing for the qualified name it names), the written
// name (a leading "::" searches the global scope only) and what the file
// sees (its own definitions, those of the files it includes, else those of
// the rest of its translation units):
//   - the first scope where this file or a file it includes defines the
//     qualified name decides; this file's own definition gives no file
//     (unless it is a specialisation of the template used: `ownUnless-
//     Specialised`); a file holding only specialisations of the name is never
//     taken (the use names the template); several included ones each give one,
//     except one that another of them includes (read first, so the name
//     stands for the later declaration: a typedef declared again);
//   - else, unless the file declares the name itself, the declarations that
//     the included files hold ("class S;") in the innermost scope with one;
//   - else the same two steps in the rest of the units, the file read first
//     winning;
//   - a scope where no definition is in sight but a using-declaration the
//     file sees declares the name ("using other::S;") stands for what that
//     names, looked up from the declaration's scope (a few levels deep);
//   - a qualified name whose qualifier is a typedef or alias of a class, or
//     a class whose base holds the member ("Derived::Nested"), is looked up
//     again in the aliased class or the bases (a few levels deep).
// A definition the file cannot see gives nothing.
//
// Thread safety: const after construction; the index and the sight must
// outlive it. `Sight::context` is called lazily, at most once per lookup
// that reaches the rest of the units.

#include "Dependencies/IncludeGraph.h"
#include "Dependencies/IncludeSight.h"
#include "Dependencies/TypeIndex.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Dependencies {

// "scope::name", or `name` alone in the global scope ("").
std::string scoped(const std::string& scope, std::string_view name);

struct WrittenName {
    std::vector<std::string_view> parts; // "a::b::T": {"a", "b", "T"}
    bool global = false;                 // written with a leading "::"
};

struct LookupScopes {
    std::vector<std::string> scopes; // searched in this order; "" is the global scope
    // Namespace aliases and using-declarations, innermost first: a first part
    // equal to `first` stands for the qualified name `second`.
    std::vector<std::pair<std::string_view, std::string>> aliases;
};

// What the file whose names are looked up sees.
struct Sight {
    std::size_t file = 0;
    const IncludeSight* included = nullptr; // sees(f): the file includes f, directly or not
    // of(f): 0, or f's place in the rest of the units (lower is read first).
    std::function<const UnitOrder&()> context;
    // Qualified names the file declares without defining.
    const std::unordered_set<std::string>* declaredHere = nullptr;
};

struct LookupChoice {
    std::string qualified; // empty when nothing was found
    const TypeIndex::Definition* definition = nullptr;
    std::vector<std::size_t> files; // the files the use depends on (never `file` itself)
    // This file defines the name too: `files` count only if that definition
    // turns out to be a specialisation of the template used.
    bool ownUnlessSpecialised = false;
};

class NameLookup {
public:
    NameLookup(const TypeIndex& index, const Sight& sight) : index(index), sight(sight) {}

    // Looks up parts[0, count) of `name`; `excludeOwn`: this file's own
    // definition does not count (a specialisation's primary template).
    LookupChoice find(const LookupScopes& where, const WrittenName& name, std::size_t count,
                      bool excludeOwn = false) const;

private:
    // `depth`: using-declarations followed so far.
    LookupChoice findWritten(const std::vector<std::string>& scopes, const std::string& written,
                             bool excludeOwn, int depth = 0) const;
    LookupChoice findIn(const std::vector<std::string>& scopes, const std::string& written, bool excludeOwn,
                        bool inContext, int depth) const;
    LookupChoice findUsed(const std::string& qualified, const TypeIndex::Definition& definition, bool excludeOwn,
                          int depth) const;
    LookupChoice findDeclared(const std::vector<std::string>& scopes, const std::string& written,
                              bool inContext) const;
    LookupChoice findMember(const std::string& qualifier, std::string_view member, bool excludeOwn,
                            int depth) const;
    // Of definers the file sees, those no other of them includes.
    std::vector<std::size_t> latestRead(const std::vector<std::size_t>& definers) const;
    bool inContext(std::size_t f) const;
    const UnitOrder& context() const;

    const TypeIndex& index;
    const Sight& sight;
};

} // namespace Dependencies
