/*
 * Checks the type and dependency reports as text, JSON and DOT, mostly by comparing the whole
 * output. The type tests share sampleTypes; most dependency tests share sampleGraph, whose files
 * are built by depends and turned into answers by answersOf, grouped by file or by folder. The
 * sample is small enough to work out each level, cut and figure by hand, so a change to it changes
 * the expected text of several tests at once. Folder tests search for single lines instead, and
 * print the whole report when one is absent.
 */
#include "Analyze/DependencyReport.h"
#include "Analyze/TypeReport.h"
#include "DependencyGraph/AnswerDependencies.h"
#include "Dependencies/Evidence.h"
#include "TestSupport/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using TypeExtraction::TypeKind;

// Fills just the fields that the tests below expect to see in a report: both names, kind, file and
// line.
TypeTable::TypeEntry entry(const std::string& name, const std::string& qualified, TypeKind kind,
                           const std::string& file, std::uint32_t line)
{
    TypeTable::TypeEntry e;
    e.definition.name = name;
    e.definition.qualified = qualified;
    e.definition.kind = kind;
    e.definition.line = line;
    e.file = file;
    return e;
}

// The second path holds quotes and a backslash, which JSON must escape. In the third entry the
// name is valid UTF-8, while the path ends in a lone byte E9, which is not; the longest name and
// the longest kind set the column widths of the text report.
const std::vector<TypeTable::TypeEntry> sampleTypes = {
    entry("Inner", "ns::Outer::Inner", TypeKind::Class, "/abs/path/x.h", 12),
    entry("Id", "ns::Id", TypeKind::Alias, "/abs/\"q\"\\y.h", 3),
    entry("\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", TypeKind::Typedef, "/abs/caf\xE9.h", 100000),
};

TEST(TypeReport, JsonLinesKeepTheirKeyOrderSpacingAndEscapes)
{
    std::ostringstream out;
    Analyze::writeTypesJson(out, sampleTypes);
    EXPECT_EQ(out.str(),
              "{\"name\": \"Inner\", \"qualified\": \"ns::Outer::Inner\", \"kind\": \"class\", "
              "\"file\": \"/abs/path/x.h\", \"line\": 12}\n"
              "{\"name\": \"Id\", \"qualified\": \"ns::Id\", \"kind\": \"alias\", "
              "\"file\": \"/abs/\\\"q\\\"\\\\y.h\", \"line\": 3}\n"
              "{\"name\": \"\xC3\xA9t\xC3\xA9\", \"qualified\": \"\xC3\xA9t\xC3\xA9\", \"kind\": \"typedef\", "
              "\"file\": \"/abs/caf\\udce9.h\", \"line\": 100000}\n");
}

TEST(TypeReport, JsonOfNoTypesIsEmpty)
{
    std::ostringstream out;
    Analyze::writeTypesJson(out, {});
    EXPECT_EQ(out.str(), "");
}

// The first column is as wide as its longest name plus two blanks: 16 + 2 = 18, so the
// three-character name gets 15 blanks. Padding by bytes would give it 13 and shift its row. Paths
// are written raw here, the stray byte included.
TEST(TypeReport, TextAlignsItsColumnsAndEndsWithTheSummary)
{
    std::ostringstream out;
    Analyze::writeTypesText(out, sampleTypes, {2, 0, 0.25});
    // "été" is three characters wide, though five bytes long.
    EXPECT_EQ(out.str(), "TYPE              KIND     LOCATION\n"
                         "ns::Outer::Inner  class    /abs/path/x.h:12\n"
                         "ns::Id            alias    /abs/\"q\"\\y.h:3\n"
                         "\xC3\xA9t\xC3\xA9               typedef  /abs/caf\xE9.h:100000\n"
                         "\n"
                         "2 files analysed, 3 types found, 0.25 s\n");
}

