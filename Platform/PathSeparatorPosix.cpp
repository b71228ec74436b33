// POSIX: only the slash separates path components.
#include "Platform/PathSeparator.h"

const char pathSeparator[] = "/";

bool isPathSeparator(char c)
{
    return c == '/';
}

bool isAbsolutePath(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}
