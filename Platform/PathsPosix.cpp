// POSIX: full path names and the current directory. Full paths are folded
// lexically: nothing on disk is looked at and no link is followed. Neither
// has a length limit.
#include "Platform/BufferText.h"
#include "Platform/DirectoryChainPosix.h"
#include "Platform/FileApi.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The current directory, however long; empty when it cannot be read.
std::string currentDirectory()
{
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.data();
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart)
{
    if (lpFileName == nullptr || *lpFileName == '\0')
        return 0;
    if (DirectoryChain::isFolded(lpFileName)) {
        // Already in full form, as every path of a walk is: no copy of its components.
        const std::string full = lpFileName;
        const DWORD result = deliverText(full, nBufferLength, lpBuffer);
        if (lpFilePart != nullptr && result < nBufferLength)
            *lpFilePart = full.size() == 1 ? nullptr : lpBuffer + full.rfind('/') + 1;
        return result;
    }
    std::string joined;
    if (*lpFileName != '/') {
        joined = currentDirectory();
        if (joined.empty())
            return 0;
        joined += '/';
    }
    joined += lpFileName;

    std::vector<std::string> components;
    for (std::string::size_type start = 0; start <= joined.size();) {
        std::string::size_type end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        const std::string component = joined.substr(start, end - start);
        if (component == "..") {
            if (!components.empty())
                components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.push_back(component);
        }
        start = end + 1;
    }
    std::string full;
    for (const std::string& component : components)
        full += '/' + component;
    if (full.empty())
        full = "/";

    const DWORD result = deliverText(full, nBufferLength, lpBuffer);
    if (lpFilePart != nullptr && result < nBufferLength)
        *lpFilePart = components.empty() ? nullptr : lpBuffer + (full.size() - components.back().size());
    return result;
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer)
{
    const std::string current = currentDirectory();
    return current.empty() ? 0 : deliverText(current, nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName)
{
    if (lpPathName == nullptr || *lpPathName == '\0')
        return 0;
    if (std::strlen(lpPathName) < PATH_MAX)
        return chdir(lpPathName) == 0;
    const DirectoryChain::Descriptor directory(DirectoryChain::openDirectory(lpPathName));
    return directory.valid() && fchdir(directory.get()) == 0;
}
