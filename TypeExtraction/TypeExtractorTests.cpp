/*
 * Runs extractTypes on short C++ texts and compares what it returns with hand-written
 * expectations. Most checks are tables of source and expected result, and the helpers render and
 * referred flatten a text's definitions into one string, so a single comparison covers their
 * number, order, qualified names and either their kinds and lines or the names they refer to.
 * Facts that are not definitions, such as includes, macros and flags, are read from the result's
 * own fields. Every test builds its input itself and shares no state with the others, so they can
 * run in any order.
 */
#include "TypeExtraction/TypeExtractor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TypeExtraction;

// "struct ns::A@1, typedef B@2": kind, qualified name and line of each
// definition (or, with `declarations`, of each type only declared), in text order.
std::string render(std::string_view source, bool declarations = false)
{
    std::string out;
    // The loop binds to a data member of the temporary result, which keeps the whole result alive
    // until the loop ends. Going through a function that returns a reference to the list would not
    // extend its life this way before C++23.
    for (const TypeDefinition& d : extractTypes(source).definitions) {
        // Using-declarations carry the declaration flag too, so the default rendering leaves them
        // out. That is why "using std::string;" adds nothing to the expected text in the alias
        // rows.
        if (d.declaration != declarations)
            continue;
        if (!out.empty())
            out += ", ";
        out += kindName(d.kind);
        out += ' ';
        out += d.qualified;
        out += '@';
        out += std::to_string(d.line);
        // Checks that the qualified name ends with the plain name. For "a::S" and "S" it compares
        // from index 4 - 1 = 3. The size test must come first, since a shorter qualified name
        // would make the unsigned subtraction wrap and compare would throw. A mismatch adds text
        // that no row expects, so the row fails.
        if (d.qualified.size() < d.name.size() || d.qualified.compare(d.qualified.size() - d.name.size(), d.name.size(), d.name) != 0)
            out += " (name " + d.name + ")";
    }
    return out;
}

// An empty definitions string means that the source must yield no definition at all, not that the
// row is unchecked.
struct Row {
    const char* source;
    const char* definitions;
};

// Takes a pointer pair so that tables of different lengths share one loop. EXPECT_EQ lets the
// remaining rows run after a failure.
void check(const Row* begin, const Row* end)
{
    for (const Row* row = begin; row != end; ++row) {
        // The comparison below sits on the same line for every table, so this trace is what tells
        // which source failed.
        SCOPED_TRACE(row->source);
        EXPECT_EQ(render(row->source), row->definitions);
    }
}