// The numbers in braces are files analysed, files unreadable, seconds and, when given, folders not
// listed; the last argument is the number of types. Only problems with a count above zero are
// named, and 0.004 s rounds to 0.00.
TEST(TypeReport, SummaryCountsInTheSingularAndNamesUnreadableFiles)
{
    EXPECT_EQ(Analyze::typeSummaryLine({1, 0, 1.0}, 1), "1 file analysed, 1 type found, 1.00 s");
    EXPECT_EQ(Analyze::typeSummaryLine({0, 2, 0.004}, 0), "0 files analysed, 0 types found, 0.00 s "
                                                          "(2 files could not be read)");
    EXPECT_EQ(Analyze::typeSummaryLine({3, 1, 0.5, 2}, 4), "3 files analysed, 4 types found, 0.50 s "
                                                           "(1 file could not be read, 2 folders could not be listed)");
    EXPECT_EQ(Analyze::typeSummaryLine({3, 0, 0.5, 1}, 4), "3 files analysed, 4 types found, 0.50 s "
                                                           "(1 folder could not be listed)");
    // With no types the heading and the blank line go too, leaving the summary alone.
    std::ostringstream out;
    Analyze::writeTypesText(out, {}, {0, 0, 0});
    EXPECT_EQ(out.str(), "0 files analysed, 0 types found, 0.00 s\n");
}

// One dependency with its evidence: each type with its use lines, and the include chain (none when empty).
struct Target {
    std::string to;
    std::vector<std::pair<std::string, std::vector<std::uint32_t>>> uses;
    // Has an effect only with a non-empty chain; depends ignores it otherwise.
    std::uint32_t viaLine = 0;
    std::vector<std::string> chain;
};

// Builds one file's dependencies from the short form above. Each type goes into both `types` and
// `evidence.uses`, in the same order, so the two lists agree. With an empty chain `via` stays
// unset, which the reports show as null in JSON and as "via its includer" in text.
Dependencies::FileDependencies depends(const std::string& file, const std::vector<Target>& on)
{
    Dependencies::FileDependencies d;
    d.file = file;
    for (const Target& target : on) {
        Dependencies::Dependency dependency{target.to, {}};
        for (const auto& [type, lines] : target.uses) {
            dependency.types.push_back(type);
            dependency.evidence.uses.push_back({type, lines});
        }
        if (!target.chain.empty())
            dependency.evidence.via = Dependencies::IncludeVia{target.viaLine, target.chain};
        d.dependsOn.push_back(std::move(dependency));
    }
    return d;
}

// Every graph here lies under /r, the root given here: folder names and DOT labels are relative to
// it, while the JSON and text reports by file keep full paths.
DependencyGraph::DependencyAnswers answersOf(const DependencyGraph::FileGraph& graph,
                                             DependencyGraph::Grouping::Kind kind = DependencyGraph::Grouping::Kind::File)
{
    return DependencyGraph::answerDependencies(graph, "/r", {kind, 0});
}

// a.h and b.h depend on each other (b.h sees a.h only through its includer); main.cpp on both, on b.h
// through a.h; c.h on nothing.
DependencyGraph::FileGraph sampleGraph()
{
    // The files are added out of order on purpose of the checks below, which expect them sorted:
    // a.h, c.h, main.cpp, sub/b.h.
    DependencyGraph::FileGraph graph;
    graph.add(depends("/r/main.cpp", {{"/r/a.h", {{"A", {3}}}, 1, {"/r/main.cpp", "/r/a.h"}},
                                      {"/r/sub/b.h", {{"ns::B", {4, 9}}, {"ns::C", {4}}}, 1,
                                       {"/r/main.cpp", "/r/a.h", "/r/sub/b.h"}}}));
    graph.add(depends("/r/a.h", {{"/r/sub/b.h", {{"ns::B", {5, 6}}}, 2, {"/r/a.h", "/r/sub/b.h"}}}));
    graph.add(depends("/r/sub/b.h", {{"/r/a.h", {{"A", {7}}}, 0, {}}}));
    // Added without dependencies, so that it still counts as a node and gets a level.
    graph.add(depends("/r/c.h", {}));
    return graph;
}

