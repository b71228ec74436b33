#pragma once
// enclosingScopes: the scope that each file's text lies in, from the places
// that include it. An #include puts the included text where the directive
// stands, so a header included inside `namespace lib {` defines `lib::T`
// for its `struct T {}`. A file whose includes in the tree all stand in one
// same namespace or class (directly, or in a file that itself lies there)
// takes that scope; one that some file includes at the global scope, or
// that two includes put in different scopes, keeps its own names, as a
// compiler reading it alone would give.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace TypeTable {

struct IncludeSite {
    std::string includer; // the file whose directive includes the file
    std::uint32_t line = 0;
    std::string scope; // the scope open at the directive in the includer's text, "" when global
};

// By included file, its sites (any order); the result holds only the files
// whose text lies in a scope, with that scope ("lib::Outer").
std::unordered_map<std::string, std::string>
enclosingScopes(const std::unordered_map<std::string, std::vector<IncludeSite>>& sites);

} // namespace TypeTable
