/*
 * Runs the dependency analysis on small sources written for the purpose and compares the files and
 * type names it reports with lists written by hand. Tree writes the sources to a temporary folder,
 * gathers their include directives and #defines, builds the type table from short definition
 * lines, and prints a result as lines such as "x.h: x::T". Most tests are tables of Case values
 * that run() works through, with a fresh Tree for each. The table comes from the definition lines
 * alone, so a header with an empty text can still define types. Some tests repeat the construction
 * on threads, which must not change the result.
 */
#include "Dependencies/DependencyAnalysis.h"

#include "TestSupport/TestFolder.h"
#include "TypeExtraction/TypeExtractor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>
#include <string>

using Dependencies::DependencyAnalysis;

namespace {

// Both pointers are borrowed. Tree reads the text again for each analysis, so a string behind a
// c_str() must outlive the Tree and must not move meanwhile. The name is relative to the temporary
// folder and may hold a subfolder, as in "src/m.h".
struct SourceFile {
    const char* name;
    const char* text;
};

// A tree of small files in a temporary folder, its type table given by hand
// ("a.h: ns::T ns::U", "b.h: ns::T<>" for a specialisation), the include
// directives read from the texts, the macros' names by the type pass.
class Tree {
public:
    // Includes, defines and table entries are all keyed by folder / name, the same full path that
    // analyzeFile() later receives. If one of them were spelled differently, the analysis could
    // not match a file with its own directives or types.
    Tree(std::vector<SourceFile> files, std::vector<std::string> definitions) : sources(std::move(files))
    {
        for (const auto& source : sources) {
            folder.write(source.name, source.text);
            includes.push_back({folder / source.name, includesOf(source.text)});
            // Only the #defines are kept from the extractor's result. The types it finds are
            // dropped, so a case decides through its definition lines what the table holds.
            defines.push_back({folder / source.name, TypeExtraction::extractTypes(source.text).defines});
        }
        for (const auto& line : definitions) {
            std::istringstream words(line);
            // A line must begin with a file name that ends in a colon: the last character is cut
            // without a check, and pop_back() on an empty string is undefined. The words after it
            // are the qualified names, and a file without any adds no entry.
            std::string file, qualified;
            words >> file;
            file.pop_back(); // the ':'
            while (words >> qualified) {
                TypeTable::TypeEntry entry;
                // "Hash<>" loses its last two characters and is entered as "Hash" with the
                // specialisation flag set. A line such as "hash.h: Hash Hash<>" therefore gives
                // two entries with the same name and file that differ only in the flag.
                if (qualified.size() > 2 && qualified.compare(qualified.size() - 2, 2, "<>") == 0) {
                    qualified.resize(qualified.size() - 2);
                    entry.definition.specialisation = true;
                }
                entry.definition.qualified = qualified;
                // The plain name is what follows the last "::". For "ns::Outer::Inner" the
                // separator is found at 9 and the name starts at 11, "Inner"; "T" has no separator
                // and is its own name.
                const auto separator = qualified.rfind("::");
                entry.definition.name = separator == std::string::npos ? qualified : qualified.substr(separator + 2);
                entry.file = folder / file;
                table.push_back(entry);
            }
        }
    }

    // The class can be neither copied nor moved, so the object has to be returned as a temporary
    // that is built directly in the caller's place; a named local would not compile.
    DependencyAnalysis analysis(const std::vector<std::string>& includeDirs = {},
                                const Dependencies::ParallelFor& parallel = Dependencies::sequentially) const
    {
        std::vector<std::string> dirs;
        for (const auto& dir : includeDirs)
            dirs.push_back(folder / dir);
        // The null stands for the namespace macros, so qualifiers such as LIB_STD in the cases
        // reach the analysis with nothing to resolve them.
        return DependencyAnalysis(table, includes, nullptr, folder.path(), dirs, defines, parallel);
    }

    // "b.h: T x::U" for each file that `name` depends on, in order.
    std::vector<std::string> dependencies(const std::string& name, const std::vector<std::string>& includeDirs = {},
                                          const Dependencies::ParallelFor& parallel = Dependencies::sequentially)
    {
        // Constructs a new analysis on each call, so the same tree can be checked with other
        // include folders or another way of running the parts. The temporary may end here because
        // the lines are returned by value.
        return dependencies(analysis(includeDirs, parallel), name);
    }

