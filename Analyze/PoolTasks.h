#pragma once
// parallelOn: work split into independent parts, spread over the pool's
// workers while the calling thread waits. Used where the other workers are
// idle: the dependency analysis's construction, the type table's finish and
// the second reading of the files that need their includer.

#include "Dependencies/ParallelFor.h"
#include "Threads/ThreadPool.h"

namespace Analyze {

// A ParallelFor on `pool`: the calling thread runs the first task and waits
// for the others, which go to the pool's workers (those it cannot post it
// runs itself). The pool must
// outlive the returned function's calls; nothing else must hold every
// worker while it waits.
Dependencies::ParallelFor parallelOn(ThreadPool& pool);

} // namespace Analyze
