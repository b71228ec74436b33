#pragma once
// FeatureTables: the answers of __has_cpp_attribute, __has_attribute and
// __has_builtin as the modelled GCC 12 gives them on x86-64.
//
// __has_cpp_attribute: the standard attributes with GCC 12's values
// (noreturn 200809, carries_dependency 200809, deprecated 201309,
// fallthrough 201910, maybe_unused 201603, nodiscard 201907, likely and
// unlikely 201803, no_unique_address 201803, assume 0 in GCC 12), and any
// "gnu::" attribute of the GNU table (value 1). __has_attribute: the GNU
// attributes of the table (1) and the standard ones as above. __has_builtin:
// the common GCC builtins (1). Anything not in a table is 0. The answers do
// not depend on the language standard (GCC 12 gives the standard attributes
// in every C++ mode).

#include <string_view>

namespace Preprocessor {

long hasCppAttribute(std::string_view name); // "nodiscard", "gnu::always_inline", "__nodiscard__"
long hasGnuAttribute(std::string_view name); // __has_attribute
long hasBuiltin(std::string_view name);

} // namespace Preprocessor
