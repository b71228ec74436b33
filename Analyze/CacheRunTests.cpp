// The program with --cache: a warm run's report is the cold run's, byte for
// byte, after edits of every kind a tree sees; a damaged cache is ignored and
// rewritten; a cache that cannot be kept leaves the run as it was; a run
// with nothing changed analyses no file again.

#include "AnalysisCache/FileStamp.h"
#include "Analyze/InProcessRun.h"
#include "TestSupport/TestFolder.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Analyze::InProcessRun;

struct CacheCounts {
    std::size_t fromCache = 0;
    std::size_t analysed = 0;
    bool said = false; // the run wrote the line
    bool whole = false; // the type pass's whole result came from the tree entry
};

// From the line that --timings writes.
CacheCounts countsOf(const std::string& err)
{
    static const std::regex line("cache: ([0-9]+) files from the cache, ([0-9]+) analysed( \\(the whole tree's result\\))?\n");
    std::smatch m;
    CacheCounts c;
    if (std::regex_search(err, m, line)) {
        c.said = true;
        c.fromCache = std::stoul(m[1]);
        c.analysed = std::stoul(m[2]);
        c.whole = m[3].matched;
    }
    return c;
}

// A small tree whose types depend on what its headers define: a namespace
// macro and a feature switch in a header, a header found through either of
// two include folders, units that include them, and a header whose type a
// macro of its includer writes (read again in the includer's unit).
class Tree {
public:
    Tree()
    {
        files.write("include/config.h", "#pragma once\n#define FEATURE 1\n#define OPEN_LIB namespace lib {\n#define CLOSE_LIB }\n");
        files.write("second/shadow.h", "#define SHADOWED 0\n");
        files.write("src/needs.h", "#pragma once\nDECLARE_TYPE(Needed)\n");
        files.write("src/includer.cpp", "#define DECLARE_TYPE(n) struct n { int v; };\n#include \"needs.h\"\n");
        for (int i = 0; i < 4; ++i)
            addUnit();
    }

    // --types as JSON and --deps as JSON: the reports compared byte for byte.
    std::vector<std::vector<std::string>> reports(const std::string& cache) const
    {
        std::vector<std::vector<std::string>> runs;
        for (const char* report : {"--types", "--deps"}) {
            std::vector<std::string> a = {report,      "--format", "json",     "--timings", "-I",
                                          files / "include", "-I", files / "first", "-I", files / "second"};
            if (!cache.empty()) {
                a.push_back("--cache");
                a.push_back(cache);
            } else {
                a.push_back("--no-cache");
            }
            a.push_back(files / "src");
            a.push_back("*.h");
            a.push_back("*.cpp");
            runs.push_back(a);
        }
        return runs;
    }

    // One random edit of the kinds a tree sees between two runs.
    std::string edit(std::mt19937& random)
    {
        const int kind = static_cast<int>(random() % 7);
        const std::string unit = units[random() % units.size()];
        switch (kind) {
        case 0:
            return "added " + addUnit();
        case 1:
            if (units.size() > 1) {
                fs::remove(fs::u8path(files / unit));
                units.erase(std::find(units.begin(), units.end(), unit));
                return "removed " + unit;
            }
            return "added " + addUnit();
        case 2: {
            const std::string renamed = "src/renamed" + std::to_string(next++) + ".cpp";
            fs::rename(fs::u8path(files / unit), fs::u8path(files / renamed));
            *std::find(units.begin(), units.end(), unit) = renamed;
            return "renamed " + unit;
        }
        case 3:
            files.write(unit, files.read(unit) + "struct Edited" + std::to_string(next++) + " {};\n");
            return "edited " + unit;
        case 4:
            feature = !feature;
            files.write("include/config.h", "#pragma once\n#define FEATURE " + std::string(feature ? "1" : "0") +
                                                "\n#define OPEN_LIB namespace lib" + (feature ? "" : "::v2") +
                                                " {\n#define CLOSE_LIB }\n");
            return "changed the macros of config.h";
        case 5:
            files.write("include/extra.h", "#define EXTRA 1\n");
            files.write(unit, "#include \"extra.h\"\n" + files.read(unit));
            return "an include added to " + unit;
        default:
            shadowed = !shadowed;
            if (shadowed)
                files.write("first/shadow.h", "#define SHADOWED 1\n");
            else
                fs::remove(fs::u8path(files / "first/shadow.h"));
            return shadowed ? "a header added that shadows second/shadow.h" : "the shadowing header removed";
        }
    }

