/*
 * Checks the finder's walk by turning its callbacks into one list of text events and comparing
 * that list with small trees on disk. Search wires a finder to the recorders, run() returns the
 * events, and filesByDirectory regroups them where the listing order is left open by the system.
 * Other tests override find() to watch how the walk passes subdirectories on, or build finders
 * directly to check failed listings, links and the instance pointer. Handlers are stored as plain
 * pointers, so recorders must stay in place while a finder searches.
 */
#include "FileMgr/FileMgr.h"

#include "TestSupport/TestFolder.h"
#include "Platform/PathSeparator.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace FileManager;

namespace {

// Records every event of a search, in firing order, as "dir <path>",
// "file <name>" or "done <count>".
class Recorder : public IFileEventHandler, public IDirEventHandler, public IDoneEventHandler {
public:
    // This override serves the file and the directory interface at once, so a Recorder registered
    // for directories would label them as files.
    void execute(const std::string& name) override { events.push_back("file " + name); }
    void execute(size_t count) override { events.push_back("done " + std::to_string(count)); }
    std::vector<std::string> events;
};

// IDirEventHandler::execute and IFileEventHandler::execute share a signature,
// so directories get a recorder of their own that writes into the same list.
class DirRecorder : public IDirEventHandler {
public:
    explicit DirRecorder(std::vector<std::string>& events) : events(events) {}
    void execute(const std::string& dirPath) override { events.push_back("dir " + dirPath); }
    std::vector<std::string>& events;
};

// The members' order matters: dirs binds to the recorder's list, so recorder comes first, and
// finder, declared last, is destroyed before the handlers it points to.
struct Search {
    Recorder recorder;
    DirRecorder dirs{recorder.events};
    std::unique_ptr<IFileMgr> finder;

    Search(const std::string& root, const std::vector<std::string>& patterns)
        : finder(FileMgrFactory::create(root))
    {
        // An empty list adds nothing and so leaves the finder's default pattern in force.
        for (const auto& p : patterns)
            finder->addPattern(p);
        finder->regForDirs(&dirs);
        finder->regForFiles(&recorder);
        finder->regForDone(&recorder);
    }
    // Returns a copy, so the events outlive a temporary Search, as in Search(...).run().
    std::vector<std::string> run()
    {
        finder->search();
        return recorder.events;
    }
};

// The files reported after each directory event, keyed by directory.
std::map<std::string, std::vector<std::string>> filesByDirectory(const std::vector<std::string>& events)
{
    std::map<std::string, std::vector<std::string>> result;
    std::string current;
    for (const auto& e : events) {
        // Indexing creates the entry even when no file follows, so a directory without matches
        // appears with an empty list. The "done" event fits neither prefix and is skipped.
        if (e.rfind("dir ", 0) == 0)
            result[current = e.substr(4)];
        else if (e.rfind("file ", 0) == 0)
            result[current].push_back(e.substr(5));
    }
    // Sorting makes the comparison independent of the listing order; a file reported twice stays
    // in the list twice.
    for (auto& entry : result)
        std::sort(entry.second.begin(), entry.second.end());
    return result;
}

std::string join(const std::string& dir, const std::string& name)
{
    return dir + pathSeparator + name;
}

class FileMgrTree : public ::testing::Test {
protected:
    // Eight files: four in the root, two in S, one each in S/T and U. Four end in .h and two in
    // .cpp, which the counts below rely on.
    void SetUp() override
    {
        for (const char* f : {"a.h", "b.cpp", "c.txt", "noext", "S/d.h", "S/e.cpp", "S/T/f.h", "U/g.h"})
            tree.write(f);
    }
    TestFolder tree;
};

} // namespace

TEST_F(FileMgrTree, WalksDepthFirstWithFilesGroupedByPattern)
{
    const auto events = Search(tree.path(), {"*.h", "*.cpp"}).run();
    const std::string root = tree.path(), s = join(root, "S"), t = join(s, "T"), u = join(root, "U");

    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "dir " + root);
    // Four *.h files and two *.cpp files.
    EXPECT_EQ(events.back(), "done 6");
    // Pre-order: T comes right after S's files, as S's only subdirectory.
    std::vector<std::string> dirOrder;
    for (const auto& e : events)
        if (e.rfind("dir ", 0) == 0)
            dirOrder.push_back(e.substr(4));
    ASSERT_EQ(dirOrder.size(), 4u);
    // Whether S or U is listed first is up to the file system, so only T's place directly after S
    // is fixed.
    const auto sAt = std::find(dirOrder.begin(), dirOrder.end(), s);
    ASSERT_NE(sAt, dirOrder.end());
    EXPECT_EQ(*(sAt + 1), t);
    EXPECT_NE(std::find(dirOrder.begin(), dirOrder.end(), u), dirOrder.end());

    const std::map<std::string, std::vector<std::string>> expected = {
        {root, {"a.h", "b.cpp"}}, {s, {"d.h", "e.cpp"}}, {t, {"f.h"}}, {u, {"g.h"}}};
    EXPECT_EQ(filesByDirectory(events), expected);
    // Within S the *.h file comes before the *.cpp file.
    const auto sEvent = std::find(events.begin(), events.end(), "dir " + s);
    // Makes sure that two events follow S's own before they are read. S has one file for each
    // pattern, so their order shows the patterns' order.
    ASSERT_GE(std::distance(sEvent, events.end()), 3);
    EXPECT_EQ(*(sEvent + 1), "file d.h");
    EXPECT_EQ(*(sEvent + 2), "file e.cpp");
}

