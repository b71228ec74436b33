#pragma once
// DiskIncludeSearch: the file an #include names, found on disk along
// IncludeFolders. The analysed files are known to exist without asking the
// disk; every other candidate is asked once, and the answer remembered for
// the whole run (a header included by a thousand files costs one question).
// The answer to an include as written from one folder is remembered too.
// find() is safe to call from many threads at once.

#include "IncludeSearch/IncludeFolders.h"

#include "Concurrency/StripedMap.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace IncludeSearch {

class DiskIncludeSearch {
public:
    DiskIncludeSearch(IncludeFolders folders, std::vector<std::string> analysedFiles);

    // The full path of the first candidate that exists, or nothing.
    std::optional<std::string> find(const std::string& includer, std::string_view name, bool angled) const;
    // The same for #include_next (see IncludeFolders::nextCandidates).
    std::optional<std::string> findNext(const std::string& includer, std::string_view name) const;

private:
    bool exists(const std::string& path) const;

    IncludeFolders folders;
    std::unordered_set<std::string> analysed;
    // Whether each path asked is a file on disk (in stripes: every worker
    // asks for every candidate of every include it resolves).
    mutable Concurrency::StripedMap<std::string, bool> onDisk;
    // Folder of the includer, '\n', '<' or '"', the name: the answer.
    mutable Concurrency::StripedMap<std::string, std::optional<std::string>> found;
};

} // namespace IncludeSearch