    // Only reads the tree and the analysis given, and keeps its working data in locals. The test
    // with many threads relies on this when it calls the method on one tree and one analysis at
    // once.
    std::vector<std::string> dependencies(const DependencyAnalysis& analysis, const std::string& name) const
    {
        std::string text;
        for (const auto& source : sources)
            if (name == source.name)
                text = source.text;
        const auto result = analysis.analyzeFile(folder / name, text);
        EXPECT_EQ(result.file, folder / name);
        std::vector<std::string> lines;
        for (const auto& dependency : result.dependsOn) {
            // Cuts the folder's path and the one separator after it, so that expected values don't
            // depend on where the temporary folder lies. This needs each reported path to start
            // with that folder.
            std::string line = dependency.file.substr(folder.path().size() + 1);
            std::replace(line.begin(), line.end(), '\\', '/'); // Windows paths
            line += ":";
            for (const auto& type : dependency.types)
                line += " " + type;
            // Files and types are printed in the order of the result, without sorting. The
            // expected lists therefore check the promised order as well as the contents.
            lines.push_back(line);
        }
        return lines;
    }

private:
    // A simple reader for the texts of these tests: the directive must start the line, with one
    // space before the name and nothing after the closing quote or bracket. It knows nothing of
    // conditionals or comments, so it would also collect a directive in a branch that is switched
    // off.
    static std::vector<TypeExtraction::IncludeDirective> includesOf(const std::string& text)
    {
        std::vector<TypeExtraction::IncludeDirective> found;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("#include ", 0) == 0 && line.size() > 11)
                found.push_back({line.substr(10, line.size() - 11), line[9] == '<'});
        return found;
    }

    TestFolder folder;
    std::vector<SourceFile> sources;
    // One entry per source in both lists, also for a source without directives or #defines, so the
    // analysis knows each file of the tree.
    DependencyAnalysis::FileIncludes includes;
    DependencyAnalysis::FileDefines defines;
    std::vector<TypeTable::TypeEntry> table;
};

// Definitions are written "file: names", with "<>" after a specialisation. Expected lines have the
// same form, sorted by file; an empty list says that the first file depends on nothing.
struct Case {
    const char* name;
    std::vector<SourceFile> files; // the first one is analysed
    std::vector<std::string> definitions;
    std::vector<std::string> expected;
};

// A case needs at least one file, since front() is analysed. Each case gets its own folder and
// table, so none can see the files of another, and the trace puts the case's name into a failure
// message.
void run(const std::vector<Case>& cases, const Dependencies::ParallelFor& parallel = Dependencies::sequentially)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree(c.files, c.definitions);
        EXPECT_EQ(tree.dependencies(c.files.front().name, {}, parallel), c.expected);
    }
}

// The construction's parts each on a thread of its own, started last part
// first: what depends on the order in which parts run, or on parts running
// alone, shows.
void reversedOnThreads(std::size_t count, const Dependencies::ParallelTask& task)
{
    std::vector<std::thread> threads;
    // Testing before decrementing lets the unsigned counter run from count - 1 down to 0 and
    // starts no thread for a count of 0. The part is captured by value because it changes with
    // each turn; the task can be captured by reference because the threads are joined before this
    // returns.
    for (std::size_t part = count; part-- > 0;)
        threads.emplace_back([&task, part] { task(part); });
    // The caller goes on to use what the parts have built, so all of them must be finished on
    // return. Destroying a thread that was not joined would also end the program.
    for (auto& thread : threads)
        thread.join();
}

const SourceFile xy = {"xy.h", "namespace x { struct T {}; }\nnamespace y { struct T {}; }\n"};
// T exists in both x.h and y.h, so a plain T shows which namespace was picked. U exists only in
// x.h, which gives the cases a second name to tell apart from T.
const SourceFile x = {"x.h", "namespace x { struct T {}; struct U {}; }\n"};
const SourceFile y = {"y.h", "namespace y { struct T {}; }\n"};

} // namespace

