// Windows: the file exists, but this process holds it open with no sharing,
// so every other open fails with a sharing violation.
#include "Analyze/UnreadableFile.h"

#include <windows.h>

UnreadableFile::UnreadableFile(const std::string& path)
{
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

UnreadableFile::~UnreadableFile()
{
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr)
        CloseHandle(handle);
}
