// Both reports as the compiler's preprocessor shapes them: branches decided
// by the macros of each file's unit (its includes, the target, -D/-U, the
// standard, a compilation database), and the types and uses that macros write.
#include "Analyze/InProcessRun.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using Words = std::vector<std::string>;

using Outcome = Analyze::InProcessRun;

// No terminal flag is passed here, unlike in the pipeline tests; these tests read only the status,
// the report and, for refusals or failures, the error text.
Outcome analyze(const Words& arguments)
{
    return Analyze::runInProcess(arguments);
}

// The value of `"key": "..."` in one JSON line (no escapes in the fixtures' names).
std::string field(const std::string& line, const std::string& key)
{
    // The closing quote, the colon and the one space belong to the search text, so this depends on
    // the report's exact spacing. The first match wins, and a line without the key gives an empty
    // string.
    const std::string open = "\"" + key + "\": ";
    const std::size_t at = line.find(open);
    if (at == std::string::npos)
        return {};
    std::size_t begin = at + open.size();
    // A quoted value ends at the next quote; any other value ends at the first comma or closing
    // brace. In `"line": 3}` the number's text "3" comes back, without the brace.
    if (line[begin] == '"')
        return line.substr(begin + 1, line.find('"', begin + 1) - begin - 1);
    return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

// A path as a JSON string holds it: the backslashes of Windows paths escaped.
std::string jsonPath(const std::string& path)
{
    // Needed in both directions here: for reading paths out of reports and for writing them into a
    // database. A path without backslashes comes back unchanged.
    std::string escaped;
    for (char c : path)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return escaped;
}

std::string baseName(const std::string& path)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is
    // returned. An escaped Windows path works as well, since the search stops at the last of the
    // doubled backslashes.
    return path.substr(path.find_last_of("/\\") + 1);
}

// "ns::T@3 U@5": each type's qualified name and line, in the report's order.
std::string typesOf(const std::string& json)
{
    // Takes every line of the report for a type, which holds for the `--types` report. The order
    // is kept as it comes, so a change in the report's sorting fails the tests; an empty report
    // gives an empty string.
    std::string out;
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);)
        out += (out.empty() ? "" : " ") + field(line, "qualified") + "@" + field(line, "line");
    return out;
}

// "a.h>b.h: [\"T\"]; ...": each edge by base names with its types.
std::string edgesOf(const std::string& json)
{
    std::string out;
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
        // The dependency report also has lines for nodes, cycles and the summary, which have no
        // "from" and are skipped. A cut line embeds its whole edge, "from" included, and so passes
        // this test; a fixture with a cycle would list that edge a second time.
        if (line.find("\"from\"") == std::string::npos)
            continue;
        // 9 is the length of the search text `"types": `, so `types` is the position of the
        // opening bracket. Every edge line must have that key, because the result of find is not
        // checked.
        const std::size_t types = line.find("\"types\": ") + 9;
        // The copied piece runs from the opening bracket through the first closing one, so the
        // type names keep their JSON quotes and brackets, as in `m.cpp>g.h: ["T"]`.
        out += (out.empty() ? "" : "; ") + baseName(field(line, "from")) + ">" + baseName(field(line, "to")) + ": " +
               line.substr(types, line.find(']', types) + 1 - types);
    }
    return out;
}

// One case of a table: a small source tree, the options to analyse it with and the one string that
// must come out.
struct Row {
    const char* name;
    Files files;
    Words options; // before ROOT
    // Compared with the whole rendered report, so a type or edge too many fails just as a missing
    // one does. An empty string states that the report lists none.
    const char* expected;
};