TEST(DependencyAnalysis, ScopesAndQualifiedNames)
{
    // Many cases place a decoy beside the right answer. In the last one Nested and Other also
    // exist at global scope, so a lookup that missed the base class or the class of the
    // out-of-line member would report the bare names; ns::D is absent because m.h defines it
    // itself. For an unknown qualifier, LIB_STD::U inside namespace x still gives x::U, while
    // NOT_KNOWN::T at global scope gives nothing.
    run({
        {"the enclosing namespace picks among two namespaces",
         {{"m.h", "#include \"x.h\"\n#include \"y.h\"\nnamespace y { T t; }\n"}, x, y},
         {"x.h: x::T x::U", "y.h: y::T"},
         {"y.h: y::T"}},
        {"a qualified name picks its namespace",
         {{"m.h", "#include \"x.h\"\n#include \"y.h\"\nnamespace y { x::T t; }\n"}, x, y},
         {"x.h: x::T x::U", "y.h: y::T"},
         {"x.h: x::T"}},
        // The scopes of the branch read first go on after the #endif, as for
        // a compiler that reads one of them.
        {"namespaces opened differently in the branches of a conditional",
         {{"m.h", "#include \"x.h\"\n#ifdef X\nnamespace a {\n#else\nnamespace b {\n#endif\nT t;\n}\nT u;\n"},
          {"x.h", ""}},
         {"x.h: T a::T b::T"},
         {"x.h: T a::T"}},
        {"a leading :: means the global namespace",
         {{"m.h", "#include \"x.h\"\n#include \"y.h\"\nnamespace y { ::x::T a; }\n"},
          x,
          {"y.h", "namespace y { namespace x { struct T {}; } }\n"}},
         {"x.h: x::T x::U", "y.h: y::x::T"},
         {"x.h: x::T"}},
        {"a name outside every namespace that defines it is not found",
         {{"m.h", "#include \"x.h\"\nT t;\n"}, x},
         {"x.h: x::T x::U"},
         {}},
        {"using namespace opens the namespace to plain names",
         {{"m.h", "#include \"x.h\"\n#include \"y.h\"\nusing namespace x;\nT t;\n"}, x, y},
         {"x.h: x::T x::U", "y.h: y::T"},
         {"x.h: x::T"}},
        {"a using-directive ends with its block",
         {{"m.h", "#include \"x.h\"\nvoid f() { using namespace x; U u; }\nT t;\n"}, x},
         {"x.h: x::T x::U"},
         {"x.h: x::U"}},
        {"a qualifier that is a macro unknown to the table",
         {{"m.h", "#include \"x.h\"\nnamespace x { LIB_STD::U u; }\nNOT_KNOWN::T t;\n"}, x},
         {"x.h: x::T x::U"},
         {"x.h: x::U"}},
        {"a macro qualifier that the table knows elsewhere, but not with this name",
         {{"m.h", "#include \"x.h\"\n#include \"w.h\"\nnamespace x { LIB_STD::T t; LIB_STD::W w; }\n"},
          x,
          {"w.h", ""}},
         {"x.h: x::T x::U", "w.h: LIB_STD::W"},
         {"w.h: LIB_STD::W", "x.h: x::T"}},
        {"a namespace alias and a using-declaration",
         {{"m.h", "#include \"x.h\"\n#include \"y.h\"\nnamespace q = y;\nusing x::U;\nq::T t; U u;\n"}, x, y},
         {"x.h: x::T x::U", "y.h: y::T"},
         {"x.h: x::U", "y.h: y::T"}},
        {"every qualifier that names a type is a use",
         {{"m.h", "#include \"o.h\"\nvoid f() { ns::Outer::Inner i; }\n"},
          {"o.h", "namespace ns { struct Outer { struct Inner {}; }; }\n"}},
         {"o.h: ns::Outer ns::Outer::Inner"},
         {"o.h: ns::Outer ns::Outer::Inner"}},
        {"a nested name inside its class, a base's nested name, an out-of-line member's class",
         {{"m.h", "#include \"b.h\"\nnamespace ns {\nstruct D : Base { Nested n; };\n}\n"
                  "void ns::Base::f() { Other o; }\n"},
          {"b.h", "namespace ns { struct Base { struct Nested {}; struct Other {}; void f(); }; }\n"
                  "struct Nested {}; struct Other {};\n"}},
         {"b.h: ns::Base ns::Base::Nested ns::Base::Other Nested Other", "m.h: ns::D"},
         {"b.h: ns::Base ns::Base::Nested ns::Base::Other"}},
    });
}