    // The files a run analyses: the units, the header and its includer.
    std::size_t fileCount() const { return units.size() + 2; }

    TestFolder files;
    std::vector<std::string> units;

private:
    std::string addUnit()
    {
        const std::string name = "src/unit" + std::to_string(next) + ".cpp";
        const std::string n = std::to_string(next++);
        files.write(name, "#include \"config.h\"\n#include \"shadow.h\"\n"
                          "OPEN_LIB\n#if FEATURE\nclass On" + n + " {};\n#else\nclass Off" + n + " {};\n#endif\n"
                          "#if SHADOWED\nstruct Shadowed" + n + " {};\n#endif\n"
                          "#ifdef EXTRA\nstruct Extra" + n + " {};\n#endif\nCLOSE_LIB\n"
                          "struct Uses" + n + " { lib::On" + n + "* p; };\n");
        units.push_back(name);
        return name;
    }

    int next = 0;
    bool feature = true;
    bool shadowed = false;
};

// The entries of a cache folder (in its subfolders).
std::vector<fs::path> entriesIn(const std::string& folder)
{
    std::vector<fs::path> entries;
    for (const auto& e : fs::recursive_directory_iterator(fs::u8path(folder)))
        if (e.path().extension() == ".entry")
            entries.push_back(e.path());
    return entries;
}

bool hasPrefix(const fs::path& entry, const char* prefix)
{
    return entry.filename().u8string().rfind(prefix, 0) == 0;
}

InProcessRun run(const std::vector<std::string>& arguments)
{
    return Analyze::runInProcess(arguments);
}

TEST(CacheRuns, WarmOutputEqualsColdOutputOverRandomEdits)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        Tree tree;
        TestFolder cache;
        std::mt19937 random(seed);
        std::size_t hits = 0;
        for (int step = 0; step < 8; ++step) {
            const std::string what = step == 0 ? "the first run" : tree.edit(random);
            SCOPED_TRACE("seed " + std::to_string(seed) + ", step " + std::to_string(step) + ": " + what);
            const auto cold = tree.reports("");
            const auto warm = tree.reports(cache.path());
            for (std::size_t r = 0; r < cold.size(); ++r) {
                const InProcessRun expected = run(cold[r]);
                const InProcessRun got = run(warm[r]);
                ASSERT_EQ(got.status, expected.status) << got.err;
                ASSERT_EQ(got.out, expected.out);
                if (r == 0) {
                    ASSERT_NE(expected.out.find("\"Needed\""), std::string::npos) << expected.out;
                }
                const CacheCounts counts = countsOf(got.err);
                ASSERT_TRUE(counts.said) << got.err;
                EXPECT_FALSE(countsOf(expected.err).said); // --no-cache: none
                hits += counts.fromCache;
                // Nothing changed since: every file from the cache, the same report.
                const InProcessRun again = run(warm[r]);
                EXPECT_EQ(again.out, expected.out);
                EXPECT_EQ(countsOf(again.err).analysed, 0u) << again.err;
                EXPECT_EQ(countsOf(again.err).fromCache, counts.fromCache + counts.analysed);
                // A --types run takes the whole result; --deps needs each file's facts.
                EXPECT_EQ(countsOf(again.err).whole, r == 0) << again.err;
                if (step > 0) {
                    EXPECT_FALSE(counts.whole) << got.err; // every edit reaches the result
                }
            }
        }
        EXPECT_GT(hits, 0u); // the warm runs did use the cache after edits
    }
}

// Which files an edit sends back to analysis: the edited one, and every
// unit that reads a changed header; the others come from the cache.
TEST(CacheRuns, AnEditReanalysesExactlyTheFilesItReaches)
{
    Tree tree;
    TestFolder cache;
    const std::vector<std::string> types = tree.reports(cache.path())[0];
    ASSERT_EQ(countsOf(run(types).err).analysed, 6u);
    tree.files.write(tree.units[0], tree.files.read(tree.units[0]) + "struct More {};\n");
    CacheCounts c = countsOf(run(types).err);
    EXPECT_EQ(c.analysed, 1u);
    EXPECT_EQ(c.fromCache, 5u);
    tree.files.write("first/shadow.h", "#define SHADOWED 1\n"); // every unit's lookup of shadow.h now ends here
    c = countsOf(run(types).err);
    EXPECT_EQ(c.analysed, 4u);
    tree.files.write("include/unread.h", "#define NOBODY 1\n"); // no unit reads or looks for it
    c = countsOf(run(types).err);
    EXPECT_EQ(c.analysed, 0u);
}