// Members of a cycle share a level, so a.h and sub/b.h are both on 1 and main.cpp, which needs
// them, on 2. CCD adds up how many files each file reaches, itself included: a.h 2, c.h 1,
// main.cpp 3, sub/b.h 2, together 8. ACD is 8 / 4 nodes = 2.00, and NCCD divides by the sum for a
// balanced binary tree of four nodes, 4 + 2 + 1 + 1 = 8, giving 1.00. The cut edge has one use
// line, its opposite two.
TEST(DependencyReport, JsonGivesTheEdgesCyclesLevelsCutsAndFigures)
{
    const DependencyGraph::FileGraph graph = sampleGraph();
    std::ostringstream out;
    Analyze::writeDependenciesJson(out, answersOf(graph));
    EXPECT_EQ(out.str(), "{\"from\": \"/r/a.h\", \"to\": \"/r/sub/b.h\", \"types\": [\"ns::B\"], "
                         "\"uses\": [{\"type\": \"ns::B\", \"lines\": [5, 6]}], "
                         "\"via\": {\"line\": 2, \"chain\": [\"/r/a.h\", \"/r/sub/b.h\"]}}\n"
                         "{\"from\": \"/r/main.cpp\", \"to\": \"/r/a.h\", \"types\": [\"A\"], "
                         "\"uses\": [{\"type\": \"A\", \"lines\": [3]}], "
                         "\"via\": {\"line\": 1, \"chain\": [\"/r/main.cpp\", \"/r/a.h\"]}}\n"
                         "{\"from\": \"/r/main.cpp\", \"to\": \"/r/sub/b.h\", \"types\": [\"ns::B\", \"ns::C\"], "
                         "\"uses\": [{\"type\": \"ns::B\", \"lines\": [4, 9]}, {\"type\": \"ns::C\", \"lines\": [4]}], "
                         "\"via\": {\"line\": 1, \"chain\": [\"/r/main.cpp\", \"/r/a.h\", \"/r/sub/b.h\"]}}\n"
                         "{\"from\": \"/r/sub/b.h\", \"to\": \"/r/a.h\", \"types\": [\"A\"], "
                         "\"uses\": [{\"type\": \"A\", \"lines\": [7]}], \"via\": null}\n"
                         "{\"cycle\": [\"/r/a.h\", \"/r/sub/b.h\"]}\n"
                         "{\"node\": \"/r/a.h\", \"level\": 1, \"files\": [\"/r/a.h\"]}\n"
                         "{\"node\": \"/r/c.h\", \"level\": 1, \"files\": [\"/r/c.h\"]}\n"
                         "{\"node\": \"/r/main.cpp\", \"level\": 2, \"files\": [\"/r/main.cpp\"]}\n"
                         "{\"node\": \"/r/sub/b.h\", \"level\": 1, \"files\": [\"/r/sub/b.h\"]}\n"
                         "{\"cut\": {\"from\": \"/r/sub/b.h\", \"to\": \"/r/a.h\", \"types\": [\"A\"], "
                         "\"uses\": [{\"type\": \"A\", \"lines\": [7]}], \"via\": null}, \"cycle\": 1}\n"
                         "{\"summary\": {\"nodes\": 4, \"edges\": 4, \"cycles\": 1, \"levels\": 2, \"ccd\": 8, "
                         "\"acd\": 2.00, \"nccd\": 1.00}}\n");
}

