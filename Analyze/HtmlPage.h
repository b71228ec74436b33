#pragma once
// The page of the HTML report: its template, styles and script, embedded
// from Analyze/html/ at build time (cmake/EmbedFiles.cmake generates the
// definitions). Each is an array of chars, not a string literal, since
// compilers limit a literal's length; none ends with a null byte.

#include <cstddef>

namespace Analyze {

extern const char htmlPage[];
extern const std::size_t htmlPageSize;
extern const char htmlStyle[];
extern const std::size_t htmlStyleSize;
extern const char htmlScript[];
extern const std::size_t htmlScriptSize;

} // namespace Analyze
