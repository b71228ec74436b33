/*
 * Applies the same random writes to a table that reads through pushed layers and to one that gets
 * those layers as single writes, and compares their answers at intervals. Both tables share one
 * base and receive the same definition objects, since the comparison goes down to the address of a
 * definition. A small fixed case then pins down which of two layers and the writes around them
 * wins, and a last test covers a set of hashed names while it grows.
 */
#include "Preprocessor/IncludeMemo.h"
#include "Preprocessor/MacroLayer.h"
#include "Preprocessor/MacroTable.h"
#include "Preprocessor/NameSet.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace {

using namespace Preprocessor;

// A table that looks through layers must answer as one that had every
// layer's names written into it, in the same order as the other writes.
class LayeredAgainstFlat {
public:
    explicit LayeredAgainstFlat(unsigned seed) : random(seed)
    {
        // The base holds N0 to N5 while writes pick from N0 to N39, so they meet names found in
        // the base as well as names new to both tables.
        auto base = std::make_shared<MacroTable>();
        for (int i = 0; i < 6; ++i)
            base->define(definition(i, "base"));
        layered = MacroTable::over(base);
        flat = MacroTable::over(base);
        // Neither name is in the base, so both start as Unknown with no alternatives. A first
        // defineUnder() on N7 therefore leaves one alternative, where on N9 it leaves two:
        // undefined, then the definition.
        const auto outside = [](std::string_view name) { return name == "N7" || name == "N8"; };
        layered.setOutsidePolicy(outside);
        flat.setOutsidePolicy(outside);
    }

    // One random write, the same on both tables.
    void step()
    {
        const int name = pick(kNames);
        // Two of the seven values define and two (5 and 6) push a layer, which gives about 43
        // pushes in 150 steps, well past the 16 layers a table keeps.
        switch (pick(7)) {
        case 0: case 1: {
            auto d = definition(name, std::to_string(pick(3)));
            layered.define(d);
            flat.define(d);
            break;
        }
        case 2:
            layered.undefine(nameOf(name));
            flat.undefine(nameOf(name));
            break;
        case 3: {
            auto d = definition(name, "under");
            const std::string condition = "COND" + std::to_string(pick(2));
            layered.defineUnder(d, condition);
            flat.defineUnder(d, condition);
            break;
        }
        case 4:
            layered.undefineUnder(nameOf(name), "X");
            flat.undefineUnder(nameOf(name), "X");
            break;
        default: pushLayer(); break;
        }
    }

    void expectSame(const std::string& context) const
    {
        SCOPED_TRACE(context);
        EXPECT_LE(layered.layerCount(), MacroTable::kMaxLayers);
        for (int i = 0; i <= kNames; ++i) { // N<kNames> is never written
            const std::string name = nameOf(i);
            SCOPED_TRACE(name);
            EXPECT_EQ(layered.state(name), flat.state(name));
            // Compares addresses, not contents: both tables must resolve the name to the same
            // definition object.
            EXPECT_EQ(layered.find(name), flat.find(name));
            EXPECT_EQ(stateFingerprint(layered.lookup(name)), stateFingerprint(flat.lookup(name)));
            // entry() leaves the policy out, so N7 before its first write is empty here although
            // state() says Unknown.
            EXPECT_EQ(bool(layered.entry(name)), bool(flat.entry(name)));
        }
        EXPECT_EQ(contents(layered), contents(flat));
    }

    MacroTable layered;
    MacroTable flat;

private:
    static constexpr int kNames = 40;

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    static std::string nameOf(int i) { return "N" + std::to_string(i); }

    std::shared_ptr<const MacroDefinition> definition(int name, const std::string& value)
    {
        // The number of definitions made so far ends the text, so no two have the same
        // replacement: the fourth one reads "N3 base3".
        auto d = parseDefine(lexTokens(nameOf(name) + " " + value + std::to_string(kept.size())));
        auto held = std::make_shared<MacroDefinition>(*d);
        held->cached = true; // as a header cache's: the layers keep it by plain pointer
        kept.push_back(held);
        return held;
    }

    void pushLayer()
    {
        std::vector<const MacroDefinition*> defines;
        std::vector<std::pair<std::string, MacroEntry>> writes;
        std::map<int, bool> used;
        const int count = 1 + pick(12);
        for (int k = 0; k < count; ++k) {
            const int name = pick(kNames);
            // A name occurs once per layer. The flat table gets the plain definitions before the
            // other entries, so a repeated name would make the outcome depend on that order. The
            // first pick is never a repeat, so the layer is not empty.
            if (used[name])
                continue;
            used[name] = true;
            MacroEntry e;
            switch (pick(4)) {
            // The continue belongs to the for loop: this name enters the layer as a bare
            // definition and must not become a write as well.
            case 0: defines.push_back(definition(name, "layer").get()); continue;
            case 1: e.state = MacroState::Undefined; break;
            case 2:
                e.state = MacroState::Unknown;
                e.alternatives = {{definition(name, "alt"), "A"}, {nullptr, "!A"}};
                break;
            default:
                e.state = MacroState::Defined;
                e.definition = definition(name, "whole");
                break;
            }
            writes.emplace_back(nameOf(name), e);
        }
        // The flat table is written first because both vectors are moved into the layer below. The
        // pointer made here has no owner but still compares equal to the layer's.
        for (const MacroDefinition* d : defines)
            flat.define(std::shared_ptr<const MacroDefinition>(std::shared_ptr<const MacroDefinition>(), d));
        for (const auto& w : writes)
            flat.set(w.first, w.second);
        layered.pushLayer(std::make_shared<const MacroLayer>(std::move(defines), std::move(writes)));
    }