// The root's own files form the node ".", so main.cpp -> a.h lies inside one node and is no edge.
// The two edges into sub/ both use ns::B, yet the joined type list names it once.
TEST(DependencyReport, JsonByFolderGivesNodeEdgesWithTheirFileEdges)
{
    std::ostringstream out;
    Analyze::writeDependenciesJson(out, answersOf(sampleGraph(), DependencyGraph::Grouping::Kind::Folder));
    const std::string text = out.str();
    // Two file edges from the root's files into sub/, one back: the lighter one is cut.
    EXPECT_NE(text.find("{\"from\": \".\", \"to\": \"sub\", \"count\": 2, \"types\": [\"ns::B\", \"ns::C\"], "
                        "\"edges\": [{\"from\": \"/r/a.h\", \"to\": \"/r/sub/b.h\", "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{\"cycle\": [\".\", \"sub\"]}\n"), std::string::npos) << text;
    EXPECT_NE(text.find("{\"node\": \".\", \"level\": 1, \"files\": [\"/r/a.h\", \"/r/c.h\", \"/r/main.cpp\"]}\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("{\"cut\": {\"from\": \"sub\", \"to\": \".\", \"count\": 1, "), std::string::npos) << text;
    // Two nodes that reach each other give 2 + 2 = 4 for CCD and 4 / 2 = 2.00 for ACD. A balanced
    // tree of two nodes sums to 2 + 1 = 3, so NCCD is 4 / 3 = 1.33.
    EXPECT_NE(text.find("\"ccd\": 4, \"acd\": 2.00, \"nccd\": 1.33}}\n"), std::string::npos) << text;
}

// A chain is spelled out only when it passes through another file: a direct include shows just its
// line, while main.cpp reaches sub/b.h through a.h and lists all three. c.h has no dependencies
// and so no paragraph of its own, but it appears under its level. Levels run from the highest
// down. In the summary 0.75 s is the sum of the two phases, 0.50 + 0.25, and the 4 dependencies
// come from 3 files.
TEST(DependencyReport, TextListsTheDependenciesCyclesWithCutsLevelsAndSummary)
{
    const DependencyGraph::FileGraph graph = sampleGraph();
    std::ostringstream out;
    Analyze::writeDependenciesText(out, answersOf(graph), {4, 1, 0.5, 0.25});
    EXPECT_EQ(out.str(), "/r/a.h\n"
                         "    /r/sub/b.h: ns::B (/r/a.h:5, 6) via /r/a.h:2\n"
                         "\n"
                         "/r/main.cpp\n"
                         "    /r/a.h: A (/r/main.cpp:3) via /r/main.cpp:1\n"
                         "    /r/sub/b.h: ns::B (/r/main.cpp:4, 9), ns::C (/r/main.cpp:4) via /r/main.cpp:1 "
                         "(/r/main.cpp -> /r/a.h -> /r/sub/b.h)\n"
                         "\n"
                         "/r/sub/b.h\n"
                         "    /r/a.h: A (/r/sub/b.h:7) via its includer\n"
                         "\n"
                         "Cycle 1 of 1, 2 files:\n"
                         "    /r/a.h\n"
                         "    /r/sub/b.h\n"
                         "  Cut to break it:\n"
                         "    /r/sub/b.h -> /r/a.h: A (/r/sub/b.h:7) via its includer\n"
                         "\n"
                         "Level 2, 1 file:\n"
                         "    /r/main.cpp\n"
                         "Level 1, 3 files:\n"
                         "    /r/a.h\n"
                         "    /r/c.h\n"
                         "    /r/sub/b.h\n"
                         "\n"
                         "2 levels; CCD 8, ACD 2.00, NCCD 1.00\n"
                         "4 files analysed, 4 dependencies from 3 files, 1 cycle, 0.75 s "
                         "(types 0.50 s, dependencies 0.25 s) (1 file could not be read)\n");
}

// Each file edge sits one step deeper than the node edge it belongs to, with its evidence in the
// same form as in the report by file.
TEST(DependencyReport, TextByFolderShowsEachFileEdgeUnderItsNodeEdge)
{
    std::ostringstream out;
    Analyze::writeDependenciesText(out, answersOf(sampleGraph(), DependencyGraph::Grouping::Kind::Folder),
                                   {4, 0, 0.5, 0.25});
    const std::string text = out.str();
    // Compares the first paragraph only, up to and including the blank line that ends it. Without
    // a blank line npos + 2 wraps round to 1, so the comparison fails instead of throwing.
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2), ".\n"
                                                     "    sub: 2 file edges; ns::B, ns::C\n"
                                                     "        /r/a.h -> /r/sub/b.h: ns::B (/r/a.h:5, 6) via /r/a.h:2\n"
                                                     "        /r/main.cpp -> /r/sub/b.h: ns::B (/r/main.cpp:4, 9), "
                                                     "ns::C (/r/main.cpp:4) via /r/main.cpp:1 "
                                                     "(/r/main.cpp -> /r/a.h -> /r/sub/b.h)\n"
                                                     "\n");
    EXPECT_NE(text.find("Cycle 1 of 1, 2 folders:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Cut to break it:\n    sub -> .: 1 file edge; A\n        /r/sub/b.h -> /r/a.h: A (/r/sub/b.h:7) via its includer\n"), std::string::npos) << text;
    // Dependencies and cycles are counted between folders here, but the files analysed are still
    // files.
    EXPECT_NE(text.find("4 files analysed, 2 dependencies from 2 folders, 1 cycle"), std::string::npos) << text;
}

