#pragma once
// IncludeChain: through which #include of a file each of its targets is seen.
//
// For a depending file and a set of target files, the shortest include chain
// from the file to each target over the include graph's direct includes: a
// direct include when there is one, else the fewest steps. Ties go to the
// earlier include line of the file, then to the earlier include in each file
// along the chain (a breadth-first search that takes each file's includes in
// directive order gives exactly that). The search stops once every target is
// reached, and keeps state only for the files it visits. A target that no
// include of the file reaches (seen only through what an includer included
// before it) has no chain. Pure function of the graph; safe to call from
// many threads at once.

#include "Dependencies/Evidence.h"
#include "Dependencies/IncludeGraph.h"
#include "Dependencies/IncludeSight.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace Dependencies {

// One entry per target, in the order given: the #include line of `file` and
// the chain of full paths (`file` first, the target last), or nothing.
// `sight` is what `file` sees through its includes: targets it does not see
// are not searched for, and no search is made when it sees none of them.
std::vector<std::optional<IncludeVia>> includeChains(const IncludeGraph& graph, std::size_t file,
                                                     const std::vector<std::size_t>& targets,
                                                     const IncludeSight& sight);

} // namespace Dependencies
