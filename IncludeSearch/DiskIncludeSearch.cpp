#include "IncludeSearch/DiskIncludeSearch.h"

#include "FileSystem/Directory.h"
#include "FileSystem/File.h"
#include "FileSystem/Path.h"

namespace IncludeSearch {

// The analysed files are compared as plain strings with the candidates, so they must be spelled as
// full paths in the same form.
DiskIncludeSearch::DiskIncludeSearch(IncludeFolders folders, std::vector<std::string> analysedFiles)
    : folders(std::move(folders)), analysed(analysedFiles.begin(), analysedFiles.end())
{
}

std::optional<std::string> DiskIncludeSearch::find(const std::string& includer, std::string_view name,
                                                   bool angled) const
{
    std::string key = FileSystem::Path::getPath(includer);
    key += '\n';
    key += angled ? '<' : '"';
    key += name;
    if (const std::optional<std::string>* known = found.find(key))
        return *known;
    std::optional<std::string> answer;
    for (std::string& candidate : folders.candidates(includer, name, angled))
        if (exists(candidate)) {
            answer = std::move(candidate);
            break;
        }
    found.insert(key, answer);
    return answer;
}

std::optional<std::string> DiskIncludeSearch::findNext(const std::string& includer, std::string_view name) const
{
    // Rare enough to be searched each time.
    for (std::string& candidate : folders.nextCandidates(includer, name))
        if (exists(candidate) && candidate != includer)
            return std::move(candidate);
    return std::nullopt;
}

bool DiskIncludeSearch::exists(const std::string& path) const
{
    if (analysed.count(path))
        return true;
    if (const bool* known = onDisk.find(path))
        return *known;
    // Asked outside the lock: two threads may ask about one path at once, and
    // both get the same answer. A folder is no header.
    const bool found = FileSystem::File::exists(path) && !FileSystem::Directory::exists(path);
    onDisk.insert(path, found);
    return found;
}

} // namespace IncludeSearch
