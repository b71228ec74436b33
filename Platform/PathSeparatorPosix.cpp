// POSIX: only the slash separates path components.
#include "Platform/PathSeparator.h"

const char pathSeparator[] = "/";

bool isPathSeparator(char c)
{
    return c == '/';
}
