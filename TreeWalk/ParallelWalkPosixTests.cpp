// The parallel walk against the finder on POSIX trees: a folder that cannot
// be read, and paths longer than PATH_MAX that only descriptor-relative
// calls reach.
#include "TreeWalk/WalkTestRuns.h"

#include "TestSupport/TestFolder.h"
#include "TestSupport/TestLongPaths.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>

using namespace WalkTestRuns;

TEST(ParallelWalkPosix, AnUnreadableFolderIsUnlistedWithTheFindersReason)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root reads every folder";
    TestFolder tree;
    tree.write("open/a.h");
    tree.write("closed/hidden.h");
    tree.write("closed/deeper/hidden.h");
    tree.write("listable-only/b.h");
    // The modes change only after the files are written, since nothing can be created below a
    // closed folder. Mode 0 forbids listing and entering; S_IXUSR alone lets the owner enter but
    // not list, so b.h stays unseen.
    ASSERT_EQ(chmod((tree / "closed").c_str(), 0), 0);
    ASSERT_EQ(chmod((tree / "listable-only").c_str(), S_IXUSR), 0);
    expectSameAsFinder(tree.path(), {"*.h"});
    const Findings walk = byWalk(tree.path(), {"*.h"}, 8, 4);
    // closed and listable-only; closed/deeper is not counted, because its name is never learned.
    EXPECT_EQ(walk.unlisted.size(), 2u);
    EXPECT_EQ(walk.files, std::vector<std::string>{tree / "open/a.h"});
    chmod((tree / "closed").c_str(), 0755);
    chmod((tree / "listable-only").c_str(), 0755);
}

class LongPathWalk : public ::testing::Test {
protected:
    // Runs while tree still exists, so the long chains are gone before its destructor.
    void TearDown() override { LongPaths::removeContents(tree.path()); }
    TestFolder tree;
};

TEST_F(LongPathWalk, PathsBeyondPathMaxAndThousandsOfLevels)
{
    // 20 levels of 255 characters and a separator make 5120, above Linux's PATH_MAX of 4096; 3000
    // levels of /d make 6000. One file per level gives the 3020 expected below.
    ASSERT_TRUE(LongPaths::makeChain(tree.path(), 20, std::string(255, 'n'), std::string(253, 'f') + ".h"));
    ASSERT_TRUE(LongPaths::makeChain(tree.path(), 3000, "d", "f.h"));
    expectSameAsFinder(tree.path(), {"*.h"});
    const Findings walk = byWalk(tree.path(), {"*.h"}, 8, 4);
    EXPECT_EQ(walk.files.size(), 3020u);
    std::size_t longest = 0;
    for (const std::string& f : walk.files)
        longest = std::max(longest, f.size());
    EXPECT_GT(longest, std::size_t{PATH_MAX});
}
