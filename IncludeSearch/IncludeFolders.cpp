/*
 * Builds the ordered lists of paths at which an included file may lie, without asking whether they
 * exist. The constructor brings the root and the folders to full form once, and both methods join
 * the name to them and fold the result. That common form is what lets nextCandidates recognise the
 * includer by comparing strings.
 */
#include "IncludeSearch/IncludeFolders.h"

#include "FileSystem/Path.h"

namespace IncludeSearch {

IncludeFolders::IncludeFolders(const std::string& rootFolder, const std::vector<std::string>& includeDirs)
    : root(FileSystem::Path::getFullFileSpec(rootFolder))
{
    for (const std::string& dir : includeDirs)
        dirs.push_back(FileSystem::Path::getFullFileSpec(dir));
}

std::vector<std::string> IncludeFolders::candidates(const std::string& includer, std::string_view name,
                                                    bool angled) const
{
    std::vector<std::string> out;
    if (name.empty())
        return out;
    const std::string spelled(name);
    const auto add = [&](const std::string& folder) {
        if (!folder.empty())
            out.push_back(FileSystem::Path::getFullFileSpec(FileSystem::Path::fileSpec(folder, spelled)));
    };
    // With the root /p, the folder /p/inc and the includer /p/src/a.cpp, a quoted x.h gives
    // /p/src/x.h, /p/x.h, /p/inc/x.h; an angled one gives /p/inc/x.h, /p/x.h.
    if (!angled) {
        add(FileSystem::Path::getPath(includer));
        add(root);
    }
    for (const std::string& dir : dirs)
        add(dir);
    if (angled)
        add(root);
    return out;
}

std::vector<std::string> IncludeFolders::nextCandidates(const std::string& includer, std::string_view name) const
{
    std::vector<std::string> out;
    if (name.empty())
        return out;
    const std::string spelled(name);
    const auto in = [&](const std::string& folder) {
        return FileSystem::Path::getFullFileSpec(FileSystem::Path::fileSpec(folder, spelled));
    };
    // The folder the includer was found in is the one that gives its path
    // for the same name (a header of that name including the next one).
    std::size_t first = 0;
    // The first matching folder counts. If it has index 0, the search goes on at 1; without a
    // match, first stays 0.
    for (std::size_t i = 0; i < dirs.size(); ++i)
        if (in(dirs[i]) == includer) {
            first = i + 1;
            break;
        }
    for (std::size_t i = first; i < dirs.size(); ++i)
        out.push_back(in(dirs[i]));
    if (!root.empty())
        out.push_back(in(root));
    return out;
}

} // namespace IncludeSearch
