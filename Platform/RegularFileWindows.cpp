// Windows: opened through the wide API under the prefixed path, so that a
// name such as NUL.h or CON.h names the file in the directory and not a
// device, and checked to be a disk file before anything is read. Links and
// other reparse points are followed, as on POSIX.
#include "Platform/RegularFile.h"

#include "Platform/CallsWindows.h"
#include "Platform/ErrorText.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <limits>
#include <new>

namespace {

ReadResult failed(DWORD error)
{
    return ReadResult{ReadOutcome::Failed, errorText(error), 0};
}

ReadResult outcome(ReadOutcome what, std::uint64_t size = 0)
{
    return ReadResult{what, {}, size};
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle()
    {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
    HANDLE get() const { return handle; }

private:
    HANDLE handle;
};

} // namespace

ReadResult readRegularFile(const std::string& path, std::uint64_t limit, FileContents& contents)
{
    contents = FileContents{};
    const std::wstring name = WindowsCalls::systemPath(path);
    const Handle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return failed(GetLastError());
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return outcome(ReadOutcome::NotRegular);
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(file.get(), &information) &&
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return outcome(ReadOutcome::NotRegular);
    LARGE_INTEGER reported;
    if (!GetFileSizeEx(file.get(), &reported))
        return failed(GetLastError());
    const auto size = static_cast<std::uint64_t>(reported.QuadPart);
    if (size > limit || size > std::numeric_limits<std::size_t>::max() / 2)
        return outcome(ReadOutcome::TooLarge, size);

    // A buffer that cannot be had is the run's failure, not the file's.
    std::unique_ptr<char[]> bytes(new char[size == 0 ? 1 : std::size_t(size)]);
    std::size_t got = 0;
    while (got < size) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(size - got, std::uint64_t(1) << 30));
        DWORD n = 0;
        if (!ReadFile(file.get(), bytes.get() + got, want, &n, nullptr))
            return failed(GetLastError());
        if (n == 0)
            break; // shrunk since it was opened
        got += n;
    }
    if (got == size) {
        char probe;
        DWORD n = 0;
        if (!ReadFile(file.get(), &probe, 1, &n, nullptr))
            return failed(GetLastError());
    }
    contents.bytes = std::move(bytes);
    contents.size = got;
    return outcome(ReadOutcome::Read);
}