// Each row's files in a tree of their own, analysed with the row's options
// and `report` ("--types" or "--deps") as JSON; `render` gives what is compared.
void checkRows(const std::vector<Row>& rows, const char* report, std::string (*render)(const std::string&))
{
    // Each row gets a folder of its own, so that no header or macro of one row can be found by
    // another. The checks are EXPECTs, so a failing row does not stop those after it, and the
    // trace names the row.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestFolder tree;
        for (const auto& [path, text] : row.files)
            tree.write(path, text);
        // The row's options go in front of the report choice, the root and the patterns, and keep
        // their own order, which matters for a `-D` followed by a `-U` of the same name.
        Words words = row.options;
        // Only `*.h` and `*.cpp` are matched. A fixture file that should be reached through an
        // include alone needs another ending, as `port.inc` has.
        words.insert(words.end(), {report, "--format", "json", tree.path(), "*.h", "*.cpp"});
        const Outcome run = analyze(words);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(render(run.out), row.expected);
    }
}

// Expected strings follow the report's order, which sorts the qualified names with capitals before
// small letters: `Tail` comes before `lib::Base`, and `lib::Handle` before `lib::detail::Extra`.
void checkTypes(const std::vector<Row>& rows)
{
    checkRows(rows, "--types", typesOf);
}

// Edges come in the order of the using file, and the types of one edge are sorted by name. Include
// lines alone make no edge: a file appears only where a type is used.
void checkDependencies(const std::vector<Row>& rows)
{
    checkRows(rows, "--deps", edgesOf);
}

// Each group of branches uses a type with a letter of its own, so the letters in the result tell
// which branches were read. With C++17, `__cplusplus` is 201703: the first test is false and X is
// undefined, giving V; Y is undefined, giving S; `if constexpr` exists and no library header
// defined the ranges macro, giving P. The other groups give nothing, as the unknown name counts as
// 0.
const char* const conditions = "#include \"g.h\"\n"
                               "#if __cplusplus > 201703L\nT a;\n#elif defined(X)\nU b;\n#else\nV c;\n#endif\n"
                               "#if (__cplusplus >= 201103L) && defined(Y)\nW d;\n#else\nS e;\n#endif\n"
                               "#if __cplusplus >= 201402L\n#else\nR f;\n#endif\n"
                               "#if __cpp_concepts\nQ g;\n#endif\n"
                               "#if defined(__cpp_if_constexpr) && !__cpp_lib_ranges\nP h;\n#endif\n"
                               "#ifndef __cplusplus\nO i;\n#endif\n"
                               "#if __cpp_constexpr >= 201907L || UNKNOWN\nN j;\n#endif\n";
// Defines a type for every letter used above, so that whichever branch is read, its use finds a
// definition and shows up as an edge to `g.h`.
const char* const allTypes = "struct T {}; struct U {}; struct V {}; struct W {}; struct S {}; struct R {};\n"
                             "struct Q {}; struct P {}; struct O {}; struct N {};\n";

