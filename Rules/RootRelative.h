#pragma once
// rootRelative: a full path as a name relative to the analysed root, "/"
// between folders on every system: what rules, reports and baselines
// compare, so that a baseline made in one checkout works in another.
// A path outside `root` is returned unchanged (with "/" separators).

#include <string>

namespace Rules {

std::string rootRelative(const std::string& path, const std::string& root);
// True when `path` is absolute on this system ("/x"; "C:\x", "\\server\x").
bool isAbsolutePath(const std::string& path);

} // namespace Rules
