// The finder on POSIX trees that only descriptor-relative calls reach: paths
// longer than PATH_MAX, and a directory that becomes a link while the walk
// is on its way to it.
#include "FileMgr/FileMgr.h"

#include "TestSupport/TestFolder.h"
#include "TestSupport/TestLongPaths.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace FileManager;

namespace {

// Keeps the full path of every file the finder reports, or only counts them.
class Collector : public IDirEventHandler, public IFileEventHandler {
public:
    explicit Collector(bool keepPaths) : keepPaths(keepPaths) {}
    // Both base interfaces declare this signature, so one override receives directory and file
    // events alike and inDirectoryEvent tells them apart.
    void execute(const std::string& path) override
    {
        if (inDirectoryEvent) {
            ++directories;
            longestDirectory = std::max(longestDirectory, path.size());
            directory = path;
        } else {
            ++files;
            if (keepPaths)
                paths.insert(directory + "/" + path);
        }
    }
    bool keepPaths;
    bool inDirectoryEvent = false;
    std::string directory;
    std::size_t directories = 0, files = 0, longestDirectory = 0;
    std::set<std::string> paths;
};

// Raises the flag only around the forwarded call. The collector itself is registered for files
// alone, so an event that reaches it directly counts as a file.
struct DirectoryEvents : IDirEventHandler {
    explicit DirectoryEvents(Collector& collector) : collector(collector) {}
    void execute(const std::string& path) override
    {
        collector.inDirectoryEvent = true;
        collector.execute(path);
        collector.inDirectoryEvent = false;
    }
    Collector& collector;
};

void search(const std::string& root, Collector& collector)
{
    DirectoryEvents directories(collector);
    std::unique_ptr<IFileMgr> finder(FileMgrFactory::create(root));
    finder->addPattern("*.h");
    finder->regForDirs(&directories);
    finder->regForFiles(&collector);
    finder->search();
}

// Runs `work` on a thread with a small stack (256 KiB), where a walk that
// recursed once per level would overflow long before 10,000 levels.
void onSmallStack(const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
    pthread_t thread;
    // The lambda captures nothing, so it converts to the plain function pointer that
    // pthread_create takes. The work travels as an address, which stays valid because the join
    // below waits for the thread.
    auto body = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

class LongPathTree : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the folder's path is still at hand to
    // empty the deep chain.
    void TearDown() override { LongPaths::removeContents(tree.path()); }
    TestFolder tree;
};

} // namespace

TEST_F(LongPathTree, TenThousandLevelsAreWalkedWholeAsFindWalksThem)
{
    ASSERT_TRUE(LongPaths::makeChain(tree.path(), 10000, "d", "f.h"));
    // Counting only: level k has a path of about 2k bytes below the root, so keeping all 10,000
    // would take some 100 MB.
    Collector collector(false);
    onSmallStack([&] { search(tree.path(), collector); });
    // The root and its 10,000 levels. Each level adds "/d", two bytes, to the longest path.
    EXPECT_EQ(collector.directories, 10001u);
    EXPECT_EQ(collector.longestDirectory, tree.path().size() + 2 * 10000);
    const auto found = LongPaths::linesOf("find '" + tree.path() + "' -name '*.h' | wc -l");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(std::to_string(collector.files), found[0]);
    EXPECT_EQ(collector.files, 10000u);
}

TEST_F(LongPathTree, NamesOf255BytesAreWalkedAsFindWalksThem)
{
    // The file name is 253 + 2 = 255 bytes too. Twenty levels of 256 bytes, separator included,
    // make 5120, more than Linux's PATH_MAX of 4096.
    ASSERT_TRUE(LongPaths::makeChain(tree.path(), 20, std::string(255, 'n'), std::string(253, 'f') + ".h"));
    Collector collector(true);
    search(tree.path(), collector);
    EXPECT_GT(collector.longestDirectory, std::size_t{PATH_MAX});
    const auto found = LongPaths::linesOf("find '" + tree.path() + "' -name '*.h'");
    EXPECT_EQ(collector.paths, std::set<std::string>(found.begin(), found.end()));
    EXPECT_EQ(collector.files, 20u);
}

TEST_F(LongPathTree, ARunFromACurrentDirectoryDeeperThanPathMax)
{
    const std::string name(255, 'n');
    ASSERT_TRUE(LongPaths::makeChain(tree.path(), 20, name, "f.h"));
    const auto previous = std::filesystem::current_path();
    const int deep = LongPaths::openChain(tree.path(), 17, name);
    ASSERT_GE(deep, 0);
    ASSERT_EQ(fchdir(deep), 0);
    // The current directory stays in place without the descriptor that led to it.
    close(deep);
    Collector collector(true);
    search(".", collector);
    // The shell inherits the current directory, so this must run before the previous one is
    // restored; the restoring in turn precedes the assertions, which may leave the test early.
    const auto found = LongPaths::linesOf("find . -name '*.h' | wc -l");
    std::filesystem::current_path(previous);

    ASSERT_EQ(found.size(), 1u);
    // The run starts at level 17 of 20, so it meets the files of levels 17, 18, 19 and 20.
    EXPECT_EQ(found[0], "4");
    EXPECT_EQ(collector.files, 4u);
    ASSERT_FALSE(collector.paths.empty());
    EXPECT_GT(collector.paths.begin()->size(), std::size_t{PATH_MAX});
    EXPECT_EQ(collector.paths.begin()->rfind(tree.path() + "/" + name + "/", 0), 0u) << "reported absolute";
}

// The directory event of T comes after its parent listed T as a directory and
// before T is opened: swapping T for a link to a folder outside the root at
// that moment is the race a walker must lose safely.
TEST(FileMgrPosix, ADirectorySwappedForALinkIsNotFollowed)
{
    TestFolder folder;
    folder.write("root/t/sub/inside.h");
    folder.write("outside/secret.h");
    folder.write("outside/sub/secret.h");
    const std::string root = folder / "root";
    // The second round swaps an ancestor of the directory being entered: root/t/sub then leads
    // through the link to outside/sub, which exists and holds a file to be caught by.
    for (const std::string& swapAt : {root + "/t", root + "/t/sub"}) {
        SCOPED_TRACE("swapped on entering " + swapAt);
        struct Swapper : IDirEventHandler {
            std::string at, root, folder;
            void execute(const std::string& path) override
            {
                if (path != at)
                    return;
                // The real directory moves out of the root, so the walk cannot meet it again under
                // another name.
                std::filesystem::rename(root + "/t", folder + "/moved");
                std::filesystem::create_directory_symlink(folder + "/outside", root + "/t");
            }
        } swapper;
        swapper.at = swapAt;
        swapper.root = root;
        swapper.folder = folder.path();
        Collector collector(true);
        DirectoryEvents directories(collector);
        std::unique_ptr<IFileMgr> finder(FileMgrFactory::create(root));
        // Directory handlers run in registration order and before the files are listed, so the
        // swap is done by the time the listing starts. No pattern is added, so the default one
        // would report secret.h.
        finder->regForDirs(&swapper);
        finder->regForDirs(&directories);
        finder->regForFiles(&collector);
        finder->search();
        for (const std::string& path : collector.paths)
            EXPECT_EQ(path.find("secret"), std::string::npos) << path;

        // This removes the link, not the folder it points to; the real directory then returns, so
        // the next round starts from the same tree.
        std::filesystem::remove(root + "/t");
        std::filesystem::rename(folder / "moved", root + "/t");
    }
}
