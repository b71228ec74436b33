#include "Platform/PathSeparator.h"

std::string inDirectory(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && isPathSeparator(directory.back()))
        return directory + name;
    return directory + pathSeparator + name;
}
