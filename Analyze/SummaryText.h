#pragma once
// Pieces of the reports' summary lines.

#include <cstddef>
#include <string>

namespace Analyze {

// "1 file", "2 files".
std::string countOf(std::size_t n, const char* one, const char* many);
// "0.25 s": two decimals.
std::string secondsText(double seconds);

} // namespace Analyze
