#include "Preprocessor/InMemoryIncludeResolver.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace Preprocessor;

// A resolver, cache and memo shared by the units of one test.
struct Project {
    // The order of these members matters: the cache is built from the reader of `files`, and the
    // memo, declared last, is destroyed first, as its effects refer to definitions in the cache.
    InMemoryIncludeResolver files;
    HeaderCache cache{files.reader()};
    IncludeMemo memo;

    UnitResult run(const std::string& text, UnitOptions options = {})
    {
        // A new preprocessor for each run: what one run passes on to the next goes through the
        // shared members alone.
        UnitPreprocessor unit(files, cache, memo, std::move(options));
        return unit.run("main.cpp", text);
    }
};

// The marker for a missing definition cannot be confused with a macro that is defined with nothing
// after its name.
std::string definitionText(const UnitResult& r, const std::string& name)
{
    const MacroDefinition* d = r.macros.find(name);
    return d ? spellTokens(d->replacement) : "<undefined>";
}

TEST(Includes, GuardsAndPragmaOnceEnterAHeaderOnce)
{
    Project p;
    p.files.add("guarded.h", "// comment\n#ifndef GUARDED_H\n#define GUARDED_H\n#define FROM_GUARDED 1\n#endif\n");
    p.files.add("once.h", "#pragma once\n#define FROM_ONCE 2\n");
    const UnitResult r = p.run("#include \"guarded.h\"\n#include \"once.h\"\n#include <guarded.h>\n#include \"once.h\"\n");
    EXPECT_EQ(r.headersWalked, 2u);
    EXPECT_EQ(r.headersFromMemo, 0u);
    EXPECT_EQ(definitionText(r, "FROM_GUARDED"), "1");
    EXPECT_EQ(definitionText(r, "FROM_ONCE"), "2");
    ASSERT_EQ(r.includes.size(), 4u);
    EXPECT_EQ(r.includes[2].name, "guarded.h");
    EXPECT_TRUE(r.includes[2].angled);
    EXPECT_EQ(r.includes[2].path, "guarded.h");
    EXPECT_EQ(p.cache.filesLexed(), 2u);
}

// A header read where its includer's unit first enters it (here through
// mid.h, before the includer's own #include of it) has the macros defined
// up to there, also when the memo holds an effect that steps over it.
TEST(Includes, AHeaderReadWhereItsIncluderFirstEntersIt)
{
    Project p;
    const std::string part = "#ifndef PART_H\n#define PART_H\nMAKE(A)\nint b = BETWEEN;\n#endif\n";
    // The macros are placed so that the result shows where part.h was entered: MAKE is known
    // before mid.h, AFTER_PART comes after the #include inside mid.h, and BETWEEN comes after
    // mid.h as a whole.
    p.files.add("macros.h", "#define MAKE(n) struct n {};\n");
    p.files.add("part.h", part);
    p.files.add("mid.h", "#include \"part.h\"\n#define AFTER_PART 1\n");
    const std::string umbrella =
        "#include \"macros.h\"\n#include \"mid.h\"\n#define BETWEEN 2\n#include \"part.h\"\nint u;\n";
    p.files.add("umbrella.h", umbrella);
    p.run(umbrella); // the memo now holds mid.h's effect
    UnitPreprocessor unit(p.files, p.cache, p.memo);

    const std::optional<UnitResult> r = unit.runIncluded("umbrella.h", umbrella, "part.h", part);
    ASSERT_TRUE(r.has_value());
    // MAKE(A) is expanded but BETWEEN is not, which places the entry inside mid.h. An entry at the
    // umbrella's own #include would have given 2, if the guard had let anything through.
    EXPECT_EQ(r->liveText, "\n#define PART_H\nstruct A {};\nint b = BETWEEN;\n\n");
    EXPECT_EQ(r->macros.state("AFTER_PART"), MacroState::Undefined);
    EXPECT_EQ(r->macros.state("PART_H"), MacroState::Defined);

    // Its own unit knows no MAKE.
    EXPECT_NE(unit.run("part.h", part).liveText.find("MAKE(A)"), std::string::npos);
    EXPECT_TRUE(r->definedInDeadBranches.empty());

    // An includer whose unit never enters it gives nothing.
    EXPECT_FALSE(unit.runIncluded("other.h", "#include \"macros.h\"\n#if 0\n#include \"part.h\"\n#endif\n",
                                  "part.h", part)
                     .has_value());
}

