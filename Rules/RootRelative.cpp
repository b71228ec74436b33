/*
 * Cuts the root folder off the front of a path that lies below it.
 */
#include "Rules/RootRelative.h"

#include "Rules/PathSeparator.h"

namespace Rules {

std::string rootRelative(const std::string& path, const std::string& root)
{
    std::string relative = path;
    std::size_t rootLength = root.size();
    while (rootLength > 0 && isPathSeparator(root[rootLength - 1]))
        --rootLength;
    // The separator test keeps the root "/work/src" from matching "/work/src2/a.h"; the size test
    // leaves a path equal to the root whole.
    if (rootLength > 0 && path.size() > rootLength + 1 && path.compare(0, rootLength, root, 0, rootLength) == 0 &&
        isPathSeparator(path[rootLength]))
        relative = path.substr(rootLength + 1);
    for (char& c : relative)
        if (isPathSeparator(c))
            c = '/';
    return relative;
}

} // namespace Rules
