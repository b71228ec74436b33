// Windows: "/" and "\" both separate folders; a path is absolute when it
// starts with a drive and a separator, or with a separator (the current
// drive's root, or two of them for a share).
#include "Rules/PathSeparator.h"
#include "Rules/RootRelative.h"

namespace Rules {

bool isPathSeparator(char c) { return c == '/' || c == '\\'; }

bool isAbsolutePath(const std::string& path)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && isPathSeparator(path[2]))
        return true;
    return !path.empty() && isPathSeparator(path[0]);
}

} // namespace Rules
