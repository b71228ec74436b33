// --by through the whole program on one small tree: the nodes of each
// grouping (folders, their first folder, components across .h, .cpp and
// .inl, ROOT's own files as "."), the node edges and their counts, the
// cycles that grouping makes, and the levels, in JSON and in text.
#include "Analyze/InProcessRun.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Outcome = Analyze::InProcessRun;

// The tree, by file:
//   main.cpp -> core/engine.h -> core/types.h -> util.h
//   core/engine.cpp -> core/engine.h; core/engine.inl -> core/types.h
//   ui/view/window.h -> core/engine.h; ui/panel.h -> ui/view/window.h
// No cycle among the files; by folder "." and "core" form one.
class GroupedTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        tree.write("util.h", "struct Util {};\n");
        tree.write("main.cpp", "#include \"core/engine.h\"\nEngine engine;\n");
        tree.write("core/types.h", "#include \"util.h\"\nstruct Id { Util util; };\n");
        tree.write("core/engine.h", "#include \"core/types.h\"\nstruct Engine { Id id; };\n");
        tree.write("core/engine.cpp", "#include \"core/engine.h\"\nvoid start(Engine& engine);\n");
        tree.write("core/engine.inl", "#include \"core/types.h\"\ninline void reset(Id& id);\n");
        tree.write("ui/view/window.h", "#include \"core/engine.h\"\nstruct Window { Engine* engine; };\n");
        tree.write("ui/panel.h", "#include \"ui/view/window.h\"\nstruct Panel { Window window; };\n");
    }
    Outcome analyze(const std::string& by, const std::string& format)
    {
        return Analyze::runInProcess({"--deps", "--by", by, "--format", format, tree.path(), "*.h", "*.cpp", "*.inl"});
    }
    TestFolder tree;
};

// From the JSON report: each node's "level files" ("core 1 4": level 1, four files).
std::map<std::string, std::string> nodeLines(const std::string& json)
{
    std::map<std::string, std::string> nodes;
    const std::string head = "{\"node\": \"";
    for (std::size_t at = json.find(head); at != std::string::npos; at = json.find(head, at + 1)) {
        const std::size_t nameStart = at + head.size();
        const std::size_t nameEnd = json.find('"', nameStart);
        const std::size_t levelStart = json.find("\"level\": ", nameEnd) + 9;
        const std::size_t filesStart = json.find('[', levelStart);
        const std::size_t filesEnd = json.find(']', filesStart);
        std::size_t quotes = 0;
        for (std::size_t i = filesStart; i < filesEnd; ++i)
            quotes += json[i] == '"' && json[i - 1] != '\\';
        nodes[json.substr(nameStart, nameEnd - nameStart)] =
            json.substr(levelStart, json.find(',', levelStart) - levelStart) + " " + std::to_string(quotes / 2);
    }
    return nodes;
}

TEST_F(GroupedTree, EachGroupingNamesItsNodesAndCountsTheirFilesAndLevels)
{
    struct Row {
        const char* by;
        std::map<std::string, std::string> nodes; // name -> "level files"
        const char* summary;
    };
    const std::vector<Row> rows = {
        {"folder", {{".", "1 2"}, {"core", "1 4"}, {"ui", "3 1"}, {"ui/view", "2 1"}},
         "{\"summary\": {\"nodes\": 4, \"edges\": 4, \"cycles\": 1, \"levels\": 3,"},
        {"folder:1", {{".", "1 2"}, {"core", "1 4"}, {"ui", "2 2"}},
         "{\"summary\": {\"nodes\": 3, \"edges\": 3, \"cycles\": 1, \"levels\": 2,"},
        {"component",
         {{"core/engine", "3 3"}, {"core/types", "2 1"}, {"main", "4 1"}, {"ui/panel", "5 1"},
          {"ui/view/window", "4 1"}, {"util", "1 1"}},
         "{\"summary\": {\"nodes\": 6, \"edges\": 5, \"cycles\": 0, \"levels\": 5,"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.by);
        const Outcome run = analyze(row.by, "json");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(nodeLines(run.out), row.nodes) << run.out;
        EXPECT_NE(run.out.find(row.summary), std::string::npos) << run.out;
    }
}

TEST_F(GroupedTree, NodeEdgesCountTheFileEdgesBetweenDifferentNodes)
{
    const Outcome folder = analyze("folder", "json");
    EXPECT_NE(folder.out.find("{\"from\": \".\", \"to\": \"core\", \"count\": 1, \"types\": [\"Engine\"]"),
              std::string::npos) << folder.out;
    EXPECT_NE(folder.out.find("{\"from\": \"core\", \"to\": \".\", \"count\": 1, \"types\": [\"Util\"]"),
              std::string::npos) << folder.out;
    EXPECT_NE(folder.out.find("{\"cycle\": [\".\", \"core\"]}"), std::string::npos) << folder.out;
    EXPECT_NE(folder.out.find("{\"cut\": {\"from\": "), std::string::npos) << folder.out;
    // Within "core" (engine.cpp -> engine.h, engine.h -> types.h) no edge.
    EXPECT_EQ(folder.out.find("\"from\": \"core\", \"to\": \"core\""), std::string::npos) << folder.out;

    // engine.h and engine.inl both use Id: one edge of two file edges.
    const Outcome component = analyze("component", "json");
    EXPECT_NE(component.out.find("{\"from\": \"core/engine\", \"to\": \"core/types\", \"count\": 2, \"types\": [\"Id\"]"),
              std::string::npos) << component.out;
    // engine.cpp's use of Engine stays inside its component: main.cpp's is the only one.
    EXPECT_NE(component.out.find("{\"from\": \"main\", \"to\": \"core/engine\", \"count\": 1, "),
              std::string::npos) << component.out;
}

TEST_F(GroupedTree, TheTextReportNamesTheNodesTheCycleAndTheLevels)
{
    const Outcome run = analyze("folder", "text");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ui\n    ui/view: 1 file edge; Window\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Cycle 1 of 1, 2 folders:\n    .\n    core\n  Cut to break it:\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("Level 3, 1 folder:\n    ui\nLevel 2, 1 folder:\n    ui/view\nLevel 1, 2 folders:\n"
                           "    .\n    core\n\n3 levels; CCD "),
              std::string::npos) << run.out;
    EXPECT_NE(run.out.find("8 files analysed, 4 dependencies from 4 folders, 1 cycle,"), std::string::npos) << run.out;

    const Outcome component = analyze("component", "text");
    EXPECT_NE(component.out.find("Level 5, 1 component:\n    ui/panel\nLevel 4, 2 components:\n    main\n"
                                 "    ui/view/window\nLevel 3, 1 component:\n    core/engine\n"),
              std::string::npos) << component.out;
}

} // namespace
