#include "Dependencies/NameLookup.h"

#include "FileSystem/Path.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Dependencies;

// A small tree seen from file 0. Files 1-3 and 7 are included by it, 8 by
// 7; 4 and 5 are in the rest of its units (5 read first), 6 is out of sight.
struct Def {
    const char* qualified;
    std::size_t file;
    char how; // 'd' definition, 's' specialisation only, 'f' declaration only
    std::vector<std::string> refersTo = {};
};

const Def tree[] = {
    {"own::Mine", 0, 'd'},
    {"dup::Both", 0, 's'},
    {"dup::Both", 1, 'd'},
    {"dup::Full", 0, 'd'},
    {"dup::Full", 1, 'd'},
    {"a::T", 1, 'd'},
    {"T", 1, 'd'},
    {"Base", 1, 'd'},
    {"Base::Nested", 1, 'd'},
    {"Derived", 1, 'd', {"Base"}},
    {"MoreDerived", 1, 'd', {"Other", "Derived"}},
    {"Other", 1, 'd'},
    {"detail::posix_lock", 1, 'd'},
    {"detail::posix_lock::guard", 1, 'd'},
    {"detail::lock_type", 1, 'd', {"posix_lock"}},
    {"detail::again", 1, 'd', {"lock_type"}},
    {"Loop", 1, 'd', {"Loop2"}},
    {"Loop2", 1, 'd', {"Loop"}},
    {"tmpl", 1, 'd'},
    {"ns::Fwd", 1, 'f'},
    {"a::b::T", 2, 'd'},
    {"tmpl", 2, 's'},
    {"alt::X", 2, 'd'},
    {"alt::X", 3, 'd'},
    {"ctxonly::C", 4, 'd'},
    {"ctxonly::C", 5, 'd'},
    {"ns::Late", 4, 'd'},
    {"hidden::H", 6, 'd'},
    {"again::Td", 7, 'd'},
    {"again::Td", 8, 'd'},
};

class Fixture {
public:
    Fixture() : graph(files(), root(), {}), index(entries(), graph)
    {
        sight.file = 0;
        sight.included = &included;
        sight.context = [this]() -> const UnitOrder& { return order; };
        sight.declaredHere = &declared;
    }

    // "qualified [files]", with " own?" when this file's definition decides
    // unless it is a specialisation; "-" when nothing is found.
    std::string look(std::vector<std::string> scopes, const std::string& written, bool excludeOwn = false,
                     std::vector<std::pair<std::string_view, std::string>> aliases = {})
    {
        WrittenName name;
        std::string_view rest = written;
        if (rest.substr(0, 2) == "::") {
            name.global = true;
            rest.remove_prefix(2);
        }
        for (auto colon = rest.find("::"); colon != std::string_view::npos; colon = rest.find("::")) {
            name.parts.push_back(rest.substr(0, colon));
            rest.remove_prefix(colon + 2);
        }
        name.parts.push_back(rest);
        LookupScopes where{std::move(scopes), std::move(aliases)};
        const LookupChoice choice = NameLookup(index, sight).find(where, name, name.parts.size(), excludeOwn);
        if (choice.qualified.empty())
            return "-";
        std::string out = choice.qualified + " [";
        for (std::size_t i = 0; i < choice.files.size(); ++i)
            out += (i == 0 ? "" : ",") + std::to_string(choice.files[i]);
        return out + "]" + (choice.ownUnlessSpecialised ? " own?" : "");
    }

private:
    // Full paths as the platform writes them, so that the includes resolve.
    static std::string root() { return FileSystem::Path::getFullFileSpec("/t"); }
    static std::string pathOf(std::size_t file)
    {
        return FileSystem::Path::fileSpec(root(), std::to_string(file) + ".h");
    }
    static IncludeGraph::FileIncludes files()
    {
        IncludeGraph::FileIncludes list;
        for (std::size_t f = 0; f <= 8; ++f)
            list.push_back({pathOf(f), {}});
        for (const char* included : {"1.h", "2.h", "3.h", "7.h"})
            list[0].second.push_back({included, false});
        list[7].second.push_back({"8.h", false});
        return list;
    }
    static std::vector<TypeTable::TypeEntry> entries()
    {
        std::vector<TypeTable::TypeEntry> list;
        for (const Def& d : tree) {
            TypeTable::TypeEntry e;
            e.definition.qualified = d.qualified;
            e.definition.specialisation = d.how == 's';
            e.definition.declaration = d.how == 'f';
            e.definition.refersTo = d.refersTo;
            e.file = pathOf(d.file);
            list.push_back(std::move(e));
        }
        return list;
    }

