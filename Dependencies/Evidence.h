#pragma once
// Evidence of one dependency of a file A on a file B: where A uses each type
// that B defines (or declares), and the #include of A through which B is seen.
// Plain values; the dependency analysis fills them, the graph and the reports
// carry them unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Dependencies {

// The lines of the depending file where one type is used, each once.
struct TypeUse {
    std::string type;                 // qualified name
    std::vector<std::uint32_t> lines; // 1-based, sorted, unique
};

// The include directive of the depending file through which the target is
// seen: the direct include of the target, or the first include of the
// shortest include chain from the depending file to it.
struct IncludeVia {
    std::uint32_t line = 0;          // 1-based line of the #include in the depending file
    std::vector<std::string> chain;  // full paths: the depending file first, the target last
};

struct Evidence {
    std::vector<TypeUse> uses;      // sorted by type, one entry per type
    std::optional<IncludeVia> via;  // empty: the target is seen through no include of
                                    // the depending file (only through what its includer
                                    // included before it)
};

} // namespace Dependencies
