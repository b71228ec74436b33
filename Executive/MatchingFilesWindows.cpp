// Windows: the standard library walks the tree and the shell's PathMatchSpecA
// matches names by the system's wildcard rules (case-insensitive; "*.*" takes
// every name). The root's full path is kept as given, a trailing separator
// included, as the system's full path names keep it (a name is joined to it
// without a second one); a subdirectory's is the root's joined with its
// relative path and folded.
#include "Executive/MatchingFiles.h"

#include "Platform/PathSeparator.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <filesystem>

std::vector<std::string> matchingFiles(const std::string& absoluteRoot, const std::vector<std::string>& patterns)
{
    namespace fs = std::filesystem;
    std::vector<std::string> all;
    std::error_code error;
    for (fs::recursive_directory_iterator it(absoluteRoot, error), end; !error && it != end; it.increment(error)) {
        if (it->is_directory(error))
            continue;
        const fs::path relative = it->path().parent_path().lexically_relative(absoluteRoot);
        const std::string directory = relative.empty() || relative == "."
                                          ? absoluteRoot
                                          : (fs::path(absoluteRoot) / relative).lexically_normal().string();
        const std::string name = it->path().filename().string();
        for (const auto& p : patterns)
            if (PathMatchSpecA(name.c_str(), p.c_str()))
                all.push_back(inDirectory(directory, name));
    }
    std::sort(all.begin(), all.end());
    return all;
}