TEST_F(FileMgrTree, PatternRules)
{
    struct Row {
        std::vector<std::string> patterns;
        std::vector<std::string> rootFiles; // sorted
        size_t count;
    };
    // The count covers the whole tree, rootFiles only its top. For "*.h" then "*.*" that is 4 + 8
    // = 12; for "*.h" twice, 4 + 4 = 8.
    const Row rows[] = {
        {{}, {"a.h", "b.cpp", "c.txt", "noext"}, 8},         // default "*.*" matches names without a dot
        {{"*.*", "*.h"}, {"a.h"}, 4},                        // a first "*.*" is replaced too
        {{"*.h", "*.*"}, {"a.h", "a.h", "b.cpp", "c.txt", "noext"}, 12}, // matched twice, counted twice
        {{"*.h", "*.h"}, {"a.h", "a.h"}, 8},                 // duplicates kept
        {{"?.cpp"}, {"b.cpp"}, 2},
        {{"*.none"}, {}, 0},
    };
    for (const Row& row : rows) {
        std::string label;
        for (const auto& p : row.patterns)
            label += p + " ";
        SCOPED_TRACE(label);
        const auto events = Search(tree.path(), row.patterns).run();
        EXPECT_EQ(filesByDirectory(events)[tree.path()], row.rootFiles);
        EXPECT_EQ(events.back(), "done " + std::to_string(row.count));
    }
}

TEST_F(FileMgrTree, PatternsWithASeparatorReportNothing)
{
    // S/d.h and S/T/f.h exist, so a finder that took a pattern as a path would report files here.
    std::vector<std::string> patterns = {"S/*.h", "*/*.h", "../*", "S/T/f.h"};
    if (onWindows)
        patterns.push_back("S\\*.h");
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        const auto events = Search(tree.path(), {pattern}).run();
        EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("file ", 0) == 0; }), 0);
        EXPECT_EQ(events.back(), "done 0");
    }
}

TEST_F(FileMgrTree, AHandlerRegisteredTwiceIsCalledTwicePerEvent)
{
    // The constructor has registered the recorder once already; the next two lines add the second
    // registration.
    Search search(tree / "S/T", {"*.h"});
    search.finder->regForFiles(&search.recorder);
    search.finder->regForDone(&search.recorder);
    // The file is counted once however many handlers hear of it, so both done events say 1.
    const std::vector<std::string> expected = {"dir " + (tree / "S/T"), "file f.h", "file f.h", "done 1", "done 1"};
    EXPECT_EQ(search.run(), expected);
}

TEST_F(FileMgrTree, ASecondSearchReportsAgainAndCountsOn)
{
    Search search(tree / "S/T", {"*.h"});
    search.run();
    // search() does not reset the count: one file in the first run and the same one again make 2.
    EXPECT_EQ(search.run().back(), "done 2");
}

TEST_F(FileMgrTree, RelativeRootIsReportedAbsolute)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tree / "S");
    // The finder stores "T" as given and resolves it during the search, so the current directory
    // may change back only after run().
    const auto events = Search("T", {"*.h"}).run();
    std::filesystem::current_path(previous);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front(), "dir " + (tree / "S/T"));
}

// A finder that walks its root only and records the subdirectories that the
// walk hands to find().
class RootOnly : public FileMgr {
public:
    using FileMgr::FileMgr;
    void find(const std::string& path) override
    {
        // The first call comes from search() and starts the walk. Later ones come from that walk
        // and are only recorded; as nothing gets queued, it ends after the root.
        calls.push_back(path);
        if (calls.size() == 1)
            FileMgr::find(path);
    }
    std::vector<std::string> calls;
};

TEST(FileMgr, ARootIsJoinedWithoutASecondSeparator)
{
    TestFolder tree;
    // "/" here; the drive's root, such as "C:\", on Windows.
    const std::string root = onWindows ? tree.path().substr(0, 3) : "/";
    RootOnly finder(root);
    finder.search();
    ASSERT_GT(finder.calls.size(), 1u);
    EXPECT_EQ(finder.calls.front(), root);
    for (auto call = finder.calls.begin() + 1; call != finder.calls.end(); ++call) {
        SCOPED_TRACE(*call);
        EXPECT_EQ(call->rfind(root, 0), 0u);
        // Guards the index below. For the root "/", "/usr" passes because 'u' follows the root,
        // while "//usr" would fail.
        ASSERT_GT(call->size(), root.size());
        EXPECT_FALSE(isPathSeparator((*call)[root.size()]));
    }
}