TEST(DependencyAnalysis, FilesAndIncludes)
{
    // When b.h includes nothing, its names are sought in the unit of all.h, which includes it: A
    // comes from a.h before it, C from c.h after it, and D from d1.h through a.h; d2.h is never
    // included and stays out. Two definitions that m.h itself includes are both reported, but of
    // two found only through the including file, the first read counts: d2.h stands before d1.h in
    // all.h, so D gives d2.h.
    run({
        {"the file's own definition comes first",
         {{"m.h", "#include \"c1.h\"\nstruct T {};\nT t;\n"}, {"c1.h", "struct T {};\n"}},
         {"m.h: T", "c1.h: T"},
         {}},
        {"of two headers defining the name, the included one",
         {{"m.h", "#include \"c1.h\"\nT t;\n"}, {"c1.h", "struct T {};\n"}, {"c2.h", "struct T {};\n"}},
         {"c1.h: T", "c2.h: T"},
         {"c1.h: T"}},
        {"an include reached through another header",
         {{"m.h", "#include \"mid.h\"\nT t;\n"}, {"mid.h", "#include \"c2.h\"\n"}, {"c1.h", ""}, {"c2.h", ""}},
         {"c1.h: T", "c2.h: T"},
         {"c2.h: T"}},
        {"both definitions seen: both files",
         {{"m.h", "#include \"c1.h\"\n#include \"c2.h\"\nT t;\n"}, {"c1.h", ""}, {"c2.h", ""}},
         {"c1.h: T", "c2.h: T"},
         {"c1.h: T", "c2.h: T"}},
        {"nothing included, nothing seen",
         {{"m.h", "T t; U u;\n"}, {"c1.h", ""}, {"c2.h", ""}},
         {"c1.h: T U", "c2.h: T"},
         {}},
        {"an include that cannot be found is ignored",
         {{"m.h", "#include \"missing.h\"\n#include <gone/too.h>\n#include \"c1.h\"\nT t;\n"},
          {"c1.h", ""},
          {"c2.h", ""}},
         {"c1.h: T", "c2.h: T"},
         {"c1.h: T"}},
        {"a template's file, not those of its specialisations",
         {{"m.h", "#include \"spec.h\"\nHash<int> h;\n"},
          {"spec.h", "#include \"hash.h\"\ntemplate <> struct Hash<int> {};\n"},
          {"hash.h", "template <class T> struct Hash {};\n"}},
         {"spec.h: Hash<>", "hash.h: Hash"},
         {"hash.h: Hash"}},
        {"a use of a template that the file itself specialises",
         {{"m.h", "#include \"hash.h\"\nHash<char> c;\ntemplate <> struct Hash<int> {};\n"}, {"hash.h", ""}},
         {"m.h: Hash<>", "hash.h: Hash"},
         {"hash.h: Hash"}},
        {"a header that relies on the collection header that includes it",
         {{"b.h", "A a; C c; D d;\n"},
          {"all.h", "#include \"a.h\"\n#include \"b.h\"\n#include \"c.h\"\n"},
          {"a.h", "#include \"d1.h\"\n"},
          {"c.h", ""},
          {"d1.h", ""},
          {"d2.h", ""}},
         {"a.h: A", "c.h: C", "d1.h: D", "d2.h: D"},
         {"a.h: A", "c.h: C", "d1.h: D"}},
        {"the rest of the unit: not for a declared name; of two candidates the first read",
         {{"b.h", "struct A;\nA* a; D d;\n"},
          {"all.h", "#include \"a.h\"\n#include \"d2.h\"\n#include \"d1.h\"\n#include \"b.h\"\n"},
          {"a.h", ""},
          {"d1.h", ""},
          {"d2.h", ""}},
         {"a.h: A", "d1.h: D", "d2.h: D"},
         {"d2.h: D"}},
        {"a visible definition in an outer scope beats an unseen inner one",
         {{"m.h", "#include \"g.h\"\nnamespace y { T t; }\n"}, {"g.h", ""}, y},
         {"g.h: T", "y.h: y::T"},
         {"g.h: T"}},
    });
}

