/*
 * Parses the grouping option and works out which node a file belongs to. nodeName() first turns
 * separators into "/" and tries to make the path relative to the root; an empty result marks a
 * file outside it, which keeps its full path. The chosen name then goes through the folder or
 * extension rule, or is returned as it is. The helpers look only for "/", so the conversion has to
 * come first.
 */
#include "DependencyGraph/Grouping.h"

#include "Platform/PathSeparator.h"

#include <algorithm>

namespace DependencyGraph {

namespace {

// The system's separators as "/" (on POSIX a backslash is part of a name).
std::string withSlashes(std::string path)
{
    for (char& c : path)
        if (isPathSeparator(c))
            c = '/';
    return path;
}

// The part of `path` that names no folder: leading slashes, or a drive and
// the slashes after it.
std::size_t prefixLength(const std::string& path)
{
    std::size_t start = 0;
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        start = 2;
    while (start < path.size() && path[start] == '/')
        ++start;
    return start;
}

// `file` relative to `root`, or empty when it is not below root.
std::string relativeTo(const std::string& file, std::string root)
{
    // Trailing slashes are dropped so that "/r/" and "/r" act alike, but a root that is all
    // prefix, such as "/" or "C:/", keeps its slash.
    while (root.size() > 1 && root.back() == '/' && root.size() > prefixLength(root))
        root.pop_back();
    if (root.empty() || file.size() <= root.size() || file.compare(0, root.size(), root) != 0)
        return {};
    if (root.back() == '/')
        return file.substr(root.size());
    if (file[root.size()] != '/')
        return {}; // "/a/bc" is not below "/a/b"
    return file.substr(root.size() + 1);
}

std::string folderName(const std::string& path, std::size_t depth, bool relative)
{
    const std::size_t prefix = relative ? 0 : prefixLength(path);
    const std::size_t lastSlash = path.rfind('/');
    // No folder is left to name: "main.cpp" inside the root gives ".", while "/stdio.h" outside it
    // gives its prefix "/".
    if (lastSlash == std::string::npos || lastSlash < prefix)
        return relative ? "." : path.substr(0, prefix);
    std::string folder = path.substr(0, lastSlash);
    if (depth == 0)
        return folder;
    // The search starts after the prefix, so that is not counted. For "/usr/include/sys" and depth
    // 1 the next slash is at 4, `end` becomes 5 and the result is "/usr".
    std::size_t end = prefix;
    for (std::size_t kept = 0; kept < depth; ++kept) {
        const std::size_t next = folder.find('/', end);
        // Fewer folders than `depth`: the whole folder path is the name.
        if (next == std::string::npos)
            return folder;
        end = next + 1;
    }
    return folder.substr(0, end - 1);
}

std::string withoutExtension(const std::string& path)
{
    const std::size_t lastSlash = path.rfind('/');
    const std::size_t nameStart = lastSlash == std::string::npos ? 0 : lastSlash + 1;
    const std::size_t dot = path.rfind('.');
    // The last dot is no extension when it lies in a folder, as in "v1.2/Makefile", or starts the
    // file name.
    if (dot == std::string::npos || dot <= nameStart)
        return path;
    return path.substr(0, dot);
}

} // namespace

std::optional<Grouping> parseGrouping(const std::string& value, std::string& error)
{
    Grouping grouping;
    if (value == "file") {
        grouping.kind = Grouping::Kind::File;
        return grouping;
    }
    if (value == "component") {
        grouping.kind = Grouping::Kind::Component;
        return grouping;
    }
    if (value == "folder") {
        grouping.kind = Grouping::Kind::Folder;
        return grouping;
    }
    const std::string folderPrefix = "folder:";
    if (value.compare(0, folderPrefix.size(), folderPrefix) == 0) {
        const std::string digits = value.substr(folderPrefix.size());
        std::size_t depth = 0;
        // Nine digits at most keep the depth below 10^9, so a number that passes has not
        // overflowed.
        bool valid = !digits.empty() && digits.size() <= 9;
        for (char c : digits) {
            if (c < '0' || c > '9') {
                valid = false;
                break;
            }
            depth = depth * 10 + std::size_t(c - '0');
        }
        // Zero is refused here because depth 0 already means the whole folder path, which is
        // written "folder".
        if (valid && depth >= 1) {
            grouping.kind = Grouping::Kind::Folder;
            grouping.depth = depth;
            return grouping;
        }
        error = "the folder depth in \"" + value + "\" must be a whole number of at least 1 (folder:N)";
        return std::nullopt;
    }
    error = "unknown grouping \"" + value + "\" (file, folder, folder:N or component)";
    return std::nullopt;
}

std::string nodeName(const std::string& file, const std::string& root, const Grouping& grouping)
{
    const std::string path = withSlashes(file);
    std::string relative = relativeTo(path, withSlashes(root));
    const bool inside = !relative.empty();
    // Both choices are named variables, so the reference binds to one of them without a copy.
    const std::string& name = inside ? relative : path;
    switch (grouping.kind) {
    case Grouping::Kind::File:
        return name;
    case Grouping::Kind::Folder:
        return folderName(name, grouping.depth, inside);
    case Grouping::Kind::Component:
        return withoutExtension(name);
    }
    return name;
}

} // namespace DependencyGraph