TEST(Includes, NamesDefinedOnlyInDeadBranchesOfTheMainFile)
{
    Project p;
    p.files.add("h.h", "#ifdef NEVER\n#define IN_HEADER 1\n#endif\n");
    // MAP and SET are not defined, so both of their branches are dead.
    const UnitResult r = p.run("#include \"h.h\"\n#ifdef MAP\n#define NAME map\n#define F(x) x\n#else\n"
                               "#define LIVE 1\n#endif\n"
                               "#ifdef SET\n#define NAME set\n#endif\n");
    // NAME appears in two dead branches but is listed once, at its first place. LIVE is in the
    // branch taken, and IN_HEADER is dead in a header, not in the main file.
    EXPECT_EQ(r.definedInDeadBranches, (std::vector<std::string>{"NAME", "F"}));
}

// Only the main file's own #if and #elif before its first #include count,
// only when decided false, and only on a macro read for its value that is
// neither tested with "defined" nor reserved.
TEST(Includes, AnIfDecidedFalseOnAMacroNothingDefined)
{
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"#if LIB_VERSION >= 2\n#endif\n", true},
        {"#if 0\n#elif LIB_VERSION\n#endif\n", true},
        {"#include \"v.h\"\n#if LIB_VERSION >= 2\n#endif\n", false},    // defined
        {"#include \"h.h\"\n#if LIB_VERSION >= 2\n#endif\n", false},    // after an include
        {"#if LIB_CONFIG(x)\n#endif\n", false},                          // not a value
        {"#if !LIB_VERSION\n#endif\n", false},                            // decided true
        {"#if defined(LIB_OPTION) && LIB_OPTION\n#endif\n", false},       // optional by intent
        {"#if _MSC_VER >= 1900 || __clang_major__ > 9\n#endif\n", false}, // the implementation's
        {"#ifdef LIB_OPTION\n#endif\n", false},
        {"#include \"h.h\"\n", false}, // a header's own #if
        {"#if 1\n#elif LIB_VERSION\n#endif\n", false}, // never evaluated
    };
    Project p;
    p.files.add("v.h", "#define LIB_VERSION 3\n");
    p.files.add("h.h", "#if OTHER_VERSION\n#endif\n");
    for (const Case& c : cases)
        EXPECT_EQ(p.run(c.text).testsUndefinedMacro, c.expected) << c.text;
}

TEST(Includes, TheMainFileIncludedBackBeforeItsGuardIsReadOnce)
{
    Project p;
    const std::string main = "#include \"first.h\"\n#ifndef MAIN\n#define MAIN\nint kept;\n#endif\n";
    p.files.add("main.cpp", main);
    p.files.add("first.h", "#ifndef FIRST\n#define FIRST\n#include \"main.cpp\"\n#endif\n");
    // first.h includes main.cpp before MAIN is defined. Were that inner copy followed, it would
    // define MAIN, and the main file's own #ifndef would then blank `int kept;`.
    const UnitResult r = p.run(main);
    EXPECT_NE(r.liveText.find("int kept;"), std::string::npos) << r.liveText;
    EXPECT_EQ(r.macros.state("MAIN"), MacroState::Defined);

    // The same after another unit walked first.h, and main.cpp within it:
    // that effect is not replayed where main.cpp is the unit's own file.
    Project q;
    q.files.add("main.cpp", main);
    q.files.add("first.h", "#ifndef FIRST\n#define FIRST\n#include \"main.cpp\"\n#endif\n");
    UnitPreprocessor other(q.files, q.cache, q.memo);
    // Here main.cpp is an ordinary header, so walking first.h also defines MAIN. Applied to a unit
    // whose main file is main.cpp, that effect would make its #ifndef false.
    other.run("other.cpp", "#include \"first.h\"\n");
    const UnitResult after = q.run(main);
    EXPECT_NE(after.liveText.find("int kept;"), std::string::npos) << after.liveText;
}