// The same source is read under different standards and command lines, and only the set of used
// types may change. With `-U__cplusplus` the name counts as 0 in comparisons, so the C++14 test
// falls to its else branch and gives R, while P stays because the feature macros are still
// defined.
TEST(PreprocessedAnalysis, BranchesAreDecidedByTheStandardTargetAndCommandLine)
{
    // The rows for targets rely on `windows` defining `_WIN32` without `_MSC_VER`, while `msvc`
    // defines both. The row with the configuration header gives no target and expects `Poll`, so
    // the default target must leave `_WIN32` undefined on every host that runs the test.
    checkDependencies({
        {"C++17, the default", {{"m.cpp", conditions}, {"g.h", allTypes}}, {}, "m.cpp>g.h: [\"P\", \"S\", \"V\"]"},
        {"C++20", {{"m.cpp", conditions}, {"g.h", allTypes}}, {"--std", "c++20"},
         "m.cpp>g.h: [\"N\", \"P\", \"Q\", \"S\", \"T\"]"},
        {"C++11", {{"m.cpp", conditions}, {"g.h", allTypes}}, {"--std", "c++11"}, "m.cpp>g.h: [\"R\", \"S\", \"V\"]"},
        {"-D in order with -U", {{"m.cpp", conditions}, {"g.h", allTypes}}, {"-DX", "-DY=1", "-UY"},
         "m.cpp>g.h: [\"P\", \"S\", \"U\"]"},
        {"-U of a predefined macro", {{"m.cpp", conditions}, {"g.h", allTypes}}, {"-U__cplusplus"},
         "m.cpp>g.h: [\"O\", \"P\", \"R\", \"S\", \"V\"]"},
        {"the target's macros",
         {{"m.cpp", "#include \"g.h\"\n#ifdef _WIN32\nW w;\n#else\nL l;\n#endif\n#ifdef _MSC_VER\nM m;\n#endif\n"},
          {"g.h", "struct W {}; struct L {}; struct M {};\n"}},
         {"--target", "windows"},
         "m.cpp>g.h: [\"W\"]"},
        {"MSVC", {{"m.cpp", "#include \"g.h\"\n#ifdef _WIN32\nW w;\n#endif\n#ifdef _MSC_VER\nM m;\n#endif\n"},
                  {"g.h", "struct W {}; struct M {};\n"}},
         {"--target", "msvc"},
         "m.cpp>g.h: [\"M\", \"W\"]"},
        // An include in a branch that is never read makes nothing visible.
        {"an include in a dead branch",
         {{"m.cpp", "#ifdef COMPAT\n#include \"g.h\"\n#endif\nstruct Local {};\nT t;\n"}, {"g.h", "struct T {};\n"}},
         {},
         ""},
        {"a namespace macro of a file not included opens its namespace",
         {{"config.h", "#define LIB_BEGIN namespace lib {\n#define LIB_END }\n"},
          {"g.h", "LIB_BEGIN\nstruct T {};\nLIB_END\n"},
          {"m.cpp", "#include \"g.h\"\nLIB_BEGIN\nT t;\nLIB_END\nT u;\n"}},
         {},
         "m.cpp>g.h: [\"lib::T\"]"},
        {"a configuration header decides the branch",
         {{"config.h", "#pragma once\n#if defined(_WIN32)\n#define HAS_PORTS 1\n#endif\n"},
          {"m.cpp", "#include \"config.h\"\n#include \"g.h\"\n#if defined(HAS_PORTS)\nPort p;\n#else\nPoll q;\n#endif\n"},
          {"g.h", "struct Port {}; struct Poll {};\n"}},
         {},
         "m.cpp>g.h: [\"Poll\"]"},
    });
}

