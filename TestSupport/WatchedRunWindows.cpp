// Windows: a child process whose collected streams are pipes, each read by a
// thread of its own so that neither can fill and block the child; the wait
// for its end is bounded, and a child still running then is terminated. The
// command line is UTF-8 here and reaches the child as UTF-16. A full device,
// a closed descriptor 1, SIGPIPE and an address-space limit have no
// counterpart that a child can be started with, and there are no users to
// drop rights to.
#include "TestSupport/WatchedRun.h"

#include "Platform/CallsWindows.h"
#include "Platform/ErrorText.h"
#include "TestSupport/RunProgram.h"

#include <windows.h>

#include <algorithm>
#include <thread>

namespace {

// Error-severity status codes (0xC0000000 and up) are the ends of processes
// that faulted or were ended by an unhandled exception.
constexpr DWORD abnormalEndCodes = 0xC0000000u;

class Handle {
public:
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle; }
    HANDLE* receive() { return &handle; }
    bool valid() const { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    void reset(HANDLE to = nullptr)
    {
        if (valid())
            CloseHandle(handle);
        handle = to;
    }

private:
    HANDLE handle = nullptr;
};

SECURITY_ATTRIBUTES inheritable()
{
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

// A pipe whose write end the child inherits and whose read end it does not.
bool makePipe(Handle& readEnd, Handle& writeEnd)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    if (!CreatePipe(readEnd.receive(), writeEnd.receive(), &attributes, 0))
        return false;
    SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
    return true;
}

// Reads `from` into `text` until every writer has closed it.
std::thread reader(const Handle& from, std::string& text)
{
    if (!from.valid())
        return std::thread();
    const HANDLE handle = from.get();
    return std::thread([handle, &text] {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0)
            text.append(buffer, n);
    });
}

std::string commandLineOf(const std::string& program, const WatchedRun& run)
{
    std::string line = "\"" + onOwnDrive(program) + "\"";
    if (run.commandLine)
        return line + " " + *run.commandLine;
    for (const std::string& argument : run.arguments)
        line += " " + quotedArgument(argument);
    return line;
}

} // namespace

WatchedResult runWatched(const std::string& program, const WatchedRun& run)
{
    WatchedResult result;
    if (run.addressSpaceLimit != 0 || run.output == ChildOutput::FullDevice || run.output == ChildOutput::Closed ||
        run.output == ChildOutput::BrokenPipeIgnored) {
        result.ending = RunEnding::Unsupported;
        result.notRunWhy = "a full device, a closed standard output, SIGPIPE and address-space limits are POSIX's";
        return result;
    }
    Handle errRead, errWrite, outRead, outWrite;
    if (!makePipe(errRead, errWrite) || (run.output == ChildOutput::Collected && !makePipe(outRead, outWrite))) {
        result.notRunWhy = "cannot make a pipe: " + errorText(GetLastError());
        return result;
    }
    if (run.output != ChildOutput::Collected) {
        const std::string path = run.output == ChildOutput::IntoFile ? run.outputFile : std::string(nullDevice);
        SECURITY_ATTRIBUTES attributes = inheritable();
        outWrite.reset(CreateFileW(WindowsCalls::wideText(path).c_str(), GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, &attributes, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!outWrite.valid()) {
            result.notRunWhy = "cannot open " + path + ": " + errorText(GetLastError());
            return result;
        }
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite.get();
    startup.hStdError = errWrite.get();
    std::wstring line = WindowsCalls::wideText(commandLineOf(program, run));
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
        result.notRunWhy = "cannot start " + program + ": " + errorText(GetLastError());
        return result;
    }
    Handle process, thread;
    process.reset(child.hProcess);
    thread.reset(child.hThread);
    // Only the child holds the write ends now, so the reads end when it does.
    outWrite.reset();
    errWrite.reset();
    std::thread outReader = reader(outRead, result.out);
    std::thread errReader = reader(errRead, result.err);

    const auto limit = std::min<long long>(run.deadline.count(), INFINITE - 1);
    if (WaitForSingleObject(process.get(), static_cast<DWORD>(limit)) != WAIT_OBJECT_0) {
        result.ending = RunEnding::TimedOut;
        TerminateProcess(process.get(), 1);
        WaitForSingleObject(process.get(), INFINITE);
    }
    if (outReader.joinable())
        outReader.join();
    if (errReader.joinable())
        errReader.join();
    if (result.ending == RunEnding::TimedOut)
        return result;
    DWORD code = 0;
    if (GetExitCodeProcess(process.get(), &code) && code < abnormalEndCodes) {
        result.ending = RunEnding::Exited;
        result.status = static_cast<int>(code);
    } else {
        result.ending = RunEnding::Abnormal;
    }
    return result;
}