// Node numbers follow the sorted files: a.h is n0, c.h n1, main.cpp n2 and sub/b.h n3. The cycle's
// nodes are declared inside its cluster and the others after it. Edges within the cycle are red
// and the cut one is dashed as well; main.cpp's edges lead into the cycle without being part of
// it, so they stay plain.
TEST(DependencyReport, DotRanksByLevelClustersEachCycleAndMarksItsCut)
{
    const DependencyGraph::FileGraph graph = sampleGraph();
    std::ostringstream out;
    Analyze::writeDependenciesDot(out, answersOf(graph));
    EXPECT_EQ(out.str(), "digraph dependencies {\n"
                         "    node [shape=box, fontname=\"Helvetica\", fontsize=10];\n"
                         "    subgraph cluster_cycle1 {\n"
                         "        label=\"cycle 1\"; color=red; fontcolor=red;\n"
                         "        n0 [label=\"a.h\"];\n"
                         "        n3 [label=\"sub/b.h\"];\n"
                         "        {rank=same; n0; n3;}\n"
                         "    }\n"
                         "    n1 [label=\"c.h\"];\n"
                         "    n2 [label=\"main.cpp\"];\n"
                         "    n0 -> n3 [color=red];\n"
                         "    n2 -> n0;\n"
                         "    n2 -> n3;\n"
                         "    n3 -> n0 [color=red, style=dashed, label=\"cut\"];\n"
                         "}\n");
    // By folder an edge's label carries its number of file edges, which the cut edge shows after
    // the word: 2 one way, "cut 1" the other.
    std::ostringstream grouped;
    Analyze::writeDependenciesDot(grouped, answersOf(graph, DependencyGraph::Grouping::Kind::Folder));
    EXPECT_NE(grouped.str().find("    n0 -> n1 [color=red, label=\"2\"];\n"), std::string::npos) << grouped.str();
    EXPECT_NE(grouped.str().find("    n1 -> n0 [color=red, style=dashed, label=\"cut 1\"];\n"), std::string::npos)
        << grouped.str();
}

// Quotes and backslashes need a backslash before them inside a DOT label. The byte FF is not valid
// UTF-8 and becomes the replacement character, EF BF BD, unlike in JSON, where a stray byte is
// kept as an escape.
TEST(DependencyReport, DotNamesAreQuotedSafely)
{
    DependencyGraph::FileGraph graph;
    // Only one file is added; the other gets its node from being depended on.
    graph.add(depends("/r/say \"hi\".h", {{"/r/back\\slash\xFF.h", {{"T", {1}}}, 0, {}}}));
    std::ostringstream out;
    Analyze::writeDependenciesDot(out, answersOf(graph));
    // On POSIX the backslash is part of the name; on Windows it separates folders.
    const std::string to = onWindows ? "back/slash\xEF\xBF\xBD.h" : "back\\\\slash\xEF\xBF\xBD.h";
    // The sorted files: back... is n0, say... is n1.
    EXPECT_NE(out.str().find("    n0 [label=\"" + to + "\"];\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("    n1 [label=\"say \\\"hi\\\".h\"];\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("    n1 -> n0;\n"), std::string::npos) << out.str();
}

} // namespace