TEST(PreprocessedAnalysis, TypesThatMacrosDefineOrName)
{
    // Macros are expanded before a class head is read, so an empty or attribute macro leaves the
    // real name in place. In the pasting row, `s##_##n##_Test` with Suite and Name becomes
    // `Suite_Name_Test`. In the `DOC_ONLY` row the argument with the opening brace is dropped; if
    // it were read as code, `After` would land in `std`.
    checkTypes({
        {"a mixed-case export macro from an included header",
         {{"api.h", "#define Lib_API __attribute__((visibility(\"default\")))\n"},
          {"w.h", "#include \"api.h\"\nnamespace lib {\nclass Lib_API Widget : public Base {};\n}\n"}},
         {},
         "lib::Widget@3"},
        {"macros after the name, from an included header",
         {{"api.h", "#define EXPORT\n#define DEPRECATED [[deprecated]]\n#define UNDERLYING(t) : t\n"},
          {"w.h", "#include \"api.h\"\nclass Name EXPORT : Base {};\ntypedef int result_type DEPRECATED;\n"
                  "enum type UNDERLYING(unsigned char) { a, b };\n"}},
         {},
         "Name@2 result_type@3 type@4"},
        {"an unknown word before the name is no name",
         {{"w.h", "namespace lib {\nclass Lib_API Widget {};\n}\n"}}, {}, "lib::Widget@2"},
        {"a namespace opened by a macro from an .inc file that no pattern matches",
         {{"port.inc", "#define LIB_OPEN namespace lib { namespace core {\n#define LIB_CLOSE } }\n"},
          {"a.h", "#include \"port.inc\"\nLIB_OPEN\nstruct Part {};\nLIB_CLOSE\n"}},
         {},
         "lib::core::Part@3"},
        {"an exception class declared through a macro",
         {{"a.h", "#define DECLARE_ERROR(API, NAME, BASE) class API NAME : public BASE { public: NAME(); };\n"
                  "#define Lib_API\nnamespace lib {\nDECLARE_ERROR(Lib_API, LogicError, Error)\n}\n"}},
         {},
         "lib::LogicError@4"},
        {"a test class named by pasting",
         {{"t.cpp", "#define TEST_NAME(s, n) s##_##n##_Test\n#define MAKE_TEST(s, n) class TEST_NAME(s, n) : "
                    "public Base { void Body(); };\nMAKE_TEST(Suite, Name)\n"}},
         {},
         "Suite_Name_Test@3"},
        {"a flags type and an aligned typedef",
         {{"a.h", "#define DECLARE_FLAGS(F, E) typedef Flags<E> F;\n#define ALIGNED_TYPEDEF(T, A, N) "
                  "typedef T A __attribute__((aligned(N)))\nDECLARE_FLAGS(Modes, ModeFlag)\n"
                  "ALIGNED_TYPEDEF(short_int, aligned_short_int, 2);\n"}},
         {},
         "Modes@3 aligned_short_int@4"},
        {"a struct whose name a macro writes",
         {{"a.h", "#define WITH_BARRIER(n) n##_with_barrier\nstruct WITH_BARRIER(queue) { int x; };\n"}},
         {},
         "queue_with_barrier@2"},
        {"the class head of the branch the compiler reads",
         {{"a.h", "#if defined(OTHER)\nclass B : public A\n#else\nclass B : public C\n#endif\n{\n  struct M {};\n};\n"}},
         {},
         "B@4 B::M@7"},
        {"a namespace inside a macro's argument",
         {{"a.h", "#define DOC_ONLY(a, b) b\nDOC_ONLY(namespace std {, )\nstruct After {};\n"}}, {}, "After@3"},
        {"a macro that expands to nothing is no name",
         {{"a.h", "#define EMPTY\n#define ATTRIBUTES [[deprecated]]\nstruct EMPTY ATTRIBUTES Kept {};\n"}},
         {},
         "Kept@3"},
        {"-D gives a macro its value", {{"a.h", "struct NAME {};\n"}}, {"-DNAME=Named"}, "Named@1"},
    });
}

