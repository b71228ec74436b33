#pragma once
// Grouping: how the files of the graph become nodes (the --by option), and
// the node a file falls in.
//
// Pure functions of their arguments; safe from any number of threads.
// The system's separators ("/", and on Windows "\" too) are taken as separators in paths and roots, and names
// always use "/".

#include "DependencyGraph/DependencyAnswers.h"

#include <optional>
#include <string>

namespace DependencyGraph {

// Parses "file", "folder", "folder:N" (N a whole number >= 1) or
// "component". On anything else returns nothing and sets `error` to a
// sentence for a usage error (it names the value and the accepted forms,
// not the option).
std::optional<Grouping> parseGrouping(const std::string& value, std::string& error);

// The name of the node that `file` (a full path) belongs to under `grouping`.
// `root` is in the same form as the files (the graph's paths are absolute).
// A file below `root` is named by its path relative to root:
//   File:      the relative path ("src/ui/widget.h");
//   Folder:    its folder ("src/ui"), only the first `depth` folders when
//              depth > 0 ("src" for depth 1); "." for a file directly in root;
//   Component: the relative path without its last extension ("src/ui/widget"
//              for widget.h, widget.cpp and widget.inl; "a.pb" for a.pb.h; a
//              name that starts with its only dot, ".clang-format", is kept).
// A file outside root (found through an include folder) keeps its full path,
// with "/" separators, and the same folder or extension rule applied to it;
// the leading "/" or drive ("C:/") is kept and not counted as a folder.
std::string nodeName(const std::string& file, const std::string& root, const Grouping& grouping);

} // namespace DependencyGraph
