/*
 * Takes a snapshot of an older commit in a real repository and checks its content, its path
 * mapping and its removal, and that the work tree stays as it was. The repository gets two commits
 * and then an uncommitted change, so that the three states of src/a.h can be told apart.
 */
#include "Rules/GitSnapshot.h"

#include "Rules/TestGitRepository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(GitSnapshot, HoldsTheTreeOfTheRevisionAndGoesAwayWithItsFolder)
{
    if (!gitAvailable())
        GTEST_SKIP() << "git is not on PATH";
    TestFolder work, temporary;
    TestGitRepository repository(work);
    work.write("src/a.h", "first\n");
    work.write("notes/keep.txt", "kept\n");
    repository.commit("first");
    work.write("src/a.h", "second\n");
    work.write("src/new.h", "new\n");
    repository.commit("second");
    work.write("src/a.h", "uncommitted\n");
    // Taken with the uncommitted change in place, so the comparison at the end would notice a
    // change to the index or the work tree.
    const std::string statusBefore = repository.git({"status", "--porcelain"});

    std::string folder, why;
    {
        const std::optional<Rules::GitSnapshot> snapshot =
            Rules::GitSnapshot::take(work / "src", "HEAD~1", why, temporary.path());
        ASSERT_TRUE(snapshot) << why;
        folder = snapshot->folder();
        // Cutting to 40 characters drops the line end that git prints and assumes a repository
        // with SHA-1 ids.
        EXPECT_EQ(snapshot->commit(), repository.git({"rev-parse", "HEAD~1"}).substr(0, 40));
        EXPECT_EQ(readFile(folder + "/src/a.h"), "first\n");
        EXPECT_EQ(readFile(folder + "/notes/keep.txt"), "kept\n");
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(folder) / "src/new.h"));
        EXPECT_EQ(snapshot->inSnapshot(work / "src"), (std::filesystem::u8path(folder) / "src").u8string());
        EXPECT_EQ(snapshot->inSnapshot(work.path()), folder);
        // The other test folder lies outside the work tree, so it has no counterpart.
        EXPECT_EQ(snapshot->inSnapshot(temporary.path()), std::nullopt);
    }
    // The snapshot went with the block above, so its folder must be gone and the parent empty
    // again.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(folder)));
    EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::u8path(temporary.path())));
    EXPECT_EQ(work.read("src/a.h"), "uncommitted\n");
    EXPECT_EQ(repository.git({"status", "--porcelain"}), statusBefore);
    EXPECT_EQ(repository.git({"worktree", "list", "--porcelain"}).find("orrisgate-since"), std::string::npos);
}

} // namespace
