// POSIX: "/" alone separates folders; a path is absolute when it starts with one.
#include "Rules/PathSeparator.h"
#include "Rules/RootRelative.h"

namespace Rules {

bool isPathSeparator(char c) { return c == '/'; }

bool isAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

} // namespace Rules
