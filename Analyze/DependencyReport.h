#pragma once
// The forms of the dependency report, written from the answers of one
// grouping (DependencyGraph::answerDependencies); nothing here decides what
// the analysis found.
//
// JSON Lines, in this order:
//   - one line per edge, sorted by from, then to. Grouped by file, an edge is
//     a file edge: {"from": A, "to": B, "types": [...], "uses": [...],
//     "via": ...} with full paths (appendEdgeEvidenceJson() writes the
//     evidence); grouped otherwise, a node edge: {"from": N, "to": M,
//     "count": file edges, "types": [...], "edges": [file edges]};
//   - one {"cycle": [...]} per cycle (full paths by file, node names else);
//   - one {"node": ..., "level": L, "files": [...]} per node;
//   - one {"cut": edge, "cycle": C} per cut edge (C counts from 1);
//   - one {"summary": {"nodes", "edges", "cycles", "levels", "ccd", "acd", "nccd"}}.
// Strings escaped as Escaping::appendJsonString() says.
//
// Text: each node that depends on others, then the nodes it depends on (by
// file: with the types, their use lines and the include; grouped: the count
// and each file edge underneath with its evidence); then the cycles, each
// with its cut edges; then the levels, highest first; then the figures line
// and the summary line. Paths and type names are written as `names` says.
//
// Dot: a directed graph drawn top to bottom, one rank per level (level 1 at
// the bottom); node ids are indices ("n0", "n1", ...) so that no two nodes
// share one whatever their names, labelled with the node's name; each cycle
// a red cluster labelled "cycle N", its edges red and its cut edges dashed
// and labelled "cut"; grouped, each edge labelled with its count of file
// edges.

#include "Escaping/TerminalText.h"
#include "DependencyGraph/DependencyAnswers.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace Analyze {

struct DependencySummary {
    std::size_t filesAnalysed = 0;
    std::size_t unreadable = 0;
    double typesSeconds = 0;
    double dependencySeconds = 0;
    std::size_t unlisted = 0; // folders that could not be listed
};

void writeDependenciesJson(std::ostream& out, const DependencyGraph::DependencyAnswers& answers);
void writeDependenciesText(std::ostream& out, const DependencyGraph::DependencyAnswers& answers,
                           const DependencySummary& summary, Escaping::NameStyle names = Escaping::NameStyle::Raw);
void writeDependenciesDot(std::ostream& out, const DependencyGraph::DependencyAnswers& answers);

// One edge as the JSON report writes it (no line end): the file edge by
// file, the node edge with its file edges otherwise. For the rules' and
// baseline's lines.
void appendEdgeJson(std::string& line, const DependencyGraph::DependencyAnswers& answers, std::size_t edge);

// The figures of the design: "5 levels; CCD 120, ACD 3.43, NCCD 0.85".
std::string figuresText(const DependencyGraph::DependencyAnswers& answers);

} // namespace Analyze
