#pragma once
// The three forms of the dependency report, for a finished file graph and
// its cycles (as FileGraph::cycles() gives them).
//
// JSON Lines: one {"from": A, "to": B, "types": [...], "uses": [...], "via":
// ...} per edge (sorted by from, then to; types sorted; the evidence as
// appendEdgeEvidenceJson() writes it), then one {"cycle": [A, B, ...]} per
// cycle; full paths, strings escaped as appendJsonString() says.
//
// Text: each file that depends on others, then the files it depends on, each
// with the types that cause it, their use lines and the include
// (appendEdgeEvidenceText()); then the cycles; then one summary line.
// Paths and type names are written as `names` says.
//
// Dot: a directed graph; one node per file, identified by its index in the
// graph's sorted files ("n0", "n1", ...) so that no two files share a node
// whatever their names, and labelled with its path relative to the root
// (with "/" between folders on Windows too); each cycle's members in a
// cluster of their own, the edges within a cycle drawn red.

#include "Analyze/TerminalText.h"
#include "DependencyGraph/FileGraph.h"

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace Analyze {

using Cycles = std::vector<std::vector<std::string>>;

struct DependencySummary {
    std::size_t filesAnalysed = 0;
    std::size_t unreadable = 0;
    double typesSeconds = 0;
    double dependencySeconds = 0;
    std::size_t unlisted = 0; // folders that could not be listed
};

void writeDependenciesJson(std::ostream& out, const DependencyGraph::FileGraph& graph, const Cycles& cycles);
void writeDependenciesText(std::ostream& out, const DependencyGraph::FileGraph& graph, const Cycles& cycles,
                           const DependencySummary& summary, NameStyle names = NameStyle::Raw);
// `root` is the full path of the analysed root.
void writeDependenciesDot(std::ostream& out, const DependencyGraph::FileGraph& graph, const Cycles& cycles,
                          const std::string& root);

// `file` relative to the folder `root` (a full path), or `file` itself when
// it lies outside `root`; the system's separator written as "/".
std::string relativeName(const std::string& file, const std::string& root);

} // namespace Analyze