TEST(Includes, GuardDetection)
{
    struct Row {
        const char* text;
        const char* guard;
    };
    // The first three rows are accepted forms: #ifndef, and #if !defined with or without
    // parentheses, with comments allowed around them. The others each break one condition: code
    // before or after the block, an #else, a #define of another name, or a second conditional
    // after the first.
    const Row rows[] = {
        {"#ifndef G\n#define G\nint x;\n#endif\n", "G"},
        {"/* c */\n#if !defined(G)\n#define G\n#endif // G\n", "G"},
        {"#if !defined G\n#define G\n#endif\n", "G"},
        {"int before;\n#ifndef G\n#define G\n#endif\n", ""},
        {"#ifndef G\n#define G\n#endif\nint after;\n", ""},
        {"#ifndef G\n#define G\n#else\n#endif\n", ""},
        {"#ifndef G\n#define OTHER\n#endif\n", ""},
        {"#ifndef G\n#define G\n#endif\n#ifndef H\n#endif\n", ""},
    };
    for (const Row& row : rows) {
        // Names the failing text in the report, as the rows share one assertion.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(readHeaderDirectives(row.text).guard, row.guard);
    }
}

TEST(Includes, TheMemoAppliesAnEffectWhenTheMacrosItReadAreTheSame)
{
    Project p;
    p.files.add("config.h", "#ifdef FAST\n#define MODE 1\n#else\n#define MODE 2\n#endif\n#include \"inner.h\"\n");
    p.files.add("inner.h", "#define INNER MODE\n");
    const UnitResult first = p.run("#include \"config.h\"\n");
    // config.h and the inner.h it includes.
    EXPECT_EQ(first.headersWalked, 2u);
    EXPECT_EQ(definitionText(first, "MODE"), "2");

    const UnitResult second = p.run("#include \"config.h\"\n");
    EXPECT_EQ(second.headersWalked, 0u);
    EXPECT_EQ(second.headersFromMemo, 1u); // nested includes folded into the outer effect
    EXPECT_EQ(definitionText(second, "MODE"), "2");
    // A replacement is kept as written and expanded at its use. That is why inner.h does not
    // depend on the value of MODE, and why its effect can serve under a different one.
    EXPECT_EQ(definitionText(second, "INNER"), "MODE");

    // Defining FAST changes a state that config.h read, so its effect no longer applies. inner.h
    // read nothing that changed and is replayed within the new walk.
    UnitOptions fast;
    fast.commandLine = {{true, "FAST"}};
    const UnitResult third = p.run("#include \"config.h\"\n", fast);
    EXPECT_EQ(third.headersWalked, 1u); // FAST reads differently; inner.h is the same
    EXPECT_EQ(third.headersFromMemo, 1u);
    EXPECT_EQ(definitionText(third, "MODE"), "1");

    const UnitResult changed = p.run("#define FAST 0\n#include \"config.h\"\n");
    // #ifdef asks whether FAST is defined, not what it is, so a value of 0 still takes the first
    // branch.
    EXPECT_EQ(definitionText(changed, "MODE"), "1");
    // Four units have run, yet each of the two headers was lexed once: a walk that the memo cannot
    // spare still reuses the cached header.
    EXPECT_EQ(p.cache.filesLexed(), 2u);
}

TEST(Includes, TheMemoRespectsGuardsAndOnceFilesOfTheUnit)
{
    Project p;
    p.files.add("g.h", "#ifndef G_H\n#define G_H\n#define FROM_G 1\n#endif\n");
    p.files.add("once.h", "#pragma once\n#define FROM_ONCE 1\n");
    p.files.add("outer.h", "#include \"g.h\"\n#include \"once.h\"\n#define FROM_OUTER 1\n");
    // The #undef lines make a second entry visible: if outer.h entered g.h or once.h again, FROM_G
    // or FROM_ONCE would come back.
    const UnitResult first = p.run("#include \"g.h\"\n#include \"once.h\"\n#undef FROM_G\n#undef FROM_ONCE\n"
                                   "#include \"outer.h\"\n");
    EXPECT_EQ(definitionText(first, "FROM_G"), "<undefined>");
    EXPECT_EQ(definitionText(first, "FROM_ONCE"), "<undefined>");
    EXPECT_EQ(definitionText(first, "FROM_OUTER"), "1");
    // outer.h was walked with g.h and once.h already in: its effect must
    // not be reused where they are not.
    const UnitResult second = p.run("#include \"outer.h\"\n");
    // In this unit G_H is undefined and once.h has not been entered, both unlike the state
    // recorded for outer.h, so the header is walked and brings in both files.
    EXPECT_EQ(definitionText(second, "FROM_G"), "1");
    EXPECT_EQ(definitionText(second, "FROM_ONCE"), "1");
}

