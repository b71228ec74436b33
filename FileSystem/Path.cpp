#include "FileSystem/Path.h"

#include "FileSystem/PlatformText.h"
#include "Platform/FileApi.h"

#include <algorithm>

namespace FileSystem {

namespace {

// The last slash, or the last backslash only when there is no slash.
std::string::size_type lastSeparator(const std::string& fileSpec)
{
    const std::string::size_type slash = fileSpec.rfind('/');
    return slash != std::string::npos ? slash : fileSpec.rfind('\\');
}

// A copy with the 26 letters from `from` on replaced by those from `to` on,
// as the "C" locale maps them; no other byte changes.
std::string mapLetters(const std::string& src, char from, char to)
{
    std::string result = src;
    for (char& c : result)
        if (c >= from && c <= from + 25)
            c = static_cast<char>(c - from + to);
    return result;
}

// A drive designator alone, "C:", names that drive's current directory, so
// "C:name" is in it (and "C:/name" would be at the drive's root).
bool isDrive(const std::string& path)
{
    const char letter = static_cast<char>(path.empty() ? 0 : path[0] | 0x20);
    return path.size() == 2 && path[1] == ':' && letter >= 'a' && letter <= 'z';
}

} // namespace

std::string Path::getFullFileSpec(const std::string& fileSpec)
{
    return readPlatformText(256, [&](std::size_t size, char* buffer) {
        char* filePart = nullptr;
        return GetFullPathNameA(fileSpec.c_str(), static_cast<DWORD>(size), buffer, &filePart);
    });
}

std::string Path::fileSpec(const std::string& path, const std::string& name)
{
    if (path.empty())
        return name;
    if (path.back() == '/' || path.back() == '\\' || isDrive(path))
        return path + name;
    if (path.find('/') != std::string::npos)
        return path + "/" + name;
    if (path.find('\\') != std::string::npos)
        return path + "\\" + name;
    return path + "/" + name;
}

std::string Path::getPath(const std::string& fileSpec)
{
    const std::string::size_type pos = lastSeparator(fileSpec);
    return pos == std::string::npos ? "." : fileSpec.substr(0, pos + 1);
}

std::string Path::getName(const std::string& fileSpec, bool withExt)
{
    const std::string::size_type pos = lastSeparator(fileSpec);
    const std::string name = pos == std::string::npos ? fileSpec : fileSpec.substr(pos + 1);
    return withExt ? name : name.substr(0, name.find('.'));
}

std::string Path::getExt(const std::string& fileSpec)
{
    const std::string::size_type dot = fileSpec.rfind('.');
    const std::string::size_type earlierSeparator = std::min(fileSpec.rfind('/'), fileSpec.rfind('\\'));
    if (dot == std::string::npos || (earlierSeparator != std::string::npos && dot < earlierSeparator))
        return {};
    return toLower(fileSpec.substr(dot + 1));
}

std::string Path::toLower(const std::string& src)
{
    return mapLetters(src, 'A', 'a');
}

std::string Path::toUpper(const std::string& src)
{
    return mapLetters(src, 'a', 'A');
}

} // namespace FileSystem
