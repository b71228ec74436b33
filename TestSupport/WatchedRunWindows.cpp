// Windows: a child process with both streams in files; the wait for its end
// is bounded, and a child still running then is terminated. There are no
// users to drop rights to, so asUnprivileged changes nothing.
#include "TestSupport/WatchedRun.h"

#include "Platform/Wtf8.h"
#include "TestSupport/RunProgram.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string units = wtf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

HANDLE createOutput(const std::string& path)
{
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    // Lets the child inherit the handle; without it the child could not write to the file although
    // its startup data names it.
    attributes.bInheritHandle = TRUE;
    return CreateFileW(wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &attributes, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string contentsOf(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

WatchedResult runWatched(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& outputFolder, double seconds, bool)
{
    WatchedResult result;
    const std::string outPath = outputFolder + "\\watched.out", errPath = outputFolder + "\\watched.err";
    const HANDLE out = createOutput(outPath);
    const HANDLE err = createOutput(errPath);
    std::string commandLine = "\"" + onOwnDrive(program) + "\"";
    for (const std::string& argument : arguments)
        commandLine += " " + quotedArgument(argument);
    std::wstring wideLine = wide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION child{};
    // CreateProcessW is reached only when both files are open. Its TRUE argument turns on handle
    // inheritance, and it needs a writable command line, hence &wideLine[0].
    const bool started = out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE &&
                         CreateProcessW(nullptr, &wideLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                        &child) != 0;
    // The child holds its own inherited copies, so the parent's are closed whether or not the
    // start succeeded.
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    // A program that did not start leaves the defaults: status -1, no output, timedOut false.
    if (!started)
        return result;
    // The limit is converted to whole milliseconds: 2.5 seconds become 2500.
    if (WaitForSingleObject(child.hProcess, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0) {
        result.timedOut = true;
        TerminateProcess(child.hProcess, 1);
        // TerminateProcess only asks for the end and returns at once; this wait makes sure the
        // child is gone before its files are read.
        WaitForSingleObject(child.hProcess, INFINITE);
    }
    DWORD code = 0;
    // Codes from 0xC0000000 up are what a crash leaves, such as 0xC0000005 for an access
    // violation. They keep status -1, as a child killed by a signal does on POSIX.
    if (!result.timedOut && GetExitCodeProcess(child.hProcess, &code) && code < 0xC0000000u)
        result.status = static_cast<int>(code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    result.out = contentsOf(outPath);
    result.err = contentsOf(errPath);
    return result;
}