TEST(Includes, ComputedUnknownAndAbsentIncludes)
{
    Project p;
    p.files.add("a.h", "#define FROM_A 1\n");
    p.files.addUnknown("system.h");
    // HEADER expands to a quoted name and ANGLED to an angled one, so both forms of computed
    // include are covered. The last line is an #include with no name at all.
    const UnitResult r = p.run("#define HEADER \"a.h\"\n#define ANGLED <system.h>\n#include HEADER\n"
                               "#include ANGLED\n#include \"missing.h\"\n#include\n");
    // The bare #include leaves no record. The assertion comes before the indexing below, which
    // needs three entries.
    ASSERT_EQ(r.includes.size(), 3u);
    EXPECT_EQ(r.includes[0].name, "a.h");
    EXPECT_EQ(r.includes[0].status, IncludeStatus::Found);
    EXPECT_EQ(r.includes[0].line, 3u);
    EXPECT_EQ(r.includes[1].name, "system.h");
    EXPECT_TRUE(r.includes[1].angled);
    // An Unknown include keeps its name and is not walked, which is also why one header is counted
    // at the end.
    EXPECT_EQ(r.includes[1].status, IncludeStatus::Unknown);
    EXPECT_EQ(r.includes[2].status, IncludeStatus::Absent);
    EXPECT_EQ(definitionText(r, "FROM_A"), "1");
    EXPECT_EQ(r.headersWalked, 1u);
}

TEST(Includes, BoundsOnDepthAndOnTheNumberOfIncludedFiles)
{
    Project p;
    p.files.add("loop.h", "#include \"loop.h\"\n");
    UnitOptions options;
    options.maxIncludeDepth = 10;
    const UnitResult r = p.run("#include \"loop.h\"\n", options);
    // The ten nested entries are allowed, and the eleventh is refused with one warning. That
    // warning carries the file containing the refused directive, here loop.h itself.
    EXPECT_EQ(r.headersWalked, 10u);
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].subject, "loop.h");
    EXPECT_EQ(r.warnings[0].file, "loop.h");

    std::string main;
    for (int i = 0; i < 10; ++i) {
        p.files.add("h" + std::to_string(i) + ".h", "#define H" + std::to_string(i) + "\n");
        main += "#include \"h" + std::to_string(i) + ".h\"\n";
    }
    UnitOptions few;
    // Ten headers are asked for and four allowed, so h0.h to h3.h are applied and h4.h is the
    // first refused.
    few.maxIncludedFiles = 4;
    const UnitResult limited = p.run(main, few);
    // The sum is compared because the bound concerns the headers applied, whether walked or
    // replayed.
    EXPECT_EQ(limited.headersWalked + limited.headersFromMemo, 4u);
    // One warning covers all six refused headers.
    EXPECT_EQ(limited.warnings.size(), 1u);
    EXPECT_EQ(limited.macros.state("H3"), MacroState::Defined);
    EXPECT_EQ(limited.macros.state("H4"), MacroState::Undefined);

    // Files that include each other without guards: past the depth nothing
    // more of the unit is followed, so the walk is one chain, not a tree.
    Project mutual;
    std::string includesAll;
    for (int i = 0; i < 30; ++i)
        includesAll += "#include \"m" + std::to_string(i) + ".h\"\n";
    // Thirty files with thirty includes each: a full walk to depth 10 would enter in the order of
    // 30 to the power of 10 headers.
    for (int i = 0; i < 30; ++i)
        mutual.files.add("m" + std::to_string(i) + ".h", includesAll);
    mutual.files.add("h0.h", "#define H0\n");
    const UnitResult chain = mutual.run(includesAll + "#include \"h0.h\"\n", options);
    // The walk goes down through m0.h ten times and then stops following includes. h0.h is
    // therefore not entered either, although it stands at the top level of the main file.
    EXPECT_EQ(chain.headersWalked, 10u);
    EXPECT_EQ(chain.warnings.size(), 1u);
    EXPECT_EQ(chain.macros.state("H0"), MacroState::Undefined);

    // A walk cut short by one unit's bound is not replayed in another.
    Project q;
    q.files.add("deep.h", "#include \"deeper.h\"\n#define FROM_DEEP 1\n");
    q.files.add("deeper.h", "#define FROM_DEEPER 1\n");
    UnitOptions shallow;
    // Leaves room for deep.h alone, so the inner deeper.h is refused and the walk of deep.h ends
    // incomplete.
    shallow.maxIncludeDepth = 1;
    EXPECT_EQ(q.run("#include \"deep.h\"\n", shallow).macros.state("FROM_DEEPER"), MacroState::Undefined);
    const UnitResult full = q.run("#include \"deep.h\"\n");
    // The default options leave room for deeper.h. A replay of the cut walk would have left
    // FROM_DEEPER undefined.
    EXPECT_EQ(full.macros.state("FROM_DEEPER"), MacroState::Defined);
    EXPECT_EQ(full.macros.state("FROM_DEEP"), MacroState::Defined);
}

