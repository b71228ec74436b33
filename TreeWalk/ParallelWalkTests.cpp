// The parallel walk against the finder it stands in for, on small trees that
// hold what goes wrong in walks: names several patterns match, links to
// folders (a loop among them), a missing root, and a listener that fails.
#include "TreeWalk/WalkTestRuns.h"

#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace WalkTestRuns;

namespace {

struct TreeCase {
    const char* name;
    std::function<void(const TestFolder&)> make;
    std::vector<std::string> patterns;
};

void wideAndDeep(const TestFolder& tree)
{
    for (int d = 0; d < 12; ++d)
        for (int f = 0; f < 5; ++f)
            tree.write("d" + std::to_string(d) + "/sub/x" + std::to_string(f) + (f % 2 ? ".h" : ".cpp"));
    std::string deep = "deep";
    for (int level = 0; level < 40; ++level) {
        deep += "/l" + std::to_string(level);
        tree.write(deep + "/a.h");
    }
    tree.write("top.h");
    tree.write("README");
    tree.makeDirectory("empty/also-empty");
    tree.makeDirectory("folder.h"); // a folder that the patterns match is no file
}

} // namespace

TEST(ParallelWalk, FindsWhatTheFinderFindsOnceEach)
{
    const TreeCase cases[] = {
        {"one pattern", wideAndDeep, {"*.h"}},
        {"overlapping patterns", wideAndDeep, {"*.h", "*.*", "x*", "*.h"}},
        {"no pattern: the finder's default", wideAndDeep, {}},
        {"links to folders, one of them to an ancestor",
         [](const TestFolder& tree) {
             tree.write("real/inner/in.h");
             tree.write("other/o.h");
             if (!makeDirectoryLink("../..", tree / "real/inner/loop") ||
                 !makeDirectoryLink("other", tree / "to-other.h"))
                 ADD_FAILURE() << "cannot make a link to a folder";
         },
         {"*.h", "*"}},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder tree;
        c.make(tree);
        expectSameAsFinder(tree.path(), c.patterns);
        EXPECT_FALSE(byFinder(tree.path(), c.patterns).files.empty());
    }
}

TEST(ParallelWalk, AMissingRootIsUnlistedAsTheFinderSaysIt)
{
    TestFolder tree;
    const std::string missing = tree / "gone";
    expectSameAsFinder(missing, {"*.h"});
    EXPECT_EQ(byWalk(missing, {"*.h"}, 4, 2).unlisted.size(), 1u);
}

// A listener that fails (memory that runs out) ends the walk: done() comes
// once, with the failure, and no directory is listed after it.
TEST(ParallelWalk, AFailingListenerEndsTheWalkWithItsFailure)
{
    TestFolder tree;
    wideAndDeep(tree);
    struct Failing : Gatherer {
        void file(std::string path) override
        {
            // Counted and kept under one lock: two walkers' third and fourth
            // files must not both see four.
            std::lock_guard<std::mutex> lock(mutex);
            found.files.push_back(std::move(path));
            if (found.files.size() == 3)
                throw std::runtime_error("no room");
        }
    };
    for (std::size_t walkers : {1, 8}) {
        SCOPED_TRACE(walkers);
        Failing failing;
        const Findings walk = byWalk(tree.path(), {"*.h"}, walkers, 4, failing);
        ASSERT_TRUE(walk.failure);
        EXPECT_THROW(std::rethrow_exception(walk.failure), std::runtime_error);
        EXPECT_LT(walk.files.size(), byFinder(tree.path(), {"*.h"}).files.size());
    }
}