    IncludeGraph graph;
    TypeIndex index;
    IncludeSight included{&graph, 0};
    UnitOrder order{{{4, 2}, {5, 1}}};
    std::unordered_set<std::string> declared{"ns::Late"};
    Sight sight;
};

struct Row {
    std::vector<std::string> scopes;
    const char* written;
    const char* expected;
};

TEST(NameLookup, ScopesFromInnermostOutAndWhatTheFileSees)
{
    Fixture f;
    const Row rows[] = {
        {{"a::b", "a", ""}, "T", "a::b::T [2]"},
        {{"a", ""}, "T", "a::T [1]"},
        {{""}, "T", "T [1]"},
        {{"a::b", "a", ""}, "::T", "T [1]"},         // leading :: is the global scope only
        {{"a::b", "a", ""}, "b::T", "a::b::T [2]"},  // a qualified name from an enclosing scope
        {{"own", ""}, "Mine", "own::Mine []"},        // this file's own definition
        {{""}, "dup::Full", "dup::Full []"},          // this file's definition wins over an included one
        {{""}, "dup::Both", "dup::Both [1] own?"},    // this file's specialisation: the template's file, if used so
        {{""}, "tmpl", "tmpl [1]"},                   // a file of specialisations only names no template
        {{""}, "alt::X", "alt::X [2,3]"},             // alternatives in two included files: each
        {{""}, "again::Td", "again::Td [7]"},         // declared again by a file that includes the first
        {{""}, "ns::Fwd", "ns::Fwd [1]"},             // declared only, in an included file
        {{""}, "ctxonly::C", "ctxonly::C [5]"},       // the rest of the units: the file read first
        {{""}, "ns::Late", "-"},                      // this file declares it: the rest of the units is not tried
        {{""}, "hidden::H", "-"},                     // out of sight
        {{""}, "nothing", "-"},
        // Members through typedefs and bases.
        {{""}, "detail::lock_type::guard", "detail::posix_lock::guard [1]"},
        {{"detail", ""}, "again::guard", "detail::posix_lock::guard [1]"}, // a typedef of a typedef
        {{""}, "Derived::Nested", "Base::Nested [1]"},
        {{""}, "MoreDerived::Nested", "Base::Nested [1]"}, // the second base, through its own base
        {{""}, "Loop::Nested", "-"},                       // typedefs naming each other end
        {{""}, "Derived::Missing", "-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.written);
        EXPECT_EQ(f.look(row.scopes, row.written), row.expected);
    }
}

TEST(NameLookup, AliasesAndTheFilesOwnDefinitionLeftOut)
{
    Fixture f;
    // A namespace alias or using-declaration stands for what it names, from the global scope.
    EXPECT_EQ(f.look({"a", ""}, "L::posix_lock", false, {{"L", "detail"}}), "detail::posix_lock [1]");
    EXPECT_EQ(f.look({"a", ""}, "Use", false, {{"Use", "a::b::T"}}), "a::b::T [2]");
    EXPECT_EQ(f.look({"a", ""}, "T", false, {{"Other", "a::b::T"}}), "a::T [1]");
    // A specialisation's primary template: this file's own definition does not count.
    EXPECT_EQ(f.look({""}, "dup::Both", true), "dup::Both [1]");
    EXPECT_EQ(f.look({"own", ""}, "Mine", true), "-");
}

} // namespace