// A header that calls macros its own unit does not define is read as the
// unit of a file that includes it reads it: with the macros defined where
// that unit first enters it.
TEST(PreprocessedAnalysis, AHeaderReadWithTheMacrosOfItsIncluder)
{
    // In the version row, `part.h` alone would see an undefined version, which counts as 0, and
    // define nothing. Entered from `all.h` the version is 3, so `reader` (at least 2) exists and
    // `later` (at least 4) does not. The row with two includers writes `b.h` first, so `X_a` shows
    // that the path decides and not the order of creation. A macro defined after the include is
    // not yet there, hence only `Y`.
    checkTypes({
        {"typedefs that a macro writes in a class body",
         {{"macros.h", "#define PUBLIC_TYPES(D) typedef typename D::Scalar Scalar; typedef D Self;\n"},
          {"part.h", "namespace lib {\ntemplate <class D> class M {\n  PUBLIC_TYPES(M)\n};\n}\n"},
          {"all.h", "#include \"macros.h\"\n#include \"part.h\"\n"}},
         {},
         "lib::M@2 lib::M::Scalar@3 lib::M::Self@3"},
        {"of two includers, the smallest path",
         {{"b.h", "#define MAKE(n) struct n##_b {};\n#include \"part.h\"\n"},
          {"a.h", "#define MAKE(n) struct n##_a {};\n#include \"part.h\"\n"},
          {"part.h", "MAKE(X)\n"}},
         {},
         "X_a@1"},
        {"a class named by a macro defined for the includer's choice, read through the includer's includer",
         {{"dispatch.h", "#define MAP_VARIANT\n#include \"tree.h\"\n"},
          {"tree.h", "#include \"base.h\"\n"},
          {"base.h", "#ifdef MAP_VARIANT\n#define TREE_NAME tree_map\n#endif\n#ifdef SET_VARIANT\n"
                     "#define TREE_NAME tree_set\n#endif\nclass TREE_NAME {\n  typedef int node;\n};\n"}},
         {},
         "tree_map@7 tree_map::node@8"},
        {"a version that the includer's unit defines before the include",
         {{"version.h", "#define LIB_API_VERSION 3\n"},
          {"all.h", "#include \"version.h\"\n#include \"part.h\"\n"},
          {"part.h", "#if LIB_API_VERSION >= 2\nnamespace lib { class reader {}; }\n#endif\n"
                     "#if LIB_API_VERSION >= 4\nclass later {};\n#endif\n"}},
         {},
         "lib::reader@2"},
        {"a namespace that the includer's macro opens, its name another macro",
         {{"config.h", "#define LIB_NS lib_2_1\n#define LIB_BEGIN namespace LIB_NS {\n#define LIB_END }\n"},
          {"all.h", "#include \"config.h\"\n#include \"part.h\"\n"},
          {"part.h", "LIB_BEGIN\nclass reader {};\nLIB_END\n"}},
         {},
         "lib_2_1::reader@2"},
        {"an includer that defines the macro only after the include",
         {{"all.h", "#include \"part.h\"\n#define MAKE(n) struct n {};\n"}, {"part.h", "MAKE(X)\nstruct Y {};\n"}},
         {},
         "Y@2"},
    });
    // The type belongs to the header where the macro is called: `Made` leads to `part.h`, although
    // `all.h` defines the macro and `user.h` never includes `all.h`. `vec_impl.cpp` has no include
    // of its own and can find `Vec` and `Full` only through the unit of `vec.h`, so its edge
    // points back at its includer.
    checkDependencies({
        {"a type that the includer's macro makes, used elsewhere",
         {{"all.h", "#define MAKE(n) struct n {};\n#include \"part.h\"\n"},
          {"part.h", "MAKE(Made)\n"},
          {"user.h", "#include \"part.h\"\nMade made;\n"}},
         {},
         "user.h>part.h: [\"Made\"]"},
        {"template bodies included at the end of their header, in its namespace",
         {{"config.h", "#define LIB_NS lib_2_1\n#define LIB_BEGIN namespace LIB_NS {\n#define LIB_END }\n"},
          {"vec.h", "#include \"config.h\"\nLIB_BEGIN\ntemplate <class T> struct Vec { void add(); };\n"
                    "struct Full {};\nLIB_END\n#include \"vec_impl.cpp\"\n"},
          {"vec_impl.cpp", "LIB_BEGIN\ntemplate <class T> void Vec<T>::add() { throw Full(); }\nLIB_END\n"}},
         {},
         "vec_impl.cpp>vec.h: [\"lib_2_1::Full\", \"lib_2_1::Vec\"]"},
        {"the dependency pass reads the text as the includer's unit does",
         {{"all.h", "#define MEMBER(T, n) T##Impl n;\n#include \"part.h\"\n"},
          {"thing.h", "struct ThingImpl {};\n"},
          {"part.h", "#include \"thing.h\"\nstruct P {\n  MEMBER(Thing, held)\n};\n"}},
         {},
         "part.h>thing.h: [\"ThingImpl\"]"},
    });
}

