#include "Preprocessor/InMemoryIncludeResolver.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace Preprocessor;

// The inputs of a result as readable words: "file a.h", "lookup a.h <x.h> -> absent".
std::set<std::string> words(const UnitResult& r)
{
    std::set<std::string> out;
    for (std::uint32_t id : r.inputs) {
        const UnitInput& in = inputOf(id);
        if (in.kind == UnitInput::Kind::FileRead) {
            out.insert("file " + in.path);
            continue;
        }
        const IncludeLookup& l = in.lookup;
        const char* status = l.answer.status == IncludeStatus::Found    ? "found "
                             : l.answer.status == IncludeStatus::Absent ? "absent"
                                                                        : "unknown";
        out.insert("lookup " + l.includer + (l.angled ? " <" : " \"") + l.name + (l.angled ? ">" : "\"") + " -> " +
                   status + l.answer.path);
    }
    return out;
}

struct Project {
    InMemoryIncludeResolver files;
    HeaderCache cache{files.reader()};
    IncludeMemo memo;

    UnitResult run(const std::string& path, const std::string& text, bool record = true)
    {
        UnitOptions options;
        options.recordInputs = record;
        UnitPreprocessor unit(files, cache, memo, options);
        return unit.run(path, text);
    }
};

// The files read and lookups made are the same whether the unit walked the
// headers or took their effect from the memo, nested includes and
// __has_include answers included, so a cache keyed on them sees every
// header a replayed effect stands for.
TEST(UnitInputs, AWalkedAndAReplayedUnitReportTheSameInputs)
{
    Project p;
    p.files.add("a.h", "#pragma once\n#include \"b.h\"\n#if __has_include(<opt.h>)\n#define OPT 1\n#endif\n");
    p.files.add("b.h", "#ifndef B\n#define B\n#include <missing.h>\n#endif\n");
    p.files.addUnknown("sys.h");
    const std::string text = "#include \"a.h\"\n#include \"a.h\"\n#include <sys.h>\n";
    const UnitResult walked = p.run("one.cpp", text);
    const UnitResult replayed = p.run("two.cpp", text);
    ASSERT_EQ(walked.headersWalked, 2u);
    ASSERT_EQ(replayed.headersFromMemo, 1u);

    const std::set<std::string> expected = {
        "file a.h",
        "file b.h",
        "lookup a.h <opt.h> -> absent",
        "lookup b.h <missing.h> -> absent",
        "lookup a.h \"b.h\" -> found b.h",
    };
    for (const UnitResult* r : {&walked, &replayed}) {
        std::set<std::string> got = words(*r);
        // The main file's own lookups name the main file as includer.
        const std::string main = r == &walked ? "one.cpp" : "two.cpp";
        EXPECT_EQ(got.erase("lookup " + main + " \"a.h\" -> found a.h"), 1u);
        EXPECT_EQ(got.erase("lookup " + main + " <sys.h> -> unknown"), 1u);
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(std::is_sorted(r->inputs.begin(), r->inputs.end()));
        EXPECT_EQ(std::adjacent_find(r->inputs.begin(), r->inputs.end()), r->inputs.end()); // each once
    }
}

TEST(UnitInputs, NothingIsRecordedUnlessAsked)
{
    Project p;
    p.files.add("a.h", "#define A 1\n");
    EXPECT_TRUE(p.run("m.cpp", "#include \"a.h\"\n", false).inputs.empty());
    EXPECT_EQ(fileReadId("x/y.h"), fileReadId("x/y.h"));
    EXPECT_NE(fileReadId("x/y.h"), fileReadId("x/z.h"));
}

} // namespace