TEST(DependencyAnalysis, SpecialisationsAreNoTargets)
{
    const SourceFile hash = {"hash.h", "template <class T> struct Hash {};\n"};
    const SourceFile spec = {"spec.h", "template <> struct Hash<int> {};\n"};
    // An entry marked "<>" is not a target by itself, even if it is the only one in sight or
    // stands in the analysed file. The use goes to the template's file instead, if need be through
    // another file: all.h includes hash.h before m.h, which is how m.h gets its edge to hash.h
    // though it includes only spec.h.
    run({
        {"only specialisations in sight: the template is declared elsewhere, no edge",
         {{"m.h", "#include \"spec.h\"\nHash<int> h;\n"}, spec},
         {"spec.h: Hash<>"},
         {}},
        {"the template's file, though the specialisation's does not include it",
         {{"m.h", "#include \"spec.h\"\n#include \"hash.h\"\nHash<int> h;\n"}, spec, hash},
         {"spec.h: Hash<>", "hash.h: Hash"},
         {"hash.h: Hash"}},
        {"a file with the template and a specialisation is a target",
         {{"m.h", "#include \"hash.h\"\nHash<int> h;\n"}, hash},
         {"hash.h: Hash Hash<>"},
         {"hash.h: Hash"}},
        {"only a specialisation included: the template is found in the rest of the unit",
         {{"m.h", "#include \"spec.h\"\nHash<int> h;\n"},
          {"all.h", "#include \"hash.h\"\n#include \"m.h\"\n"},
          spec,
          hash},
         {"spec.h: Hash<>", "hash.h: Hash"},
         {"hash.h: Hash"}},
        {"the file's own specialisation: a use of the template",
         {{"m.h", "#include \"hash.h\"\ntemplate <> struct Hash<int> {};\nHash<int> h;\n"}, hash},
         {"m.h: Hash<>", "hash.h: Hash"},
         {"hash.h: Hash"}},
    });
}

TEST(DependencyAnalysis, UsesThatMacrosWrite)
{
    // OUTER reaches x::U only through INNER, so it needs a second expansion. SELF names itself, so
    // its expansion has to stop there and still count the x::U that follows.
    const SourceFile macros = {"macros.h", "#define DECLARE(n) typedef x::T n;\n#define HOLD T held;\n"
                                           "#define INNER x::U\n#define OUTER(n) INNER n;\n#define NOARGS() x::T\n"
                                           "#define SELF SELF x::U\n"};
    // With alternative definitions only the common part counts. CHECK writes x::T in one branch
    // and no type in the other, so it gives nothing; BOTH writes x::U in both branches and x::T in
    // one, so it gives x::U. In the last case V is in the table only to show that an operand of ##
    // is not taken for a use.
    const std::vector<Case> cases = {
        {"a function-like macro's replacement, where the macro is used",
         {{"m.h", "#include \"macros.h\"\n#include \"x.h\"\nstruct S { DECLARE(A) };\n"}, macros, x},
         {"x.h: x::T x::U"},
         {"x.h: x::T"}},
        {"resolved in the scope of the use",
         {{"m.h", "#include \"macros.h\"\n#include \"x.h\"\n#include \"y.h\"\nnamespace y { struct S { HOLD }; }\n"},
          macros,
          x,
          y},
         {"x.h: x::T x::U", "y.h: y::T"},
         {"y.h: y::T"}},
        {"a macro within a macro, and one that names itself",
         {{"m.h", "#include \"macros.h\"\n#include \"x.h\"\nOUTER(a) SELF\n"}, macros, x},
         {"x.h: x::T x::U"},
         {"x.h: x::U"}},
        {"a function-like macro without parentheses, or in a comment or string, writes nothing",
         {{"m.h", "#include \"macros.h\"\n#include \"x.h\"\nint NOARGS;\n// DECLARE(a)\nconst char* s = \"INNER\";\n"},
          macros,
          x},
         {"x.h: x::T x::U"},
         {}},
        {"of alternative definitions, only what every one writes",
         {{"m.h", "#include \"alt.h\"\n#include \"x.h\"\nCHECK(1) BOTH\n"},
          {"alt.h", "#ifdef A\n#define CHECK(c) static_assert(c)\n#define BOTH x::U a;\n#else\n"
                    "#define CHECK(c) x::T<c>\n#define BOTH x::U b; x::T c;\n#endif\n"},
          x},
         {"x.h: x::T x::U"},
         {"x.h: x::U"}},
        {"a macro defined in a file this one does not see writes nothing",
         {{"m.h", "#include \"x.h\"\nstruct S { DECLARE(A) };\n"}, macros, x},
         {"x.h: x::T x::U"},
         {}},
        {"parameters, # and ## operands, members and declared names are no uses",
         {{"m.h", "#include \"g.h\"\n#include \"x.h\"\n#define M(T) T a; U##V b; o.U(); s = #U; int U;\nnamespace x { M(int) }\n"},
          {"g.h", ""},
          x},
         {"x.h: x::T x::U", "g.h: V"},
         {}},
    };
    run(cases);
    // Macro definitions are part of what the construction gathers, so the same cases must give the
    // same lines when its parts run on threads, last part started first.
    run(cases, reversedOnThreads);
}

