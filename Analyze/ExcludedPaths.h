#pragma once
// ExcludedPaths: the --exclude globs of a run, asked of each file the walk
// (or a compilation database) gives, by its path relative to the analysed
// root ("/" between folders). An excluded file is not analysed and is no
// node of the dependency graph; the include search may still read it for
// the macros it defines, as for any header outside the patterns.
//
// Immutable once made; excluded() may be called from any thread.

#include "Rules/PathPattern.h"

#include <optional>
#include <string>
#include <vector>

namespace Analyze {

class ExcludedPaths {
public:
    // The globs as given, or an empty optional with `error` naming the glob
    // and what is wrong with it (for a usage error).
    static std::optional<ExcludedPaths> parse(const std::string& root, const std::vector<std::string>& globs,
                                              std::string& error);

    // `file` is a full path; a file outside the root is never excluded.
    bool excluded(const std::string& file) const;
    bool empty() const { return patterns.empty(); }

private:
    std::string root;
    std::vector<Rules::PathPattern> patterns;
};

} // namespace Analyze