// An edit that keeps the file's size and its modification time (made in
// the same instant as the run before, on a file system whose times are
// coarse, or by a tool that writes the time back) is still seen, in a file
// of the tree and in a header it includes, by --types and --deps.
TEST(CacheRuns, AnEditThatKeepsTheSizeAndTimeIsSeen)
{
    Tree tree;
    TestFolder cache;
    const auto warm = tree.reports(cache.path());
    ASSERT_EQ(countsOf(run(warm[0]).err).analysed, tree.fileCount());
    ASSERT_EQ(countsOf(run(warm[1]).err).fromCache, tree.fileCount());
    const auto keepingTime = [&](const std::string& file, const std::string& from, const std::string& to) {
        const std::string path = tree.files / file;
        const std::optional<AnalysisCache::FileStamp> before = AnalysisCache::stampOf(path);
        ASSERT_TRUE(before);
        std::string text = tree.files.read(file);
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos);
        ASSERT_EQ(from.size(), to.size());
        text.replace(at, from.size(), to);
        tree.files.write(file, text);
        ASSERT_TRUE(AnalysisCache::setModifiedTime(path, before->modified));
        ASSERT_EQ(AnalysisCache::stampOf(path)->modified, before->modified);
        ASSERT_EQ(AnalysisCache::stampOf(path)->size, before->size);
    };
    keepingTime(tree.units[0], "struct Uses0", "struct Mine0");
    keepingTime("include/config.h", "#define FEATURE 1", "#define FEATURE 0");
    const auto cold = tree.reports("");
    for (std::size_t r = 0; r < cold.size(); ++r) {
        SCOPED_TRACE(cold[r][0]);
        const InProcessRun expected = run(cold[r]);
        const InProcessRun got = run(warm[r]);
        EXPECT_EQ(got.out, expected.out);
        if (r == 0) { // the --deps run after it finds what this one stored
            EXPECT_EQ(countsOf(got.err).analysed, tree.units.size()); // every unit reads config.h
            EXPECT_NE(got.out.find("Mine0"), std::string::npos);
            EXPECT_NE(got.out.find("Off1"), std::string::npos);
        }
    }
}

