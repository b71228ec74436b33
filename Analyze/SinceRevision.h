#pragma once
// loadSinceBaseline: what --since REV compares against. The tree at REV is
// unpacked into a temporary folder (Rules/GitSnapshot.h), the same --deps
// analysis is run on it through `earlier` (the program's own passes, with
// ROOT and every -I folder that lies in the work tree moved to the same
// place in the snapshot, the others kept), and its result becomes
// `gate.since`: a baseline, with paths relative to ROOT, that knows the
// violations (with rules) and the cycles that REV already had.
//
// The current rules file is applied to both trees; --baseline and
// --write-baseline belong to the current run only. When ROOT did not exist
// at REV, the baseline is empty (everything is new). The snapshot's folder
// is gone when this returns, whatever happened.
//
// False when no snapshot can be made, said on `err` as
// "orrisgate-analyze: --since REV: REASON" (not a git work tree, git
// missing, unknown revision), or when `earlier` failed (it says why).

#include "Analyze/GateInputs.h"
#include "Analyze/Options.h"
#include "DependencyGraph/DependencyAnswers.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace Analyze {

// A full path of the work tree moved to its place in the snapshot; any
// other path unchanged.
using PathInSnapshot = std::function<std::string(const std::string&)>;
// The answers of the run that `options` describes, or empty when it failed.
using EarlierRun =
    std::function<std::optional<DependencyGraph::DependencyAnswers>(const Options& options, const PathInSnapshot& moved)>;

bool loadSinceBaseline(const Options& options, const std::string& root, std::ostream& err, GateInputs& gate,
                       const EarlierRun& earlier);

} // namespace Analyze