    static std::map<std::string, std::uint64_t> contents(const MacroTable& table)
    {
        std::map<std::string, std::uint64_t> out;
        table.forEach([&](std::string_view name, const MacroEntry& e) {
            EXPECT_TRUE(out.emplace(std::string(name), stateFingerprint(e)).second) << "twice: " << name;
        });
        EXPECT_EQ(out.size(), table.size());
        return out;
    }

    std::mt19937 random;
    // Owns the definitions that the layers know by plain address, so none may be dropped while the
    // tables are in use.
    std::vector<std::shared_ptr<const MacroDefinition>> kept;
};

TEST(MacroLayers, ALayeredTableAnswersAsAFlatOneOnTheSameWrites)
{
    for (unsigned seed = 1; seed <= 24; ++seed) {
        LayeredAgainstFlat tables(seed);
        bool flattened = false;
        for (int i = 0; i < 150; ++i) {
            const std::size_t before = tables.layered.layerCount();
            tables.step();
            // A step adds at most one layer, so a falling count means the layers were copied into
            // the table's own names: the 17th push takes the count from 16 to 0.
            flattened = flattened || tables.layered.layerCount() < before;
            if (i % 10 == 9)
                tables.expectSame("seed " + std::to_string(seed) + ", step " + std::to_string(i));
        }
        EXPECT_TRUE(flattened) << "seed " << seed << " never passed the layer bound";
        // A copy looks through the same layers, and moves keep them.
        MacroTable copy = tables.layered;
        // The swap moves the copy into the harness, so the check below runs on a table that was
        // copied and then moved.
        std::swap(copy, tables.layered);
        tables.expectSame("copy, seed " + std::to_string(seed));
        ASSERT_FALSE(HasFailure()) << "seed " << seed;
    }
}

TEST(MacroLayers, AWriteShadowsOlderLayersAndIsShadowedByNewerOnes)
{
    auto definitionOf = [](const std::string& text) {
        auto d = std::make_shared<MacroDefinition>(*parseDefine(lexTokens(text)));
        d->cached = true;
        return std::shared_ptr<const MacroDefinition>(d);
    };
    const auto older = definitionOf("M older");
    const auto newer = definitionOf("M newer");
    MacroTable table;
    table.pushLayer(std::make_shared<const MacroLayer>(std::vector<const MacroDefinition*>{older.get()},
                                                       std::vector<std::pair<std::string, MacroEntry>>{}));
    EXPECT_EQ(table.find("M"), older.get());
    // This write is made above one layer, so it hides layer 0 but not the layer pushed next.
    table.undefine("M");
    EXPECT_EQ(table.state("M"), MacroState::Undefined);
    table.pushLayer(std::make_shared<const MacroLayer>(std::vector<const MacroDefinition*>{newer.get()},
                                                       std::vector<std::pair<std::string, MacroEntry>>{}));
    EXPECT_EQ(table.find("M"), newer.get());
    // A conditional write starts from what the newest layer left.
    table.undefineUnder("M", "C");
    // The first alternative is what the newest layer left, under an empty condition; the second is
    // the undefine under C.
    const MacroEntry e = table.lookup("M");
    ASSERT_EQ(e.alternatives.size(), 2u);
    EXPECT_EQ(e.alternatives[0].definition.get(), newer.get());
    EXPECT_EQ(e.alternatives[1].definition, nullptr);
    // M is in two layers and in the table's own names, yet it counts once.
    EXPECT_EQ(table.size(), 1u);
}

TEST(NameSet, InsertsEachNameOnceAcrossGrowthAndReserve)
{
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i)
        names.push_back("NAME_" + std::to_string(i));
    NameSet set;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == 100)
            set.reserve(2000); // rehashes what it holds
        EXPECT_TRUE(set.insert(names[i], macroNameHash(names[i])));
    }
    for (const std::string& n : names) {
        EXPECT_TRUE(set.contains(n, macroNameHash(n)));
        EXPECT_FALSE(set.insert(n, macroNameHash(n)));
    }
    // Each name was offered twice, so a count of 500 shows that the refused inserts added nothing.
    EXPECT_EQ(set.size(), names.size());
    EXPECT_FALSE(set.contains("NAME_500", macroNameHash("NAME_500")));
    // Two names under one hash are told apart by their spelling.
    EXPECT_TRUE(set.insert("OTHER", macroNameHash("NAME_1")));
    EXPECT_TRUE(set.contains("NAME_1", macroNameHash("NAME_1")));
}

} // namespace