// An edge goes to the file of the type, not to the file of the macro that wrote the use: `d.h` has
// no edge to `ns.h`, and `w.h` none to `obj.h`.
TEST(PreprocessedAnalysis, UsesThatMacrosWrite)
{
    // In the dispatch row `DISPATCH(Small)` becomes `Small_handler(Small())`. The pasted word
    // names no type, but the second word does; `Large` is never written and must not appear in the
    // edge.
    checkDependencies({
        {"a qualifier written by a macro",
         {{"ns.h", "#define LIB_NS ::lib::core\n"},
          {"base.h", "namespace lib { namespace core { struct Base {}; } }\n"},
          {"d.h", "#include \"ns.h\"\n#include \"base.h\"\nstruct Derived : public LIB_NS::Base {};\n"}},
         {},
         "d.h>base.h: [\"lib::core::Base\"]"},
        {"of two alternative definitions, the one its branch gives",
         {{"obj.h", "#ifdef DOCS\n#define LIB_OBJECT LIB_OBJECT\n#else\n#define LIB_OBJECT Meta meta;\n#endif\n"},
          {"meta.h", "struct Meta {};\n"},
          {"w.h", "#include \"obj.h\"\n#include \"meta.h\"\nclass W { LIB_OBJECT };\n"}},
         {},
         "w.h>meta.h: [\"Meta\"]"},
        {"a dispatch macro that writes a type's name",
         {{"t.h", "struct Small {}; struct Large {};\n"},
          {"u.cpp", "#include \"t.h\"\n#define DISPATCH(K) K##_handler(K())\nvoid f() { DISPATCH(Small); }\n"}},
         {},
         "u.cpp>t.h: [\"Small\"]"},
    });
}

TEST(PreprocessedAnalysis, AUseThatSeesOnlyADeclarationDependsOnIt)
{
    // Each file after the first two is one way of seeing `Widget`: by declaration only, by
    // definition, by a declaration of its own, and as a friend.
    const Files files = {
        {"fwd.h", "namespace lib { class Widget; template <class T> struct Box; }\n"},
        {"widget.h", "#include \"fwd.h\"\nnamespace lib { class Widget {}; template <class T> struct Box {}; }\n"},
        {"light.h", "#include \"fwd.h\"\nlib::Widget* make(lib::Box<int>*);\n"},
        {"full.h", "#include \"widget.h\"\nlib::Widget w;\n"},
        {"own.h", "namespace lib { class Widget; }\nlib::Widget* own();\n"},
        // A friend declaration names a friend, it refers to nothing.
        {"friend.h", "#include \"widget.h\"\nnamespace lib { class Owner { friend class Widget; }; }\n"},
    };
    // `full.h` sees both the declaration and the definition, and the definition wins. `light.h`
    // sees only `fwd.h`, so its edge stops there and does not go on to `widget.h`. `own.h` is
    // satisfied by its own declaration, and `widget.h` defining what `fwd.h` declares is no use
    // either; neither gets an edge.
    checkDependencies({{"declarations and definitions", files, {},
                        "full.h>widget.h: [\"lib::Widget\"]; "
                        "light.h>fwd.h: [\"lib::Box\", \"lib::Widget\"]"},
                       // A part that relies on its collection header sees the declaration read before it.
                       {"a declaration in the rest of the unit",
                        {{"all.h", "#include \"fwd.h\"\n#include \"part.h\"\n"},
                         {"fwd.h", "namespace lib { template <class T> struct traits; }\n"},
                         {"part.h", "namespace lib {\ntemplate <> struct traits<int> {};\nstruct P { traits<P>* t; };\n}\n"}},
                        {},
                        "part.h>fwd.h: [\"lib::traits\"]"}});
}