// Of more definitions of a macro than are compared, those of the first files
// in path order are taken, however the construction's parts ran.
TEST(DependencyAnalysis, MacroDefinitionsComparedAreTheFirstInPathOrder)
{
    // d00.h to d15.h write x::T and x::U; d16.h, last, writes x::T only.
    std::vector<std::string> names;
    std::vector<std::string> texts;
    std::string user = "#include \"x.h\"\n";
    for (int index = 0; index <= 16; ++index) {
        // The leading zero makes path order equal to number order. Without it "d16.h" would sort
        // before "d2.h" and would no longer be the last definition.
        names.push_back("d" + std::string(index < 10 ? "0" : "") + std::to_string(index) + ".h");
        // Only what each compared definition writes counts as a use. If d16.h were compared, x::U
        // would fall away, so finding x::U shows that d16.h was left out.
        texts.push_back(index < 16 ? "#define M x::T x::U\n" : "#define M x::T\n");
        user += "#include \"" + names.back() + "\"\n";
    }
    user += "M m;\n";
    // The c_str() pointers are taken only now that the strings are complete. Taken inside the loop
    // above, they could dangle: a growing vector moves its strings, and short ones hold their
    // characters inside the object.
    std::vector<SourceFile> files = {{"m.h", user.c_str()}, x};
    for (std::size_t index = 0; index < names.size(); ++index)
        files.push_back({names[index].c_str(), texts[index].c_str()});
    Tree tree(files, {"x.h: x::T x::U"});
    // Both functions are wrapped explicitly because a braced list in a range-for needs elements of
    // one type. Each turn constructs a new analysis from the same tree.
    for (const auto& parallel : {Dependencies::ParallelFor(Dependencies::sequentially),
                                 Dependencies::ParallelFor(reversedOnThreads)})
        EXPECT_EQ(tree.dependencies("m.h", {}, parallel), (std::vector<std::string>{"x.h: x::T x::U"}));
}

// A name used again is looked up again once what it is looked up in has
// changed: a using-directive or -declaration, a scope closed, a class declared.
TEST(DependencyAnalysis, ANameUsedAgainIsLookedUpInTheContextOfThatUse)
{
    const SourceFile g = {"g.h", "struct T {};\n"};
    // In the first two cases the first use finds nothing, as x is not open yet; a remembered miss
    // would leave the result empty. In the third the first T is x::T and the second, after the
    // closing brace, is the global T, so a remembered hit would lose g.h.
    run({
        {"after a using-directive",
         {{"m.h", "#include \"x.h\"\nT a;\nusing namespace x;\nT b;\n"}, x},
         {"x.h: x::T x::U"},
         {"x.h: x::T"}},
        {"after a using-declaration",
         {{"m.h", "#include \"x.h\"\nU a;\nusing x::U;\nU b;\n"}, x},
         {"x.h: x::T x::U"},
         {"x.h: x::U"}},
        {"after the namespace it was used in",
         {{"m.h", "#include \"g.h\"\n#include \"x.h\"\nnamespace x { T a; }\nT b;\n"}, g, x},
         {"g.h: T", "x.h: x::T x::U"},
         {"g.h: T", "x.h: x::T"}},
    });
}

