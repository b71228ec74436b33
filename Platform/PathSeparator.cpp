/*
 * Joins a name to a directory and cuts a root off a path, with isPathSeparator deciding what
 * separates.
 */
#include "Platform/PathSeparator.h"

std::string inDirectory(const std::string& directory, const std::string& name)
{
    if (!directory.empty() && isPathSeparator(directory.back()))
        return directory + name;
    return directory + pathSeparator + name;
}

std::string relativeName(const std::string& file, const std::string& root)
{
    std::string name = file;
    // A file equal to the root is not shortened, so the result is not empty.
    if (file.size() > root.size() && file.compare(0, root.size(), root) == 0) {
        std::size_t start = root.size();
        if (isPathSeparator(file[start]))
            ++start;
        else if (!root.empty() && !isPathSeparator(root.back()))
            start = 0; // "/a/bc" is not below "/a/b"
        name = file.substr(start);
    }
    // Also applies to files outside the root.
    for (char& c : name)
        if (isPathSeparator(c))
            c = '/';
    return name;
}