TEST(Includes, AWalkCutByTheDepthIsReplayedOnlyWhereTheSameCutHappens)
{
    // A header that includes itself outside its guard (as a C library's
    // limits.h does with #include_next) recurses to the depth bound.
    Project p;
    p.files.add("limits.h", "#ifndef LIMITS_H\n#define LIMITS_H\n#define MAX 1\n#endif\n"
                            "#include \"limits.h\"\n#define AFTER_CUT 2\n");
    p.files.add("top.h", "#include \"limits.h\"\n");
    p.files.add("later.h", "#define LATER 3\n");
    UnitOptions options;
    options.maxIncludeDepth = 12;
    const std::string main = "#include \"top.h\"\n#include \"later.h\"\n";
    const UnitResult walked = p.run(main, options);
    // top.h is at depth 1 and limits.h at depths 2 to 12, which makes 1 + 11 = 12 walks before the
    // cut.
    EXPECT_EQ(walked.headersWalked, 12u);
    const UnitResult replayed = p.run(main, options);
    EXPECT_EQ(replayed.headersWalked, 0u);
    // One replay of top.h stands for the whole chain, and the loop below expects it to bring the
    // warning and the stop on later includes with it.
    EXPECT_EQ(replayed.headersFromMemo, 1u);
    for (const UnitResult* r : {&walked, &replayed}) {
        ASSERT_EQ(r->warnings.size(), 1u);
        EXPECT_EQ(r->warnings[0].file, "limits.h");
        EXPECT_EQ(definitionText(*r, "MAX"), "1");
        // A cut stops the following of includes, not the reading of files already entered:
        // AFTER_CUT comes after the refused #include and is still defined.
        EXPECT_EQ(definitionText(*r, "AFTER_CUT"), "2");
        EXPECT_EQ(r->macros.state("LATER"), MacroState::Undefined); // nothing followed after the cut
    }

    // Entered one level deeper, top.h is cut one level earlier: walked, not
    // replayed, down to the first limits.h whose state and depth the first
    // unit's walk had at the same level.
    p.files.add("outer.h", "#include \"top.h\"\n");
    const UnitResult deeper = p.run("#include \"outer.h\"\n#include \"later.h\"\n", options);
    // outer.h, top.h and limits.h occupy depths 1 to 3. At depth 3 LIMITS_H is still undefined
    // here, while the first unit had it defined by then. From depth 4 on the two agree, with three
    // entries made before it in both, so that limits.h is replayed.
    EXPECT_EQ(deeper.headersWalked, 3u);
    EXPECT_EQ(deeper.headersFromMemo, 1u);
    EXPECT_EQ(deeper.warnings.size(), 1u);
    EXPECT_EQ(definitionText(deeper, "AFTER_CUT"), "2");
    UnitOptions roomy;
    roomy.maxIncludeDepth = 20;
    const UnitResult uncut = p.run(main, roomy);
    // With another maxIncludeDepth none of the cut effects applies, so the chain is walked anew:
    // top.h once and limits.h 19 times.
    EXPECT_EQ(uncut.headersWalked, 20u);
    EXPECT_EQ(uncut.headersFromMemo, 0u);

    // A header replayed near the bound whose walk went deeper than the room
    // left there is walked again, and cut.
    Project q;
    q.files.add("a.h", "#include \"b.h\"\n#define A 1\n");
    q.files.add("b.h", "#include \"c.h\"\n");
    q.files.add("c.h", "#define C 1\n");
    q.files.add("d1.h", "#include \"a.h\"\n");
    q.files.add("d2.h", "#include \"d1.h\"\n");
    UnitOptions three;
    three.maxIncludeDepth = 3;
    // a.h, b.h and c.h fill the depths 1 to 3 exactly, so this effect of a.h is complete. Its
    // nested walks went two levels deeper than a.h itself.
    EXPECT_TRUE(q.run("#include \"a.h\"\n", three).warnings.empty());
    // Now d2.h and d1.h take depths 1 and 2, and a.h enters at 3. Its recorded walk would need
    // depth 3 + 2 = 5, so a.h is walked again and its include of b.h is refused.
    const UnitResult cut = q.run("#include \"d2.h\"\n", three);
    EXPECT_EQ(cut.warnings.size(), 1u);
    EXPECT_EQ(cut.macros.state("C"), MacroState::Undefined);
    // a.h itself was still within the bound, so its own definition is made after the refused
    // include.
    EXPECT_EQ(definitionText(cut, "A"), "1");
}

