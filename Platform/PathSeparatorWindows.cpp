// Windows: paths are joined with the backslash, the form full paths take
// there; the slash separates as well.
#include "Platform/PathSeparator.h"

const char pathSeparator[] = "\\";

bool isPathSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isAbsolutePath(const std::string& path)
{
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && isPathSeparator(path[2]))
        return true;
    return !path.empty() && isPathSeparator(path[0]);
}
