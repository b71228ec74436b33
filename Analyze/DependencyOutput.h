#pragma once
// DependencyOutput: the end of a --deps run: the answers of the chosen
// grouping checked against the rules (and the baseline), the report written
// in the chosen format, and the baseline file written when asked.
//
//   text, json: the dependency report, then the violations (when rules were
//               given) in the same form;
//   dot:        the graph only;
//   html:       the page (the file-level answers are made here for it);
//   sarif:      the violations, or the cycles when no rules were given.
//
// With --since (gate.since), only the violations that neither baseline
// knows are reported, in text, JSON and SARIF; without rules they are the
// new cycles, which text and JSON then list after the dependency report
// too. The dependency report itself stays whole.
//
// The result counts the violations the baselines do not know (0 without
// rules: cycles alone fail nothing). A baseline that cannot be written is
// said on `err` and makes `baselineFailed` true. With --timings, the time
// of the rules check (and the baseline's marking) is said on `err`.

#include "Analyze/DependencyReport.h"
#include "Analyze/GateInputs.h"
#include "Analyze/Options.h"
#include "DependencyGraph/DependencyAnswers.h"
#include "DependencyGraph/FileGraph.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace Analyze {

struct DependencyOutcome {
    std::size_t newViolations = 0;
    bool baselineFailed = false;
};

DependencyOutcome writeDependencyOutput(std::ostream& out, std::ostream& err, const Options& options,
                                        const std::string& root, const DependencyGraph::FileGraph& graph,
                                        const DependencyGraph::DependencyAnswers& answers, const GateInputs& gate,
                                        const DependencySummary& summary, Escaping::NameStyle names);

} // namespace Analyze
