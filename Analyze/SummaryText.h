#pragma once
// Pieces of the reports' summary lines.

#include <cstddef>
#include <string>

namespace Analyze {

// "1 file", "2 files".
std::string countOf(std::size_t n, const char* one, const char* many);
// "0.25 s": two decimals.
std::string secondsText(double seconds);
// " (2 files could not be read, 1 folder could not be listed)", naming only
// the counts that are not 0; empty when both are.
std::string problemsText(std::size_t unreadableFiles, std::size_t unlistedFolders);

} // namespace Analyze