// Subdirectories reach an override of find() once each, in the walk's order,
// after the events of their parent.
TEST_F(FileMgrTree, AnOverrideOfFindReceivesEverySubdirectory)
{
    struct Tracing : FileMgr {
        using FileMgr::FileMgr;
        void find(const std::string& path) override
        {
            events->push_back("find " + path);
            // The first call runs the whole walk; the nested ones merely queue their directory and
            // return.
            FileMgr::find(path);
        }
        std::vector<std::string>* events = nullptr;
    };
    Tracing finder(tree.path());
    Recorder recorder;
    DirRecorder dirs{recorder.events};
    // The pointer starts as null and find() writes through it, so it must be set before the
    // search.
    finder.events = &recorder.events;
    finder.addPattern("*.h");
    finder.regForDirs(&dirs);
    finder.search();
    const std::string s = join(tree.path(), "S"), t = join(s, "T");
    const auto at = [&](const std::string& e) { return std::find(recorder.events.begin(), recorder.events.end(), e); };
    ASSERT_NE(at("find " + t), recorder.events.end());
    // search() enters through the virtual find() as well, so the root's call precedes even its
    // directory event.
    EXPECT_EQ(recorder.events.front(), "find " + tree.path());
    EXPECT_LT(at("dir " + s), at("find " + t));
    // The files have no recorder here, so nothing can stand between the two events. The assertion
    // above keeps the step past "find T" within the list.
    EXPECT_EQ(at("find " + t) + 1, at("dir " + t)) << "S's only subdirectory is visited next";
    EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                            [](const std::string& e) { return e.rfind("find ", 0) == 0; }),
              4);
}

TEST(FileMgr, MissingRootGivesOneDirectoryEventAndZero)
{
    TestFolder tree;
    const std::string missing = tree / "nothing-here";
    // The directory event fires before anything is listed, so even a missing root gets one.
    const std::vector<std::string> expected = {"dir " + missing, "done 0"};
    EXPECT_EQ(Search(missing, {"*.h"}).run(), expected);
}

// A listing that fails is reported once, after its directory event, to the
// handlers that ask for it; a directory that was read is not.
TEST(FileMgr, ADirectoryThatCannotBeListedIsReportedWithTheReason)
{
    struct Failures : IDirEventHandler {
        void execute(const std::string&) override {}
        void cannotList(const std::string& dirPath, const std::string& reason) override
        {
            failed.push_back(dirPath);
            reasons.push_back(reason);
        }
        std::vector<std::string> failed, reasons;
    };
    TestFolder tree;
    tree.write("sub/a.h");
    // The readable root is the counterpart: neither it nor its subdirectory may be reported.
    for (const std::string& root : {tree.path(), tree / "nothing-here"}) {
        SCOPED_TRACE(root);
        Failures failures;
        FileMgr finder(root);
        finder.addPattern("*.h");
        finder.regForDirs(&failures);
        finder.search();
        const bool missing = root != tree.path();
        // One entry, although the pattern's listing finds the directory missing too: only the
        // listing of subdirectories reports an error.
        EXPECT_EQ(failures.failed, missing ? std::vector<std::string>{root} : std::vector<std::string>{});
        if (missing) {
            EXPECT_FALSE(failures.reasons.front().empty());
        }
    }
}

#ifndef _WIN32
// POSIX only: there the platform layer lists a link as a reparse point, never
// as a directory. Windows lists a directory link with the directory bit, and
// Wine cannot make links at all.
TEST(FileMgr, LinksAreNeverEnteredSoALoopEnds)
{
    TestFolder tree;
    tree.write("a.h");
    tree.write("sub/b.h");
    std::filesystem::create_symlink(tree.path(), tree / "sub/loop");
    // Points beside the tree's own sub, so entering it would count b.h a second time.
    std::filesystem::create_symlink(tree / "sub", tree / "dirlink");
    const auto events = Search(tree.path(), {"*.h"}).run();
    EXPECT_EQ(events.back(), "done 2");
    const std::map<std::string, std::vector<std::string>> expected = {{tree.path(), {"a.h"}},
                                                                      {join(tree.path(), "sub"), {"b.h"}}};
    // An entered link would show up as a key of its own, even without files.
    EXPECT_EQ(filesByDirectory(events), expected);
}
#endif

TEST(FileMgr, InstanceDesignatesTheLatestLivingFinder)
{
    auto first = std::unique_ptr<IFileMgr>(FileMgrFactory::create("."));
    EXPECT_EQ(FileMgr::getInstance(), first.get());
    EXPECT_EQ(FileMgr::instance, first.get()) << "the pointer itself is public";
    auto second = std::unique_ptr<IFileMgr>(FileMgrFactory::create("."));
    EXPECT_EQ(FileMgr::getInstance(), second.get());
    // Destroying the older finder leaves the pointer alone, since the destructor clears it only
    // when it designates the finder being destroyed.
    first.reset();
    EXPECT_EQ(FileMgr::getInstance(), second.get());
    second.reset();
    EXPECT_EQ(FileMgr::getInstance(), nullptr);
}