TEST(PreprocessedAnalysis, AUseThroughUsingDeclarationsGoesToWhatTheyName)
{
    // The types live in `v1`, are named again in `v2` and once more in the inline `v3`, so
    // `lib::worker` takes two using-declarations to reach its class. The using-declarations
    // themselves count as no use: none of the expected strings has an edge from `mid.h` or
    // `top.h`.
    const Files chain = {
        {"impl.h", "namespace lib { namespace v1 { template <class T> class worker {}; struct plain {}; } }\n"},
        {"mid.h", "#include \"impl.h\"\nnamespace lib { namespace v2 { using v1::worker; using ::lib::v1::plain; } }\n"},
        {"top.h", "#include \"mid.h\"\nnamespace lib { inline namespace v3 { using v2::worker; using v2::plain; } }\n"},
    };
    // The shared files are copied before a user is added, so each case has only its own user
    // beside them.
    Files through = chain;
    through.push_back({"user.h", "#include \"top.h\"\nlib::worker<int>* make(lib::plain);\n"});
    // `v1` is not inline, so `impl.h` alone offers no `lib::worker`. Finding one here would mean
    // that names leak in from files outside the unit.
    Files unseen = chain;
    // The using-declarations lie in a file this one does not include: nothing found.
    unseen.push_back({"alone.h", "#include \"impl.h\"\nlib::worker<int>* make();\n"});
    // Two types called `plain` are visible at once, and the place of the use must decide between
    // them.
    Files inner = chain;
    // In `lib` the declaration is found before the global namespace's class.
    inner.push_back({"global.h", "struct plain {};\n"});
    // `p` stands inside `lib` and must reach `lib::v1::plain` through the inline namespace; `q`
    // stands outside and must get the class of `global.h`. Both edges start at `user.h`, so a
    // mix-up shows in the result.
    inner.push_back({"user.h", "#include \"global.h\"\n#include \"top.h\"\nnamespace lib { plain* p; }\nplain* q;\n"});
    // `n::T` leads to `m::T` and back to `n::T` without ever meeting a class. The lookup has to
    // notice this and end with no result instead of following the circle for good.
    Files cycle = {{"a.h", "namespace n { using m::T; }\nnamespace m { using n::T; }\nn::T* p;\n"}};
    checkDependencies({{"through an inline namespace and two declarations", through, {},
                        "user.h>impl.h: [\"lib::v1::plain\", \"lib::v1::worker\"]"},
                       {"before the enclosing namespaces", inner, {},
                        "user.h>global.h: [\"plain\"]; user.h>impl.h: [\"lib::v1::plain\"]"},
                       {"not seen", unseen, {}, ""},
                       {"declarations that name each other end", cycle, {}, ""}});
    // They declare no type.
    checkTypes({{"no types", chain, {}, "lib::v1::plain@1 lib::v1::worker@1"}});
}

