// The memo's bounds on what it records and checks, and the include targets
// that headers keep: none of them may change what a unit sees.
#include "Preprocessor/InMemoryIncludeResolver.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Preprocessor;

std::string definitionText(const UnitResult& r, const std::string& name)
{
    const MacroDefinition* d = r.macros.find(name);
    return d ? spellTokens(d->replacement) : "<undefined>";
}

// top.h includes mid.h, which includes leaf.h; each is guarded and defines
// one macro, and mid.h's depends on what leaf.h defined.
void addChain(InMemoryIncludeResolver& files)
{
    files.add("leaf.h", "#ifndef LEAF_H\n#define LEAF_H\n#define LEAF 1\n#endif\n");
    files.add("mid.h", "#ifndef MID_H\n#define MID_H\n#include \"leaf.h\"\n#ifdef LEAF\n#define MID 2\n#endif\n#endif\n");
    files.add("top.h", "#ifndef TOP_H\n#define TOP_H\n#include \"mid.h\"\n#define TOP MID\n#endif\n");
}

// A walk whose record passes maxRecordedNames keeps no effect, nor do the
// walks around it; smaller nested walks keep theirs; the second unit sees
// the same macros whatever was kept.
TEST(IncludeMemoBounds, AWalkThatRecordsTooMuchKeepsNoEffect)
{
    struct Row {
        std::size_t bound;
        std::vector<std::string> kept; // headers with an effect after the first unit
        std::size_t closed;                // headers whose own record was too large
        std::size_t walkedAgain, replayed; // in the second unit
    };
    const Row rows[] = {
        {4096, {"leaf.h", "mid.h", "top.h"}, 0, 0, 1},
        {8, {"leaf.h", "mid.h"}, 1, 1, 1}, // top.h's record: its guard, TOP, and mid.h's six names
        {3, {"leaf.h"}, 1, 2, 1},          // leaf.h: LEAF_H read and written, LEAF written
        {2, {}, 3, 3, 0},                  // each walk begins its own record when those around it stopped
        {0, {}, 3, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("bound " + std::to_string(row.bound));
        InMemoryIncludeResolver files;
        addChain(files);
        HeaderCache cache{files.reader()};
        IncludeMemo memo;
        UnitOptions options;
        options.maxRecordedNames = row.bound;
        UnitPreprocessor unit(files, cache, memo, options);
        const UnitResult first = unit.run("a.cpp", "#include \"top.h\"\n");
        std::vector<std::string> kept;
        for (const char* h : {"leaf.h", "mid.h", "top.h"})
            if (!memo.effects(h).empty())
                kept.push_back(h);
        EXPECT_EQ(kept, row.kept);
        // A header whose own record was too large is closed; the walks
        // around it are not.
        EXPECT_EQ(memo.closedHeaders(), row.closed);

        const UnitResult second = unit.run("b.cpp", "#include \"top.h\"\n");
        EXPECT_EQ(second.headersWalked, row.walkedAgain);
        EXPECT_EQ(second.headersFromMemo, row.replayed);
        for (const UnitResult* r : {&first, &second}) {
            EXPECT_EQ(definitionText(*r, "TOP"), "MID");
            EXPECT_EQ(definitionText(*r, "MID"), "2");
            EXPECT_EQ(definitionText(*r, "LEAF"), "1");
            EXPECT_EQ(definitionText(*r, "TOP_H"), "");
        }
        EXPECT_EQ(memo.effectCount(), row.kept.size()) << "the second unit keeps nothing new";
    }
}

// A walk that passes the bound is walked again from then on, unless it
// replaced many macro invocations per name it recorded: then the header's
// next walk records up to the larger bound and keeps an effect that the
// units after it replay. Every unit sees the same macros.
TEST(IncludeMemoBounds, AWalkCostlyInExpansionIsRecordedNextTime)
{
    // Both write twelve numbered names past a bound of 8; only costly.h's
    // condition expands them, 4,095 invocations in all.
    std::string costly = "#ifndef COSTLY_H\n#define COSTLY_H\n#define A0 1\n";
    std::string cheap = "#ifndef CHEAP_H\n#define CHEAP_H\n";
    for (int i = 1; i < 12; ++i)
        costly += "#define A" + std::to_string(i) + " (A" + std::to_string(i - 1) + " + A" + std::to_string(i - 1) + ")\n";
    for (int i = 0; i < 12; ++i)
        cheap += "#define C" + std::to_string(i) + " " + std::to_string(i) + "\n";
    costly += "#if A11 == 2048\n#define RESULT 1\n#endif\n#endif\n";
    cheap += "#endif\n";
    struct Row {
        const char* header;
        const char* macro;
        const char* value;
        bool closed;                          // after the first unit
        std::size_t walksAfterFirst, replays; // in the second and third units
    };
    const Row rows[] = {
        {"costly.h", "RESULT", "1", false, 1, 1},
        {"cheap.h", "C11", "11", true, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        InMemoryIncludeResolver files;
        files.add("costly.h", costly);
        files.add("cheap.h", cheap);
        HeaderCache cache{files.reader()};
        IncludeMemo memo;
        UnitOptions options;
        options.maxRecordedNames = 8;
        options.maxRecordedNamesOfCostlyWalks = 64;
        UnitPreprocessor unit(files, cache, memo, options);
        const std::string text = std::string("#include \"") + row.header + "\"\n";
        std::vector<UnitResult> results;
        results.push_back(unit.run("a.cpp", text));
        EXPECT_EQ(memo.closedHeaders(), row.closed ? 1u : 0u);
        EXPECT_EQ(memo.costly(row.header), !row.closed);
        results.push_back(unit.run("b.cpp", text));
        results.push_back(unit.run("c.cpp", text));
        EXPECT_EQ(results[1].headersWalked + results[2].headersWalked, row.walksAfterFirst);
        EXPECT_EQ(results[2].headersFromMemo, row.replays);
        for (const UnitResult& r : results)
            EXPECT_EQ(definitionText(r, row.macro), row.value);
    }
}

// After its first judgedLookups lookups a header whose effects held in
// fewer than one in minHitShare of them is closed: no effect of it is
// checked or kept any more.
TEST(IncludeMemoBounds, AHeaderWhoseEffectsSeldomHoldIsClosed)
{
    const std::uint32_t n = IncludeMemo::judgedLookups;
    struct Row {
        std::uint32_t holdEvery; // the effect holds at every holdEvery-th check (0: never)
        bool closed;
    };
    const Row rows[] = {{0, true}, {IncludeMemo::minHitShare * 2, true}, {IncludeMemo::minHitShare, false}, {1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE("holds every " + std::to_string(row.holdEvery));
        IncludeMemo memo;
        memo.store("h.h", std::make_shared<HeaderEffect>());
        std::uint32_t checks = 0;
        const auto holds = [&](const HeaderEffect&) {
            ++checks;
            return row.holdEvery != 0 && checks % row.holdEvery == 0;
        };
        bool keepsMore = false;
        for (std::uint32_t i = 0; i < n; ++i)
            memo.find("h.h", holds, &keepsMore);
        EXPECT_TRUE(keepsMore) << "open until judged";
        const std::uint32_t judgedChecks = checks;
        const auto found = memo.find("h.h", [](const HeaderEffect&) { return true; }, &keepsMore);
        EXPECT_EQ(found == nullptr, row.closed);
        EXPECT_EQ(keepsMore, !row.closed);
        EXPECT_EQ(memo.closedHeaders(), row.closed ? 1u : 0u);
        EXPECT_EQ(checks, judgedChecks); // the last check was the caller's own lambda
        memo.store("h.h", std::make_shared<HeaderEffect>());
        EXPECT_EQ(memo.effectCount(), row.closed ? 1u : 2u);
    }
}

TEST(IncludeMemoBounds, AClosedOrFullHeaderKeepsNoMore)
{
    IncludeMemo memo(std::size_t(1) << 20, 2);
    bool keepsMore = false;
    memo.find("a.h", [](const HeaderEffect&) { return false; }, &keepsMore);
    EXPECT_TRUE(keepsMore);
    memo.store("a.h", std::make_shared<HeaderEffect>());
    memo.store("a.h", std::make_shared<HeaderEffect>());
    memo.find("a.h", [](const HeaderEffect&) { return false; }, &keepsMore);
    EXPECT_FALSE(keepsMore) << "two effects per header";
    memo.close("b.h");
    EXPECT_EQ(memo.find("b.h", [](const HeaderEffect&) { return true; }, &keepsMore), nullptr);
    EXPECT_FALSE(keepsMore);
    memo.store("b.h", std::make_shared<HeaderEffect>());
    EXPECT_TRUE(memo.effects("b.h").empty());

    IncludeMemo tiny(100);
    tiny.find("c.h", [](const HeaderEffect&) { return false; }, &keepsMore);
    EXPECT_FALSE(keepsMore) << "no room for an effect";
}

// Resolves "dep.h" to a folder of its own; every other name to itself.
class FolderResolver : public IncludeResolver {
public:
    FolderResolver(InMemoryIncludeResolver& files, std::string folder) : files(files), folder(std::move(folder)) {}
    ResolvedInclude resolve(const std::string& includer, const std::string& name, bool angled) override
    {
        return files.resolve(includer, name == "dep.h" ? folder + "/dep.h" : name, angled);
    }

private:
    InMemoryIncludeResolver& files;
    std::string folder;
};

// A header's kept include targets are its resolver's answers: a unit with
// another resolver over the same cache asks its own, and a computed include
// is resolved each time from the macros of its unit.
TEST(IncludeTargets, KeptPerResolverAndOnlyForIncludesAsWritten)
{
    InMemoryIncludeResolver files;
    files.add("a/dep.h", "#define DEP 1\n");
    files.add("b/dep.h", "#define DEP 2\n");
    files.add("top.h", "#include \"dep.h\"\n#include NEXT\n");
    files.add("x.h", "#define NEXT_WAS 3\n");
    files.add("y.h", "#define NEXT_WAS 4\n");
    HeaderCache cache{files.reader()};
    FolderResolver a(files, "a"), b(files, "b");
    // No memo (so each unit walks top.h): what is reused is the targets.
    IncludeMemo memoA(0), memoB(0);
    UnitPreprocessor unitA(a, cache, memoA), unitB(b, cache, memoB);
    for (int round = 0; round < 2; ++round) {
        const UnitResult ax = unitA.run("m.cpp", "#define NEXT \"x.h\"\n#include \"top.h\"\n");
        const UnitResult by = unitB.run("m.cpp", "#define NEXT \"y.h\"\n#include \"top.h\"\n");
        const UnitResult ay = unitA.run("m.cpp", "#define NEXT \"y.h\"\n#include \"top.h\"\n");
        EXPECT_EQ(definitionText(ax, "DEP"), "1");
        EXPECT_EQ(definitionText(by, "DEP"), "2");
        EXPECT_EQ(definitionText(ay, "DEP"), "1");
        EXPECT_EQ(definitionText(ax, "NEXT_WAS"), "3");
        EXPECT_EQ(definitionText(by, "NEXT_WAS"), "4");
        EXPECT_EQ(definitionText(ay, "NEXT_WAS"), "4");
    }
}

// A unit that takes a kept target records the same inputs as the one that
// asked the resolver.
TEST(IncludeTargets, AKeptTargetGivesTheSameInputs)
{
    InMemoryIncludeResolver files;
    files.add("top.h", "#include \"leaf.h\"\n#include \"absent.h\"\n");
    files.add("leaf.h", "#define LEAF 1\n");
    HeaderCache cache{files.reader()};
    IncludeMemo memo(0);
    UnitOptions options;
    options.recordInputs = true;
    UnitPreprocessor unit(files, cache, memo, options);
    const UnitResult first = unit.run("m.cpp", "#include \"top.h\"\n");
    const UnitResult second = unit.run("m.cpp", "#include \"top.h\"\n");
    EXPECT_EQ(first.inputs.size(), 5u); // top.h, leaf.h and three lookups
    EXPECT_EQ(second.inputs, first.inputs);
    EXPECT_EQ(second.headersWalked, 2u);
}

} // namespace
