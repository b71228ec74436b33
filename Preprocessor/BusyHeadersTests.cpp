#include "Preprocessor/InMemoryIncludeResolver.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Preprocessor;

// Holds the first lookup of "gate.h" until open() is called, so that the
// unit that makes it stays inside its walk of the header that includes it.
struct GatedResolver : IncludeResolver {
    InMemoryIncludeResolver& files;
    std::promise<void> reached;
    std::promise<void> opened;
    std::shared_future<void> gate = opened.get_future().share();
    std::atomic<bool> held{false};

    explicit GatedResolver(InMemoryIncludeResolver& f) : files(f) {}
    ResolvedInclude resolve(const std::string& includer, const std::string& name, bool angled) override
    {
        if (name == "gate.h" && !held.exchange(true)) {
            reached.set_value();
            gate.wait();
        }
        return files.resolve(includer, name, angled);
    }
    void open() { opened.set_value(); }
};

struct SlowHeader : ::testing::Test {
    InMemoryIncludeResolver files;
    GatedResolver gated{files};
    HeaderCache cache{files.reader()};
    IncludeMemo memo;
    UnitPreprocessor unit{gated, cache, memo};
    std::thread first;
    UnitResult firstResult;

    void SetUp() override
    {
        files.add("gate.h", "#define GATE 1\n");
        files.add("slow.h", "#include \"gate.h\"\n#define SLOW GATE\n");
        // The first unit claims slow.h and stops inside its walk.
        first = std::thread([this] { firstResult = unit.run("a.cpp", "#include \"slow.h\"\n"); });
        gated.reached.get_future().wait();
    }
    void TearDown() override
    {
        if (first.joinable()) {
            gated.open();
            first.join();
        }
    }
    void finishFirst()
    {
        gated.open();
        first.join();
    }
};

TEST_F(SlowHeader, ADeferringUnitStepsAsideWhileAnotherWalksTheHeader)
{
    const BusyHeaders busy(BusyHeaders::Defer);
    try {
        unit.run("b.cpp", "#define OWN 1\n#include \"slow.h\"\n");
        FAIL() << "the unit walked a header another unit was walking";
    } catch (const HeaderBusy& e) {
        EXPECT_EQ(e.header, "slow.h");
    }
    finishFirst();
    EXPECT_EQ(firstResult.headersWalked, 2u);
    // Once the walk is over its effect is in the memo: no reason to defer.
    const UnitResult again = unit.run("b.cpp", "#define OWN 1\n#include \"slow.h\"\n");
    EXPECT_EQ(again.headersFromMemo, 1u);
    EXPECT_EQ(again.headersWalked, 0u);
    ASSERT_NE(again.macros.find("SLOW"), nullptr);
}

TEST_F(SlowHeader, WithoutAModeTheUnitWalksTheHeaderItself)
{
    const UnitResult second = unit.run("b.cpp", "#include \"slow.h\"\n");
    EXPECT_EQ(second.headersWalked, 2u);
    EXPECT_EQ(second.headersFromMemo, 0u);
    finishFirst();
}

TEST_F(SlowHeader, AWaitingUnitTakesTheEffectTheWalkLeaves)
{
    std::promise<UnitResult> waited;
    std::thread second([&] {
        const BusyHeaders busy(BusyHeaders::Wait);
        waited.set_value(unit.run("b.cpp", "#include \"slow.h\"\n"));
    });
    finishFirst();
    second.join();
    const UnitResult r = waited.get_future().get();
    EXPECT_EQ(r.headersWalked, 0u);
    EXPECT_EQ(r.headersFromMemo, 1u);
}

// A unit that stepped aside is called back when the walk ends, not
// before; where no walk is in progress, at once.
TEST_F(SlowHeader, AStepAsideIsCalledBackWhenTheWalkEnds)
{
    std::atomic<int> calls{0};
    unit.whenWalked("slow.h", [&] { ++calls; });
    EXPECT_EQ(calls.load(), 0) << "called while the walk goes on";
    unit.whenWalked("gate.h", [&] { calls += 10; });
    EXPECT_EQ(calls.load(), 10) << "no one walks gate.h: called at once";
    finishFirst();
    EXPECT_EQ(calls.load(), 11);
    // Its effect is there for the unit run again.
    const BusyHeaders busy(BusyHeaders::Defer);
    EXPECT_EQ(unit.run("b.cpp", "#include \"slow.h\"\n").headersFromMemo, 1u);
}

// A header the unit stepped aside for before is walked when busy again,
// whatever the mode: its walk left no effect that held for the unit.
TEST_F(SlowHeader, AHeaderSteppedAsideForBeforeIsWalked)
{
    const std::vector<std::string> before{"slow.h"};
    const BusyHeaders busy(BusyHeaders::Defer, &before);
    const UnitResult r = unit.run("b.cpp", "#include \"slow.h\"\n");
    EXPECT_EQ(r.headersWalked, 2u);
    ASSERT_NE(r.macros.find("SLOW"), nullptr);
    finishFirst();
}

// A unit inside a walk it claimed never waits nor defers: two units that
// each hold a header the other reaches would wait for each other.
TEST_F(SlowHeader, AUnitHoldingAClaimWalksWhatIsBusy)
{
    files.add("outer.h", "#include \"slow.h\"\n#define OUTER SLOW\n");
    const BusyHeaders busy(BusyHeaders::Defer);
    const UnitResult r = unit.run("b.cpp", "#include \"outer.h\"\n");
    EXPECT_EQ(r.headersWalked, 3u);
    ASSERT_NE(r.macros.find("OUTER"), nullptr);
    finishFirst();
}

} // namespace