TEST(ExtractTypes, ClassesStructsUnionsAndEnums)
{
    // Lines are those of the name, so "class\nA" gives 2. Several rows make "<" and ">" ambiguous:
    // in "N = (3 > 2)" the parentheses keep ">" from closing the list, and in "w <
    // static_cast<size_t>(8)" the first "<" is a comparison. Types without a name, friends, types
    // only declared and explicit instantiations must add nothing.
    const Row rows[] = {
        {"class A {};", "class A@1"},
        {"struct A;\nstruct B {};", "struct B@2"},
        {"union U { int a; float b; };", "union U@1"},
        {"enum E { a, b };\nenum class F : int { x };\nenum struct G { y };", "enum E@1, enum F@2, enum G@3"},
        {"enum class E : int;\nenum F : unsigned;", ""},
        // A word followed by '(' in a head is a macro only when no reading
        // without one exists: "struct S f(int) {" is a function.
        {"class Name export_as(x) : Base {};\nclass DECL(x) {};", "class Name@1"},
        {"struct S f(int) { struct L {}; return {}; }\nstruct S (*g)(int);\nstruct After {};", "struct After@3"},
        {"struct S s;\nstruct S* f();\nstruct S f(int);", ""},
        {"class\nA\n{\n};", "class A@2"},
        {"template <typename T, int N = (3 > 2)> class V {};", "class V@1"},
        {"template <class U, size_t w, bool = w < static_cast<size_t>(8)> struct Shift {};", "struct Shift@1"},
        {"template <class T> struct Impl <\n T, enable_if_t < !is_same<T, int>::value >> : B {};", "struct Impl@1"},
        {"template <class T> struct H;\ntemplate <> struct H<int> {};\ntemplate <class T> struct H<T*> : H<int> {};",
         "struct H@2, struct H@3"},
        {"template <class R, class... A> class F<R(A...)> final : public B {};", "class F@1"},
        {"class X final : public Y<Z<W>> {};", "class X@1"},
        {"class X : public A, private virtual B<(1 > 2)> {};", "class X@1"},
        {"class API_EXPORT Widget {};\nstruct __declspec(dllexport) D {};\nstruct __attribute__((packed)) P {};",
         "class Widget@1, struct D@2, struct P@3"},
        {"struct [[nodiscard]] alignas(16) R {};\nclass DECL(x) M {};\nclass decl(x) N {};",
         "struct R@1, class M@2, class N@3"},
        {"struct { int x; } anonymous;\nunion { int a; };", ""},
        {"struct Outer { struct Inner { enum E { a }; }; class Later; };\nclass Outer::Later {};",
         "struct Outer@1, struct Outer::Inner@1, enum Outer::Inner::E@1, class Outer::Later@2"},
        {"struct A { friend class B; friend struct C; };", "struct A@1"},
        {"static struct S { int x; } s, *ps;", "struct S@1"},
        {"struct S { int x; } f() { struct L {}; return {}; }", "struct S@1"},
        {"template class std::vector<int>;\nextern template struct X<int>;", ""},
    };
    check(std::begin(rows), std::end(rows));
}

TEST(ExtractTypes, DeclarationsWithoutBodiesAreKeptApart)
{
    // Besides plain forward declarations, an elaborated type in a typedef counts: "typedef struct
    // D D;" declares D. A friend, "struct S s;", "struct T* f();", a declared specialisation, an
    // enum without a body and a declaration inside a function are expected in neither rendering. A
    // typedef with a body defines its tag, so the last D is absent here.
    const Row rows[] = {
        {"struct A;\nclass B;\nunion U;\nnamespace n { template <class T> struct X; }", "struct A@1, class B@2, union U@3, struct n::X@4"},
        {"struct C { struct Inner; friend class F; };\nstruct S s;\nstruct T* f();\ntypedef struct D D;", "struct C::Inner@1, struct D@4"},
        {"template <> struct H<int>;\nenum class E : int;\nvoid g() { struct L; }", ""},
        // A typedef of an elaborated type declares its tag.
        {"typedef struct _tag tag;\ntypedef struct _tag* tagPtr;\ntypedef struct D {} D;", "struct _tag@1"},
    };
    // Written out instead of calling check(), which renders definitions only.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(render(row.source, true), row.definitions);
    }
}