// Covers both what a database adds to the set of files and how a database that cannot be used is
// refused.
TEST(PreprocessedAnalysis, ACompilationDatabaseAddsItsUnitsAndTheirFlags)
{
    TestFolder tree;
    // The header lies outside `src`, so `<g.h>` is found only through an include folder. Both
    // types are defined in it, so the edge's type tells which branch was read.
    tree.write("inc/g.h", "struct T {}; struct U {};\n");
    tree.write("src/m.cc", "#include <g.h>\n#ifdef WITH_T\nT t;\n#else\nU u;\n#endif\n");
    // The same text as `m.cc`, so that only the listing in the database sets the two apart.
    tree.write("src/other.cc", "#include <g.h>\n#ifdef WITH_T\nT t;\n#else\nU u;\n#endif\n");
    // The database lists m.cc with its flags, and a unit outside ROOT that is left out.
    tree.write("build/compile_commands.json",
               "[{\"directory\": \"" + jsonPath(tree / "build") + "\", \"file\": \"../src/m.cc\", "
               "\"command\": \"c++ -I../inc -DWITH_T -std=c++17 -c ../src/m.cc\"},\n"
               " {\"directory\": \"/elsewhere\", \"file\": \"x.cc\", \"arguments\": [\"c++\", \"-c\", \"x.cc\"]}]\n");
    // The one pattern is `*.h`, so a `.cc` file can enter the analysis only by way of the
    // database. `-I../inc` is relative to the entry's directory, `build`, and so means the tree's
    // `inc` folder.
    const Outcome run = analyze({"--deps", "--format", "json", "--compile-commands", tree / "build/compile_commands.json",
                                 tree.path(), "*.h"});
    EXPECT_EQ(run.status, 0) << run.err;
    // m.cc is analysed though no pattern matches it, with -I and -D from its command;
    // other.cc is neither matched nor listed.
    EXPECT_EQ(edgesOf(run.out), "m.cc>g.h: [\"T\"]");

    // The first text is valid JSON with a number where the file name belongs, the second is no
    // JSON at all. Both must give the same message and status 2, with nothing on standard output.
    for (const char* bad : {"[{\"file\": 3}]", "not json"}) {
        SCOPED_TRACE(bad);
        tree.write("bad.json", bad);
        const Outcome refused = analyze({"--compile-commands", tree / "bad.json", tree.path()});
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find("not a compilation database"), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    // A database that does not exist also ends with status 2; the message must name the file so
    // that the user can see which path was wrong.
    const Outcome missing = analyze({"--compile-commands", tree / "none.json", tree.path()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("none.json"), std::string::npos) << missing.err;
}

// A header that stops its own unit with an #error, or that its includer
// includes inside a namespace, is read where it is included: with the
// includer's macros, in the includer's scope, seeing the includer's code.
const Files fragments = {
    {"base.h", "#pragma once\nnamespace lib { struct Base {}; }\n"},
    {"owner.h", "#define OWNER_H\n#define PART_MAX 3\n#include \"base.h\"\nnamespace lib {\nstruct Handle {};\n"
                "namespace detail {\n#include \"part.h\"\n}\n}\n#include \"tail.h\"\n"},
    {"tail.h", "struct Tail {};\n"},
    {"part.h", "#ifndef OWNER_H\n#error include owner.h instead\n#endif\n#include \"more.h\"\n"
               "struct Piece : Base { Handle h; };\n#if PART_MAX >= 2\nstruct Extra {};\n#endif\n"},
    {"more.h", "struct More { Base* b; };\n"},
};

TEST(PreprocessedAnalysis, HeadersReadWhereTheyAreIncluded)
{
    // `PART_MAX` is 3 in `owner.h`, so `Extra` (at least 2) exists. The scope carries through
    // nested includes: `more.h` is included by `part.h`, which stands inside `lib::detail`, so
    // `More` lands there too. `tail.h` is included after both namespaces are closed, so `Tail`
    // stays global. Line numbers are still those of the file that holds the text.
    checkTypes({
        {"in the includer's scope and with its macros", fragments, {},
         "Tail@1 lib::Base@2 lib::Handle@5 lib::detail::Extra@7 lib::detail::More@1 lib::detail::Piece@5"},
    });
    // `part.h` names `Handle`, which `owner.h` defines before it includes `part.h`, so this edge
    // runs against the direction of the include. `Base` is found from inside `lib::detail` by way
    // of the enclosing `lib`. In the second row the edge passes over `api.h`, which only names the
    // types again, and ends at `impl.h`.
    checkDependencies({
        {"seeing the includer's code before the include", fragments, {},
         "more.h>base.h: [\"lib::Base\"]; part.h>base.h: [\"lib::Base\"]; part.h>owner.h: [\"lib::Handle\"]"},
        {"a name that a using-declaration brings into a namespace",
         {{"impl.h", "namespace lib { namespace impl { template <class T> class Box {}; class Plain {}; } }\n"},
          {"api.h", "#include \"impl.h\"\nnamespace lib { inline namespace v1 { using impl::Box; using impl::Plain; } }\n"},
          {"user.h", "#include \"api.h\"\nlib::Box<int> b;\nlib::Plain p;\n"}},
         {},
         "user.h>impl.h: [\"lib::impl::Box\", \"lib::impl::Plain\"]"},
    });
}

} // namespace