TEST(Includes, DefinitionsUnderUndecidedConditionsBecomeUnknown)
{
    Project p;
    p.files.add("cfg.h", "#ifdef PLATFORM_X\n#define WIDTH 32\n#else\n#define WIDTH 64\n#endif\n#define FIXED 1\n");
    UnitOptions options;
    // No text here defines PLATFORM_X, but the callback says that something outside might. The
    // #ifdef can then not be decided, and both branches are taken into account.
    options.mayBeDefinedOutside = [](std::string_view name) { return name == "PLATFORM_X"; };
    const UnitResult r = p.run("#include \"cfg.h\"\n", options);
    const MacroEntry width = r.macros.lookup("WIDTH");
    EXPECT_EQ(width.state, MacroState::Unknown);
    // The count is asserted first, since the lines below index into the list.
    ASSERT_EQ(width.alternatives.size(), 3u); // undefined before, then each branch's definition
    EXPECT_EQ(width.alternatives[1].condition, "(defined(PLATFORM_X))");
    EXPECT_EQ(spellTokens(width.alternatives[2].definition->replacement), "64");
    EXPECT_EQ(width.alternatives[2].condition, "!(defined(PLATFORM_X))");
    // FIXED stands after the #endif, so the undecided condition does not touch it.
    EXPECT_EQ(r.macros.state("FIXED"), MacroState::Defined);
    EXPECT_EQ(r.macros.state("PLATFORM_X"), MacroState::Unknown);

    // What the name was before is one of its alternatives: an effect recorded
    // with WIDTH undefined must not serve where it was defined.
    const UnitResult defined = p.run("#define WIDTH 16\n#include \"cfg.h\"\n", options);
    const MacroEntry after = defined.macros.lookup("WIDTH");
    // Still three, but the first alternative is now the earlier definition and no longer
    // "undefined".
    ASSERT_EQ(after.alternatives.size(), 3u);
    // Stops the test before a null definition would be dereferenced in the next check.
    ASSERT_TRUE(after.alternatives[0].definition);
    EXPECT_EQ(spellTokens(after.alternatives[0].definition->replacement), "16");
}

TEST(Includes, WorkersShareTheCacheAndTheMemo)
{
    Project p;
    p.files.add("base.h", "#ifndef BASE_H\n#define BASE_H\n#define BASE 10\n#endif\n");
    p.files.add("mid.h", "#include \"base.h\"\n#if BASE > 5\n#define MID (BASE + 1)\n#endif\n");
    p.files.add("top.h", "#pragma once\n#include \"mid.h\"\n#include \"base.h\"\n");
    constexpr int kWorkers = 8;
    constexpr int kUnits = 25;
    // Sized in advance so that the workers write without a lock: every unit has its own slot, w *
    // kUnits + u. Worker 2 in its unit 3 writes slot 53.
    std::vector<std::string> results(kWorkers * kUnits);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int u = 0; u < kUnits; ++u) {
                // Each unit gets its own preprocessor; what the threads share is the resolver, the
                // cache and the memo.
                UnitPreprocessor unit(p.files, p.cache, p.memo);
                const UnitResult r = unit.run("u.cpp", "#include \"top.h\"\n#include \"mid.h\"\nint v = MID;\n");
                results[std::size_t(w * kUnits + u)] = r.liveText;
            }
        });
    }
    // The results are read after all the threads have ended, so the checks need no synchronisation
    // of their own.
    for (std::thread& t : workers)
        t.join();
    for (const std::string& text : results)
        EXPECT_EQ(text, "#include \"top.h\"\n#include \"mid.h\"\nint v = (10 + 1);\n");
    // 200 units need the same three headers, and workers may ask for one at the same moment. Even
    // then it is read and lexed once.
    EXPECT_EQ(p.cache.filesLexed(), 3u);
    EXPECT_EQ(p.files.readCount(), 3u);
    // A lower bound is all that is sure: how many effects get stored depends on how the threads
    // interleave, and store() does not look for duplicates.
    EXPECT_GE(p.memo.effectCount(), 1u);
}

} // namespace