TEST(ExtractTypes, TypedefsAndAliases)
{
    // Each declarator of a typedef is an entry of its own with the line of its own name, so "U,
    // *PU, A[4]" gives three. In "typedef struct S S;" the tag is entered as a declaration and
    // filtered out by render, which leaves only the typedef. In the last row the
    // using-declarations stand in a class, where no entry is made for them.
    const Row rows[] = {
        {"typedef int I;", "typedef I@1"},
        {"typedef unsigned long long U, *PU, A[4];", "typedef U@1, typedef PU@1, typedef A@1"},
        {"typedef struct { int x; } A, *PA;", "typedef A@1, typedef PA@1"},
        {"typedef struct tag { int x; } T;", "struct tag@1, typedef T@1"},
        {"typedef struct S S;\ntypedef struct s s_t;\ntypedef struct rsa_st RSA, *PRSA;",
         "typedef S@1, typedef s_t@2, typedef RSA@3, typedef PRSA@3"},
        {"typedef enum { a, b } E;", "typedef E@1"},
        {"typedef void (*F)(int);\ntypedef int (__stdcall *G)(char*, int);", "typedef F@1, typedef G@2"},
        {"typedef void H(int x);\ntypedef int (*(*FP)(int))[3];", "typedef H@1, typedef FP@2"},
        {"typedef enum status (reader)(int);\ntypedef struct id (get_id)(void);", "typedef reader@1, typedef get_id@2"},
        {"typedef void (CDECL *W)(void* c, const char* m, ...) ATTR_FORMAT(2, 3), (*X)(int);",
         "typedef W@1, typedef X@1"},
        {"typedef std::map<int, std::vector<int>> M;\ntypedef typename T::template R<U>::type type;",
         "typedef M@1, typedef type@2"},
        {"typedef int C::*PM;\ntypedef decltype(nullptr) nullptr_t;", "typedef PM@1, typedef nullptr_t@2"},
        {"typedef int __attribute__((mode(DI))) int64;", "typedef int64@1"},
        // "using A B = C;" is a declaration only when B is a macro.
        {"using A _DEPRECATED = int;\nusing B _SUGGEST(\"C\") = C;\nusing D lib_deprecated = int;",
         "alias A@1, alias B@2, alias D@3"},
        {"using A = int;\ntemplate <class T> using V = std::vector<T>;", "alias A@1, alias V@2"},
        {"using std::string;\nusing namespace std;\nusing B [[deprecated]] = int;", "alias B@3"},
        {"struct D : B { using B::B; using typename B::type; using T = int; };", "struct D@1, alias D::T@1"},
    };
    check(std::begin(rows), std::end(rows));
}

TEST(ExtractTypes, Scopes)
{
    // Unnamed and inline namespaces and extern "C" blocks open scopes but leave no part in the
    // qualified name, so an enum in "a { inline namespace v2" is a::E. Types in function and
    // lambda bodies are not reported. The After rows, and members that follow a body, show that
    // the scope was closed again: a miscounted brace would hide or misqualify them.
    const Row rows[] = {
        {"namespace a { namespace b { struct S {}; } struct T {}; }", "struct a::b::S@1, struct a::T@1"},
        {"namespace a::b { class C {}; }", "class a::b::C@1"},
        {"namespace { struct Hidden {}; }\ninline namespace v1 { struct Vis {}; }", "struct Hidden@1, struct Vis@2"},
        {"namespace a { inline namespace v2 { enum E {}; } }", "enum a::E@1"},
        {"extern \"C\" { typedef int cint; }\nextern \"C++\" { namespace n { struct N {}; } }",
         "typedef cint@1, struct n::N@2"},
        {"namespace std _GLIBCXX_VISIBILITY(default) { struct V {}; }", "struct std::V@1"},
        {"void f() { struct Local {}; typedef int L; }\nstruct After {};", "struct After@2"},
        {"int x = [] { struct InLambda {}; return 1; }();\nstruct After {};", "struct After@2"},
        {"struct A { void f() { struct L {}; } int g() const; struct B {}; };", "struct A@1, struct A::B@1"},
        {"namespace a = b::c;\nstruct After {};", "struct After@2"},
        {"class C { public: struct P {}; private: typedef int I; };", "class C@1, struct C::P@1, typedef C::I@1"},
        {"X::X() : a(1), b{2} {}\nstruct After {};", "struct After@2"},
        // A body after a compound operator is code, not an initializer of the declaration.
        {"class A { friend bool operator!=(const A&, const A&) { return false; }\nenum class Outcome { y }; };",
         "class A@1, enum A::Outcome@2"},
        {"struct B { B& operator+=(int) { return *this; } struct In {}; };", "struct B@1, struct B::In@1"},
        {"DOC_ONLY(namespace std {, OTHER)\nstruct After {};", "struct After@2"},
    };
    check(std::begin(rows), std::end(rows));
}