TEST(DependencyAnalysis, WhatIsNotAUse)
{
    // Several cases check that hiding ends where it should. T is a parameter inside W but a type
    // again at "T after;", so g.h is reported for T and not for S. With stat, the function's
    // declaration and call are no uses, but "struct stat buf" is one. Inner after the function
    // template is found through Base, which shows that the template head and the braces of its
    // default argument left no scope open.
    run({
        {"comments, strings, characters and directives",
         {{"m.h", "#include \"x.h\"\n// x::T in a comment\n/* x::T */ const char* s = \"x::T\";\n"
                  "char c = 'T';\n#define MAKE x::T\n#if 0\nx::T hidden;\n#endif\n"},
          x},
         {"x.h: x::T x::U"},
         {}},
        {"member names after . and ->, destructor names",
         {{"m.h", "#include \"g.h\"\nvoid f(S s, S* p) { s.T = 1; p->T(); s.~T(); }\n"}, {"g.h", ""}},
         {"g.h: T S"},
         {"g.h: S"}},
        {"template parameters shadow types of the same name",
         {{"m.h", "#include \"g.h\"\ntemplate <class T, int S> struct W { T t; int a[S]; };\nT after;\n"},
          {"g.h", ""}},
         {"g.h: T S"},
         {"g.h: T"}},
        // Angles in parentheses in a template head are no brackets of it,
        // and braces in a default argument are no scope.
        {"a template head with angles in parentheses ends; a parameter hides a type in its body",
         {{"m.h", "#include \"g.h\"\ntemplate <class T, E<(F<T>::v), int> = 0>\n"
                  "auto w(T value, int loc = {}) -> int { value = -value; return 0; }\n"
                  "template <class U, class = decltype(F<U>())> struct Box : Base { Inner i; };\n"},
          {"g.h", ""}},
         {"g.h: value E F Base Base::Inner"},
         {"g.h: Base Base::Inner E F"}},
        {"functions and variables that share a type's name",
         {{"m.h", "#include \"g.h\"\nint stat(const char*);\nvoid f() { stat(\"a\"); struct stat buf; }\n"
                  "void g(int T) { T = 2; }\n"},
          {"g.h", ""}},
         {"g.h: stat T"},
         {"g.h: stat"}},
        {"the names a declaration defines",
         {{"m.h", "#include \"g.h\"\nstruct T;\nclass EXPORT S final {};\nusing U = int;\ntypedef int V;\n"},
          {"g.h", ""}},
         {"g.h: T S U V"},
         {}},
        {"a specialisation uses its template",
         {{"m.h", "#include \"g.h\"\nstruct Mine {};\ntemplate <> struct Hash<Mine> {};\n"}, {"g.h", ""}},
         {"g.h: Hash", "m.h: Mine Hash"},
         {"g.h: Hash"}},
        {"unbalanced braces and a stray :: end without harm",
         {{"m.h", "#include \"g.h\"\n}}} namespace { S s; ::\n"}, {"g.h", ""}},
         {"g.h: S"},
         {"g.h: S"}},
    });
}

TEST(DependencyAnalysis, QuotedIncludesSearchBesideThenRootThenIncludeFolders)
{
    // Each header name exists in two places, so the file reported tells which folder was searched
    // first.
    Tree tree({{"src/m.h", "#include \"t.h\"\n#include <u.h>\nT t; U u;\n"},
               {"src/t.h", ""},
               {"t.h", ""},
               {"inc/u.h", ""},
               {"u.h", ""}},
              {"src/t.h: T", "t.h: T", "inc/u.h: U", "u.h: U"});
    // The quoted t.h is found beside m.h in both calls. The bracketed u.h comes from inc when that
    // folder is given, ahead of the root, and from the root when no include folder is given.
    EXPECT_EQ(tree.dependencies("src/m.h", {"inc"}), (std::vector<std::string>{"inc/u.h: U", "src/t.h: T"}));
    EXPECT_EQ(tree.dependencies("src/m.h"), (std::vector<std::string>{"src/t.h: T", "u.h: U"}));
}

