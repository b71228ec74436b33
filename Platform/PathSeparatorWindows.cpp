// Windows: paths are joined with the backslash, the form full paths take
// there; the slash separates as well.
#include "Platform/PathSeparator.h"

const char pathSeparator[] = "\\";

bool isPathSeparator(char c)
{
    return c == '\\' || c == '/';
}