TEST(ExtractTypes, Preprocessor)
{
    const Row rows[] = {
        {"#if 0\nstruct Hidden {};\n#endif\nstruct Shown {};", "struct Shown@4"},
        {"#if 0\nstruct A {};\n#else\nstruct B {};\n#endif", "struct B@4"},
        {"#ifdef X\nstruct A {};\n#else\nstruct B {};\n#endif", "struct A@2, struct B@4"},
        {"#ifdef X\nnamespace a {\n#else\nnamespace b {\n#endif\nstruct S {};\n}\nstruct T {};",
         "struct a::S@6, struct T@8"},
        {"namespace n {\n#ifdef X\nvoid f() { if (a) {\n#else\nvoid f() {\n#endif\n#ifdef X\n}\n#endif\n}\n"
         "struct S {};\n}",
         "struct n::S@11"},
        {"#ifdef PARSED_BY_DOXYGEN\nclass P : public D<T>\n#else\nclass P : public B<T>\n#endif\n{};\n"
         "#ifndef PARSED_BY_DOXYGEN\nstruct Q : B\n#else\nstruct Q : D\n#endif\n{};",
         "class P@4, struct Q@8"},
        {"#if 1\nstruct A {};\n#elif X\nstruct B {};\n#else\nstruct C {};\n#endif", "struct A@2"},
        {"#if A\nnamespace a {\n#elif 0\nnamespace z {\n#endif\nstruct S {};", "struct a::S@6"},
        {"struct S\n#ifdef X\n: Base\n#endif\n{ int x; };", "struct S@1"},
        {"#define BEGIN {\nstruct S { int a; };", "struct S@2"},
        {"PRAGMA(\"x\")\nstruct After {};\nDECLARE(y) typedef int T;\nlib_declare(z) struct U {};",
         "struct After@2, typedef T@3, struct U@4"},
        {"#define X \\\n struct NotReal {};\nstruct Real {};", "struct Real@3"},
        {"struct Sp\\\nlit {};", "struct Split@1"},
        {"#ifdef __cplusplus\nextern \"C\" {\n#endif\ntypedef int T;\n#ifdef __cplusplus\n}\n#endif\nstruct U {};",
         "typedef T@4, struct U@8"},
    };
    check(std::begin(rows), std::end(rows));
}

TEST(ExtractTypes, BadInput)
{
    // Surplus closing braces leave the walk at global scope, and a type whose body never closes is
    // still reported. An unterminated string ends with its line, so the "}" on the next line
    // closes A and B is found outside it. A template head without its ">" loses the definition
    // instead of guessing one.
    const Row rows[] = {
        {"", ""},
        {"}}} struct A {};", "struct A@1"},
        {"namespace a { struct A {};", "struct a::A@1"},
        {"struct A { /* never closed", "struct A@1"},
        {"struct A { const char* s = \"never closed\n}; struct B {};", "struct A@1, struct B@2"},
        {"template <class T struct X {};", ""},
        {"typedef", ""},
        {"class", ""},
        {"struct A : {", "struct A@1"},
    };
    check(std::begin(rows), std::end(rows));
}

TEST(ExtractTypes, IncludesAndMacros)
{
    // VALUE opens no namespace, and F takes the namespace's name from its parameter, so neither is
    // expected among the namespace macros.
    const FileTypes types = extractTypes("#include <vector>\n#include \"a/b.h\"\n#define NS_BEGIN namespace lib { inline namespace v9 {\n"
                                         "#define NS_END }}\n#define VALUE 3\n#define F(x) namespace x {\n");
    // ASSERT, because indexing past the end of a shorter vector would be undefined. Here and
    // below, sizes are asserted before elements are read.
    ASSERT_EQ(types.includes.size(), 2u);
    EXPECT_EQ(types.includes[0].name, "vector");
    EXPECT_TRUE(types.includes[0].angled);
    EXPECT_EQ(types.includes[1].name, "a/b.h");
    EXPECT_FALSE(types.includes[1].angled);
    ASSERT_EQ(types.macros.size(), 2u);
    EXPECT_EQ(types.macros[0].name, "NS_BEGIN");
    ASSERT_EQ(types.macros[0].steps.size(), 2u);
    EXPECT_EQ(types.macros[0].steps[0].name, "lib");
    EXPECT_EQ(types.macros[0].steps[1].scope, ScopeKind::InlineNamespace);
    EXPECT_EQ(types.macros[1].name, "NS_END");
    // One step for each closing brace of "}}", matching the two namespaces that NS_BEGIN opens.
    EXPECT_EQ(types.macros[1].steps.size(), 2u);
}

