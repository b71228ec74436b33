// Windows: the standard library walks the tree, links never entered, and the
// shell's PathMatchSpecW matches names by the system's wildcard rules
// (case-insensitive; "*.*" takes every name). Names are compared as UTF-8
// (WTF-8 for names that are not valid UTF-16), as the program writes them.
// The root's full path is kept as given, a trailing separator included, as
// the system's full path names keep it; a subdirectory's is the root's joined
// with its relative path and folded.
#include "Executive/MatchingFiles.h"

#include "Platform/PathSeparator.h"
#include "Platform/Wtf8.h"

#include <windows.h>

#include <shlwapi.h>

#include <algorithm>
#include <filesystem>

namespace {

std::string utf8(const std::wstring& wide)
{
    return utf16ToWtf8(std::u16string(wide.begin(), wide.end()));
}

std::wstring wide(const std::string& text)
{
    const std::u16string units = wtf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

} // namespace

std::vector<std::string> matchingFiles(const std::string& absoluteRoot, const std::vector<std::string>& patterns)
{
    namespace fs = std::filesystem;
    const fs::path root(wide(absoluteRoot));
    std::vector<std::string> all;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // A directory link (a reparse point) is not entered, and is a file.
        const DWORD attributes = GetFileAttributesW(it->path().c_str());
        const bool reparsePoint =
            attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (reparsePoint)
            it.disable_recursion_pending();
        else if (it->is_directory(error))
            continue;
        const fs::path relative = it->path().parent_path().lexically_relative(root);
        const std::string directory =
            relative.empty() || relative == "." ? absoluteRoot : utf8((root / relative).lexically_normal().native());
        const std::wstring name = it->path().filename().native();
        for (const auto& p : patterns)
            if (PathMatchSpecW(name.c_str(), wide(p).c_str()))
                all.push_back(inDirectory(directory, utf8(name)));
    }
    std::sort(all.begin(), all.end());
    return all;
}
