#pragma once
// IncludeFolders: where an #include is looked for, in order, as a compiler
// looks: a quoted include ("name") beside the including file, then in the
// root, then in each include folder in order; an angled one (<name>) in each
// include folder in order, then in the root. candidates() gives the full
// paths to try ("." and ".." folded lexically); the first that exists wins.
// Immutable once built; safe to share between threads.

#include <string>
#include <string_view>
#include <vector>

namespace IncludeSearch {

class IncludeFolders {
public:
    IncludeFolders(const std::string& root, const std::vector<std::string>& includeDirs);

    std::vector<std::string> candidates(const std::string& includer, std::string_view name, bool angled) const;
    // For #include_next: the candidates in the include folders after the one
    // that holds `includer` (all of them when none does), then the root.
    std::vector<std::string> nextCandidates(const std::string& includer, std::string_view name) const;

private:
    std::string root;
    std::vector<std::string> dirs;
};

} // namespace IncludeSearch