// A declaration that starts "WORD(" at namespace or class level is a call
// of a macro the unit left unexpanded, unless WORD names the class (a
// constructor); calls in code, or after other words, are no such thing.
TEST(ExtractTypes, CallsOfUndefinedMacrosAtDeclarationLevel)
{
    // The extractor looks at three tokens: a word that starts a declaration, "(", and the one
    // after it. "T (*callback)(int)" fails on the third, because "*" or "&" there means a
    // declarator. A colon starts a declaration only after an access specifier, so "public:
    // API_CALL(M)" counts but the initializers in "D(int x) : B(x)" don't. Constructors are
    // matched by the last part of the innermost class's name: outer::M matches M, while A inside B
    // doesn't.
    const struct {
        const char* source;
        bool calls;
    } rows[] = {
        {"namespace n { MAKE_TYPES(int, i) }\n", true},
        {"MAKE_TYPES(int, i)\nstruct A {};\n", true},
        {"class M { PUBLIC_INTERFACE(M) int x; };\n", true},
        {"class M { M(int); ~M(); };\n", false},
        {"struct outer::M { M(int); };\n", false},
        {"struct A { struct B { A(int); }; };\n", true}, // no constructor of B
        {"void f() { g(1); }\nint v = h(2);\n", false},
        {"int f(int);\nstatic int g(int);\n", false},
        {"typedef int T;\nusing U = V<W(X)>;\n", false},
        {"class M { public: API_CALL(M) };\n", true},
        {"struct S { static void run(int); T size() const; };\n", false},
        {"struct D : B { D(int x) : B(x), n(x) {} int n; };\n", false},
        {"struct S { T (*callback)(int); T (&ref)[2]; };\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(extractTypes(row.source).callsUndefinedMacro, row.calls);
    }
}

TEST(ExtractTypes, NamesThatMacrosWrite)
{
    // Parameters, "#" and "##" operands and __VA_ARGS__ write no name of their own, which leaves
    // only ns::T from F. In G the space before "(" makes the macro object-like, so x is an
    // ordinary word of its body. In M the objects, members and declared variables are dropped and
    // T is listed once, though written three times. "Outer::template Inner" loses its "template".
    const struct {
        const char* define;
        const char* words; // "" when the macro is not kept
        bool functionLike;
    } rows[] = {
        {"#define A ns::T + ::G Outer::template Inner\n", "ns::T ::G Outer::Inner", false},
        {"#define F(a, ...) a::x a b##c #d e##f ns::T __VA_ARGS__\n", "ns::T", true},
        {"#define G (x) + T\n", "x T", false},
        {"#define M o.m p->q ~D T v; T* w = 0; T\n", "T", false},
        {"#define N 0x10 + sizeof(int)\n", "", false},
        {"#define P(x) x\n", "", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.define);
        const FileTypes types = extractTypes(row.define);
        // With no other macro in the text that writes a name, finish() returns early and the
        // silent one is dropped. There is then no element to look at, so the row ends here.
        if (*row.words == '\0') {
            EXPECT_TRUE(types.defines.empty());
            continue;
        }
        ASSERT_EQ(types.defines.size(), 1u);
        EXPECT_EQ(types.defines[0].words, row.words);
        EXPECT_EQ(types.defines[0].functionLike, row.functionLike);
    }

    // One that writes nothing is kept as the alternative of one that writes.
    const FileTypes alternatives = extractTypes("#define Q 1\n#if A\n#define S(x) static_assert(x)\n#else\n"
                                                "#define S(x) ns::Check<x>\n#endif\n");
    // Q writes no name and shares its own with no macro that does, so it is dropped and two
    // entries remain. Silent macros are appended after the whole text is read, so the
    // static_assert variant of S comes second although it stands first in the source.
    ASSERT_EQ(alternatives.defines.size(), 2u);
    EXPECT_EQ(alternatives.defines[0].words, "ns::Check");
    EXPECT_EQ(alternatives.defines[1].name, "S");
    EXPECT_EQ(alternatives.defines[1].words, "");
}

TEST(ExtractTypes, SpecialisationsAreMarked)
{
    // Only arguments on the type's own name mark it: H<int> and H<T*> do, but the primary
    // template's parameter list and the arguments in F's base B<int> do not. A typedef is never
    // marked.
    const FileTypes types = extractTypes("template <class T> struct H {};\ntemplate <> struct H<int> {};\n"
                                         "template <class T> struct H<T*> : B<T> {};\nclass F final : B<int> {};\n"
                                         "typedef struct S {} S2;\n");
    std::string marks;
    for (const TypeDefinition& d : types.definitions)
        marks += d.name + (d.specialisation ? "<> " : " ");
    // The trailing blank belongs to the expected text, since each name is followed by one.
    EXPECT_EQ(marks, "H H<> H<> F S S2 ");
}

TEST(ExtractTypes, LargeAndBinaryInputs)
{
    std::string big;
    // Reopens the same namespace 20000 times, so scopes that were not closed would pile up.
    for (int i = 0; i < 20000; ++i)
        big += "namespace n { struct S" + std::to_string(i) + " { int x; }; }\n";
    EXPECT_EQ(extractTypes(big).definitions.size(), 20000u);

    // 100 MB of code in one function body, then one more definition.
    std::string hundred = "int f() {\n";
    const std::string statement = "a = b + 1; // c\n";
    // The statement is 16 bytes long, so this gives 104857600 / 16 = 6553600 lines.
    const std::size_t count = (100u << 20) / statement.size();
    // Reserving once avoids copying the string again and again as it grows. The 64 extra bytes
    // cover the opening and closing text, which take 28.
    hundred.reserve(count * statement.size() + 64);
    for (std::size_t i = 0; i < count; ++i)
        hundred += statement;
    hundred += "}\nstruct After {};";
    const FileTypes hundredTypes = extractTypes(hundred);
    ASSERT_EQ(hundredTypes.definitions.size(), 1u);
    EXPECT_EQ(hundredTypes.definitions[0].line, count + 3);

    // A single identifier of 10 MiB on one line; the definition after it must still be found.
    const std::string longLine(10u << 20, 'x');
    EXPECT_TRUE(extractTypes(longLine + " struct A {};").definitions.size() == 1);

    std::string binary;
    // The factor is odd, so each run of 256 steps yields every byte value once, including zero,
    // quotes and newlines. The input is the same on each run, and the largest product, about 519
    // million, fits an int.
    for (int i = 0; i < 1 << 16; ++i)
        binary += char((i * 7919) & 0xff);
    const FileTypes types = extractTypes(binary);
    // No particular result is expected from such input, only a plausible one. A name on line L
    // needs L - 1 newlines and at least one byte of its own, so 65536 bytes can't reach a higher
    // line.
    for (const TypeDefinition& d : types.definitions)
        EXPECT_LE(d.line, 1u << 16);
}

} // namespace

