// Writes the HTML report of a small hand-built graph to the file named by its
// argument, for the browser test: three folders, two of them in a cycle
// broken by one cut edge, and the files underneath with their evidence.
//
//   app/main.cpp    -> core/engine.h  (Engine, lines 3 and 9; direct include)
//   core/engine.cpp -> core/engine.h  (Engine, line 5)
//   core/engine.h   -> util/log.h     (util::Logger, lines 12 and 20)
//   util/log.h      -> core/config.h  (core::Config, line 7; through util/base.h)
//   util/base.h                        (no dependencies)

#include "Analyze/HtmlReport.h"

#include <fstream>
#include <iostream>

namespace {

using namespace DependencyGraph;

const std::string root = "/src/proj";

FileEdge fileEdge(const std::string& from, const std::string& to, const std::string& type,
                  std::vector<std::uint32_t> lines, std::uint32_t viaLine, std::vector<std::string> chain)
{
    FileEdge edge;
    edge.from = root + "/" + from;
    edge.to = root + "/" + to;
    edge.types = {type};
    edge.evidence.uses = {{type, std::move(lines)}};
    for (std::string& path : chain)
        path = root + "/" + path;
    edge.evidence.via = Dependencies::IncludeVia{viaLine, std::move(chain)};
    return edge;
}

std::vector<FileEdge> fileEdges()
{
    return {fileEdge("app/main.cpp", "core/engine.h", "Engine", {3, 9}, 1, {"app/main.cpp", "core/engine.h"}),
            fileEdge("core/engine.cpp", "core/engine.h", "Engine", {5}, 1, {"core/engine.cpp", "core/engine.h"}),
            fileEdge("core/engine.h", "util/log.h", "util::Logger", {12, 20}, 2, {"core/engine.h", "util/log.h"}),
            fileEdge("util/log.h", "core/config.h", "core::Config", {7}, 2,
                     {"util/log.h", "util/base.h", "core/config.h"})};
}

Node node(const std::string& name, std::vector<std::string> files, std::size_t level)
{
    for (std::string& path : files)
        path = root + "/" + path;
    return {name, std::move(files), level};
}

DependencyAnswers byFolder()
{
    DependencyAnswers answers;
    answers.grouping = {Grouping::Kind::Folder, 0};
    answers.fileEdges = fileEdges();
    answers.nodes = {node("app", {"app/main.cpp"}, 2),
                     node("core", {"core/config.h", "core/engine.cpp", "core/engine.h"}, 1),
                     node("util", {"util/base.h", "util/log.h"}, 1)};
    // app -> core, core -> util, util -> core (the cut: the lighter side of the cycle).
    answers.edges = {{0, 1, {"Engine"}, {0}, 2}, {1, 2, {"util::Logger"}, {2}, 2}, {2, 1, {"core::Config"}, {3}, 1}};
    answers.cycles = {{1, 2}};
    answers.cuts = {{2, 0}};
    answers.levels = 2;
    answers.figures = {5, 5.0 / 3, 1};
    return answers;
}

DependencyAnswers byFile()
{
    DependencyAnswers answers;
    answers.grouping = {Grouping::Kind::File, 0};
    answers.fileEdges = fileEdges();
    answers.nodes = {node("app/main.cpp", {"app/main.cpp"}, 4), node("core/config.h", {"core/config.h"}, 1),
                     node("core/engine.cpp", {"core/engine.cpp"}, 4), node("core/engine.h", {"core/engine.h"}, 3),
                     node("util/base.h", {"util/base.h"}, 1), node("util/log.h", {"util/log.h"}, 2)};
    answers.edges = {{0, 3, {"Engine"}, {0}, 2}, {2, 3, {"Engine"}, {1}, 1}, {3, 5, {"util::Logger"}, {2}, 2},
                     {5, 1, {"core::Config"}, {3}, 1}};
    answers.levels = 4;
    answers.figures = {13, 13.0 / 6, 0.9};
    return answers;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: HtmlReportFixture OUTPUT.html\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary);
    Analyze::HtmlSummary summary;
    summary.root = root;
    summary.filesAnalysed = 6;
    Analyze::writeDependenciesHtml(out, byFolder(), byFile(), summary);
    return out ? 0 : 1;
}
