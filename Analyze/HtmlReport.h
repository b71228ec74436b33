#pragma once
// writeDependenciesHtml: the dependency report as one self-contained HTML
// page (styles, script and data inline; nothing fetched when it is opened)
// that draws the graph of one grouping and lets the reader open a group
// into its files.
//
// Input: the answers of the chosen grouping (`grouped`) and the file-level
// answers of the same file graph (`byFile`, the File grouping). The page
// shows `grouped` as given (its levels, cycles and cuts); when the reader
// opens a group into its files, the page aggregates the edges of `byFile`
// between what is then shown, and computes the levels and cycles of that
// mixed view itself. Every file of a grouped node must be a node of
// `byFile`; a grouped edge's file edges are found in `byFile.fileEdges` by
// their two ends. When `grouped` is itself the File grouping the two may be
// the same object.
//
// The data goes into the page as JSON in a <script type="application/json">
// element: strings are escaped as Escaping::appendJsonString() says (so bytes that are
// not UTF-8 arrive as \udcXX and the page stays valid UTF-8) and every "<"
// is written \u003c, so no name can end the element early; the page inserts
// names as text, never as markup. Paths in include chains are written
// relative to `summary.root` as relativeName() does.
//
// Writes to `out` only; reads its arguments only, from the calling thread.
// Throws nothing of its own (the stream's exceptions, if enabled, pass).

#include "DependencyGraph/DependencyAnswers.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace Analyze {

// Figures of the run that the answers do not hold, shown in the page's header.
struct HtmlSummary {
    std::string root;               // full path of the analysed root (page title, relative names)
    std::size_t filesAnalysed = 0;
    std::size_t unreadable = 0;
    std::size_t unlisted = 0;       // folders that could not be listed
};

void writeDependenciesHtml(std::ostream& out, const DependencyGraph::DependencyAnswers& grouped,
                           const DependencyGraph::DependencyAnswers& byFile, const HtmlSummary& summary);

} // namespace Analyze