namespace {

// "name: target target" of each definition that refers to other names.
std::string referred(std::string_view source)
{
    std::string out;
    for (const TypeExtraction::TypeDefinition& d : TypeExtraction::extractTypes(source).definitions) {
        // Types only declared are not filtered out as in render, but their list is cleared when
        // they are recorded, so they drop out here. A name missing from a row's expected text
        // therefore means an empty list.
        if (d.refersTo.empty())
            continue;
        out += out.empty() ? "" : ", ";
        out += d.qualified + ":";
        for (const std::string& name : d.refersTo)
            out += " " + name;
    }
    return out;
}

TEST(ExtractTypes, WhatTypedefsAliasesAndClassHeadsReferTo)
{
    // A target or base with template arguments is left out, so L, M and both lock typedefs give
    // nothing, and D keeps B and E but not ns::C. The "const" and leading "::" before a::B are
    // dropped. A constructor's ":" starts no base list, and a nested class has its own bases, as
    // H::J shows.
    const struct {
        const char* source;
        const char* referred;
    } rows[] = {
        {"namespace detail { typedef posix_lock lock_type; }", "detail::lock_type: posix_lock"},
        {"using L = ns::impl<T>;\nusing M = typename ns::impl<T>::type;\ntypedef const ::a::B C;",
         "C: a::B"},
        {"typedef detail::lock<int> lock_type;\ntypedef detail::lock<int>::guard G;", ""},
        {"typedef struct S T;\ntypedef unsigned long size;\ntypedef struct { int x; } P;", "T: S"},
        {"struct D final : public B, private virtual ns::C<int, (1 > 0)>, E {};", "D: B E"},
        {"template <class T> struct F : T::base {};\nstruct G {};\nclass H : I { struct J : K {}; };",
         "F: T::base, H: I, H::J: K"},
        {"struct L : M<int>::type, N {};\nstruct O : P, Q<int> {};", "L: N, O: P"},
        {"struct X { X() : y(1) {} int y; };\nusing Fn = void (*)(int);", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(referred(row.source), row.referred);
    }
}

// What a file tells about where it is meant to be read: an #error its own
// unit reaches (its live text keeps only undecided conditionals), and the
// using-declarations that name something at namespace scope.
TEST(ExtractTypes, ErrorsTheUnitReaches)
{
    // The #error counts only while no undecided #if is open. An #else leaves that count at 1 and
    // only #endif lowers it, so the fourth row stays false as well. An enclosing namespace makes
    // no difference.
    const struct {
        const char* source;
        bool reaches;
    } rows[] = {
        {"#error read me through the owner\nstruct A {};\n", true},
        {"namespace n {\n#error inside a namespace\n}\n", true},
        {"#if UNDECIDED\n#error maybe\n#endif\n", false},
        {"#if UNDECIDED\n#else\n#error maybe not\n#endif\n", false},
        {"#warning only a warning\n#pragma message(\"x\")\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        EXPECT_EQ(extractTypes(row.source).reachesError, row.reaches);
    }
}

TEST(ExtractTypes, UsingDeclarationsAtNamespaceScope)
{
    // The entry is qualified by the scope it is written in, while the target stays as written,
    // leading "::" included. The reading goes on through words and "::" up to ";". "namespace",
    // "=" or a comma ends it with no entry, so "using impl::A, impl::B;" yields neither name, and
    // "Plain" has no "::" to qualify it.
    const struct {
        const char* source;
        const char* declared; // "qualified=target" of each using-declaration
    } rows[] = {
        {"namespace lib { using impl::Box; }", "lib::Box=impl::Box"},
        {"using ::std::size_t;\nnamespace a { namespace b { using c::d::T; } }", "size_t=::std::size_t, a::b::T=c::d::T"},
        {"using namespace impl;\nusing Alias = impl::Box;\nusing Plain;", ""},
        {"struct Derived : Base { using Base::Base; using Base::value_type; };", ""},
        {"void f() { using impl::Box; }", ""},
        {"namespace lib { using impl::A, impl::B; }", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.source);
        std::string out;
        for (const TypeDefinition& d : extractTypes(row.source).definitions) {
            if (!d.usingDeclaration)
                continue;
            EXPECT_TRUE(d.declaration); // a target of uses, never reported
            // Must stop the test on a mismatch, because front() on an empty vector is undefined.
            ASSERT_EQ(d.refersTo.size(), 1u);
            out += (out.empty() ? "" : ", ") + d.qualified + "=" + d.refersTo.front();
        }
        EXPECT_EQ(out, row.declared);
    }
}

} // namespace
