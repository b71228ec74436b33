#pragma once
// Test support: the files that a pass over a tree must report, found by the
// platform's own tools rather than by this project's code.

#include <string>
#include <vector>

// Every file (anything but a directory) below `absoluteRoot`, links never
// entered, once for each of `patterns` that its name matches by the
// platform's wildcard rules; each as the pass writes it, its directory's full
// path, the separator and its name. Sorted. Empty when the root is missing or
// is not a directory.
std::vector<std::string> matchingFiles(const std::string& absoluteRoot, const std::vector<std::string>& patterns);
