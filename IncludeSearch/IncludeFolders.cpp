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

} // namespace IncludeSearch