// Every entry spoiled in one way; each run's report is still the cold one,
// every file is analysed again, and the next run takes them all from the
// rewritten entries.
TEST(CacheRuns, DamagedEntriesAreIgnoredAndRewritten)
{
    using Spoil = std::string (*)(const std::string& entry, const std::string& other);
    struct Case {
        const char* what;
        Spoil spoil;
    } cases[] = {
        {"truncated", [](const std::string& e, const std::string&) { return e.substr(0, e.size() / 2); }},
        {"empty", [](const std::string&, const std::string&) { return std::string(); }},
        {"garbage", [](const std::string& e, const std::string&) { return std::string(e.size(), '\x5a'); }},
        {"one byte changed",
         [](const std::string& e, const std::string&) {
             std::string s = e;
             s[s.size() * 2 / 3] ^= 0x01;
             return s;
         }},
        {"an older format version",
         [](const std::string& e, const std::string&) {
             std::string s = e;
             s[8] = 0; // the format version follows the 8 bytes of magic
             return s;
         }},
        {"another unit's entry", [](const std::string&, const std::string& other) { return other; }},
    };
    // Every entry spoiled, or the tree entry alone (the units' entries then
    // serve), or the stamp index alone (the files are read and hashed again).
    enum class Which { Every, Tree, Stamps };
    for (const Which which : {Which::Every, Which::Tree, Which::Stamps})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (which == Which::Every  ? ", every entry"
                                                : which == Which::Tree ? ", the tree entry alone"
                                                                       : ", the stamp index alone"));
            Tree tree;
            TestFolder cache;
            const std::vector<std::string> types = tree.reports(cache.path())[0];
            const InProcessRun cold = run(tree.reports("")[0]);
            ASSERT_EQ(countsOf(run(types).err).analysed, tree.fileCount());
            const std::vector<fs::path> entries = entriesIn(cache.path());
            ASSERT_EQ(entries.size(), tree.fileCount() + 2); // the units', the tree entry, the stamp index
            std::vector<std::string> bytes;
            for (const fs::path& e : entries)
                bytes.push_back(cache.read(fs::relative(e, fs::u8path(cache.path())).u8string()));
            std::size_t spoiled = 0;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                if ((which == Which::Tree && !hasPrefix(entries[i], "tree-")) ||
                    (which == Which::Stamps && !hasPrefix(entries[i], "stamps-")))
                    continue;
                ++spoiled;
                cache.write(fs::relative(entries[i], fs::u8path(cache.path())).u8string(),
                            c.spoil(bytes[i], bytes[(i + 1) % bytes.size()]));
            }
            ASSERT_EQ(spoiled, which == Which::Every ? entries.size() : 1u);

            const InProcessRun warm = run(types);
            EXPECT_EQ(warm.status, cold.status);
            EXPECT_EQ(warm.out, cold.out);
            EXPECT_EQ(countsOf(warm.err).analysed, which == Which::Every ? tree.fileCount() : 0u);
            EXPECT_EQ(countsOf(warm.err).whole, which == Which::Stamps);
            const InProcessRun rewritten = run(types);
            EXPECT_EQ(rewritten.out, cold.out);
            EXPECT_EQ(countsOf(rewritten.err).fromCache, tree.fileCount());
            EXPECT_TRUE(countsOf(rewritten.err).whole);
        }
}

// A folder that cannot be made (under a regular file): the run is complete,
// its report and status are those of a run without the cache, and standard
// error says so once.
TEST(CacheRuns, ACacheThatCannotBeKeptLeavesTheRunAsItWas)
{
    Tree tree;
    tree.files.write("not-a-folder", "x");
    tree.files.write("src/broken.cpp", std::string("\xff\xfe", 2)); // still analysed: status 0
    for (const std::size_t r : {0u, 1u}) {
        const InProcessRun cold = run(tree.reports("")[r]);
        const InProcessRun warm = run(tree.reports(tree.files / "not-a-folder/cache")[r]);
        EXPECT_EQ(warm.status, cold.status);
        EXPECT_EQ(warm.out, cold.out);
        const std::string said = "cache " + (tree.files / "not-a-folder/cache");
        const std::size_t at = warm.err.find(said);
        ASSERT_NE(at, std::string::npos) << warm.err;
        EXPECT_EQ(warm.err.find(said, at + 1), std::string::npos) << warm.err; // once
        EXPECT_EQ(countsOf(warm.err).analysed, tree.fileCount() + 1);
    }
}

// ORRISGATE_CACHE names the cache when the command line does not; --cache
// wins over it, and --no-cache turns it off.
TEST(CacheRuns, TheEnvironmentNamesTheCacheUnlessTheCommandLineSays)
{
    Tree tree;
    TestFolder env, option;
    std::vector<std::string> types = tree.reports("")[0];
    types.erase(std::find(types.begin(), types.end(), "--no-cache"));
    setEnvironment("ORRISGATE_CACHE", env.path().c_str());
    const InProcessRun fromEnv = run(types);
    std::vector<std::string> withOption = types;
    withOption.insert(withOption.begin(), {"--cache", option.path()});
    const InProcessRun fromOption = run(withOption);
    std::vector<std::string> without = types;
    without.insert(without.begin(), "--no-cache");
    const InProcessRun off = run(without);
    setEnvironment("ORRISGATE_CACHE", nullptr);
    EXPECT_EQ(countsOf(fromEnv.err).analysed, tree.fileCount());
    EXPECT_EQ(countsOf(fromOption.err).analysed, tree.fileCount()); // not the environment's entries
    EXPECT_FALSE(countsOf(off.err).said);
    EXPECT_EQ(entriesIn(env.path()).size(), tree.fileCount() + 2); // and the tree entry, the stamp index
    EXPECT_EQ(entriesIn(option.path()).size(), tree.fileCount() + 2);
}

} // namespace