TEST(DependencyAnalysis, FilesAnalysedAtOnceOnManyThreadsGiveWhatOneThreadGives)
{
    std::vector<SourceFile> files = {{"base.h", "namespace ns { struct Base {}; }\n"}};
    std::vector<std::string> names;
    std::vector<std::string> texts;
    for (int index = 0; index < 16; ++index)
        names.push_back("f" + std::to_string(index) + ".h");
    // Each file includes base.h and the file before it, and uses ns::Base and the class of that
    // file; f0.h has no predecessor and uses only the base. The includes form a chain, so f15.h
    // sees all the others.
    for (int index = 0; index < 16; ++index)
        texts.push_back("#include \"base.h\"\n" + (index > 0 ? "#include \"" + names[index - 1] + "\"\n" : "") +
                        "namespace ns { struct S" + std::to_string(index) + " : Base { " +
                        (index > 0 ? "S" + std::to_string(index - 1) + " previous;" : "") + " }; }\n");
    for (int index = 0; index < 16; ++index)
        files.push_back({names[index].c_str(), texts[index].c_str()});
    std::vector<std::string> definitions = {"base.h: ns::Base"};
    for (int index = 0; index < 16; ++index)
        definitions.push_back(names[index] + ": ns::S" + std::to_string(index));
    Tree tree(files, definitions);
    const DependencyAnalysis analysis = tree.analysis();

    std::vector<std::vector<std::string>> alone;
    for (const auto& name : names)
        alone.push_back(tree.dependencies(analysis, name));
    // f3.h also sees f1.h and f0.h through f2.h but uses none of their types, so being included is
    // not enough to be listed. This fixed value also guards the comparison below, which would pass
    // if all runs were wrong in the same way.
    EXPECT_EQ(alone[3], (std::vector<std::string>{"base.h: ns::Base", "f2.h: ns::S2"}));

    // All slots exist before the threads start, and each thread writes only to its own outer
    // element. Nothing is resized or shared for writing, so no lock is needed.
    std::vector<std::vector<std::vector<std::string>>> together(8, std::vector<std::vector<std::string>>(16));
    std::vector<std::thread> threads;
    for (std::size_t thread = 0; thread < together.size(); ++thread)
        threads.emplace_back([&, thread] {
            // Thread t starts at file t and wraps round at 16, so the threads tend to work on
            // different files at the same time. Later rounds overwrite earlier ones, and only the
            // last result for each file is compared.
            for (int round = 0; round < 20; ++round)
                for (std::size_t file = 0; file < names.size(); ++file)
                    together[thread][(file + thread) % names.size()] =
                        tree.dependencies(analysis, names[(file + thread) % names.size()]);
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& results : together)
        EXPECT_EQ(results, alone);
}

TEST(DependencyAnalysis, PathologicalTextsEndWithTheirUsesStillFound)
{
    // Deep braces, endless template heads, repeated directives and
    // declarations: what follows them is still resolved.
    std::string braces(200000, '{');
    std::string templates;
    for (int index = 0; index < 50000; ++index)
        templates += "template <class T";
    std::string repeated;
    // The names cycle through F0 to F99, so 50,000 lines declare only 100 different structs while
    // repeating the same using-directive. The T inside namespace q can be found only through that
    // directive.
    for (int index = 0; index < 50000; ++index)
        repeated += "using namespace x; struct F" + std::to_string(index % 100) + "; int S(int S);\n";
    // x::T stands 200,000 braces deep and x::U after they are all closed. Finding both shows that
    // scopes are followed down and back up without a limit that loses names.
    const std::string deep = "#include \"x.h\"\n" + braces + "x::T a;" + std::string(200000, '}') + "\nx::U b;\n";
    const std::string heads = "#include \"x.h\"\n" + templates + "\n;}}} x::U b;\n";
    const std::string many = "#include \"x.h\"\n" + repeated + "namespace q { T t; }\n";
    // A macro of 20,000 parameters and names, macros that write each other
    // in a circle, each used many times.
    std::string wide = "#define WIDE(";
    std::string wideBody;
    for (int index = 0; index < 20000; ++index) {
        // Writes "p0, p1, ..." for the parameters, while the body names each parameter and a word
        // n0, n1, ... that is none. The x::U at the very end of the body is found only if the
        // whole replacement is read.
        wide += (index == 0 ? "p" : ", p") + std::to_string(index);
        wideBody += " p" + std::to_string(index) + " n" + std::to_string(index);
    }
    wide += ")" + wideBody + " x::U\n";
    // Each macro names the ones 1 and 7 further on, modulo 100: C99 writes C0 and C6. Two branches
    // at each step on a closed circle would make a plain full expansion grow without end.
    for (int index = 0; index < 100; ++index)
        wide += "#define C" + std::to_string(index) + " C" + std::to_string((index + 1) % 100) + " C" +
                std::to_string((index + 7) % 100) + " x::U\n";
    // Uses WIDE 10,000 times and each of the 100 circular macros 100 times, so work repeated in
    // full at each use would add up. The x::T after them must still be resolved.
    for (int index = 0; index < 10000; ++index)
        wide += "WIDE(1) C" + std::to_string(index % 100) + "\n";
    const std::string macros = "#include \"x.h\"\n" + wide + "x::T t;\n";
    const std::vector<std::pair<const char*, std::string>> texts = {
        {"deep braces", deep}, {"template heads", heads}, {"repeated declarations", many}, {"macros", macros}};
    // Matched with the texts by position, so both lists must keep the same order.
    const std::vector<std::vector<std::string>> expected = {
        {"x.h: x::T x::U"}, {"x.h: x::U"}, {"x.h: x::T"}, {"x.h: x::T x::U"}};
    for (std::size_t index = 0; index < texts.size(); ++index) {
        SCOPED_TRACE(texts[index].first);
        // The Tree borrows the text's pointer, which stays valid because texts outlives it and is
        // const. No time is measured here: a text whose cost runs away shows as a test that does
        // not end.
        Tree tree({{"m.h", texts[index].second.c_str()}, x}, {"x.h: x::T x::U"});
        EXPECT_EQ(tree.dependencies("m.h"), expected[index]);
    }
}
