// Windows: the program runs as a child process whose standard output is a
// pipe, read untranslated, so the caller gets the bytes a redirect would get
// (a text-mode "\n" arrives as "\r\n"). The command line is the program's
// quoted path, a blank and `arguments`, which the child's runtime splits by
// the Windows rules: double quotes group, nothing is expanded. The command
// line is UTF-8 here and reaches the child as UTF-16.
#include "TestSupport/RunProgram.h"

#include "Platform/Wtf8.h"

#include <windows.h>

#include <array>

namespace {

// Error-severity status codes (0xC0000000 and up) are the ends of processes
// that faulted or were ended by an unhandled exception.
constexpr DWORD abnormalEndCodes = 0xC0000000u;

} // namespace

// A path rooted without a drive ("/build/x.exe", as a cross build names its
// targets) would depend on the drive of the current directory, which a test
// may change; it is pinned to the drive this test program was started from.
std::string onOwnDrive(const std::string& program)
{
    if (program.empty() || (program[0] != '/' && program[0] != '\\'))
        return program;
    if (program.size() > 1 && (program[1] == '/' || program[1] == '\\'))
        return program; // a network path names its own server
    std::array<char, MAX_PATH> self{};
    const DWORD n = GetModuleFileNameA(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (n < 2 || self[1] != ':')
        return program;
    return std::string(self.data(), 2) + program;
}

const char programLineEnd[] = "\r\n";
const char nullDevice[] = "NUL";

// The runtime's rule: inside double quotes, backslashes are literal except
// before a quote, where each of them, and the quote, is escaped.
std::string quotedArgument(const std::string& argument)
{
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\');
    return q + "\"";
}

namespace {

std::wstring wide(const std::string& text)
{
    const std::u16string units = wtf8ToUtf16(text);
    return std::wstring(units.begin(), units.end());
}

// Starts `program` with `output` as its standard output; false when it
// cannot be started.
bool start(const std::string& program, const std::string& arguments, HANDLE output, PROCESS_INFORMATION& child)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring commandLine = wide("\"" + onOwnDrive(program) + "\" " + arguments);
    return CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &child) != 0;
}

// Waits for the child's end and releases it: its exit status, or -1.
int finish(PROCESS_INFORMATION& child)
{
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = 0;
    const int status =
        GetExitCodeProcess(child.hProcess, &code) && code < abnormalEndCodes ? static_cast<int>(code) : -1;
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    return status;
}

SECURITY_ATTRIBUTES inheritable()
{
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

} // namespace

ProgramResult runProgram(const std::string& program, const std::string& arguments)
{
    ProgramResult result;
    SECURITY_ATTRIBUTES attributes = inheritable();
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &attributes, 0))
        return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    PROCESS_INFORMATION child{};
    const bool started = start(program, arguments, writeEnd, child);
    // Only the child holds the write end now, so the reads below end when it does.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return result;
    }
    std::array<char, 4096> buffer;
    DWORD n = 0;
    while (ReadFile(readEnd, buffer.data(), static_cast<DWORD>(buffer.size()), &n, nullptr) && n > 0)
        result.out.append(buffer.data(), n);
    CloseHandle(readEnd);
    result.status = finish(child);
    return result;
}

int runProgramInto(const std::string& program, const std::string& arguments, const std::string& outputPath)
{
    SECURITY_ATTRIBUTES attributes = inheritable();
    const HANDLE output = CreateFileW(wide(outputPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &attributes, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE)
        return -1;
    PROCESS_INFORMATION child{};
    const bool started = start(program, arguments, output, child);
    CloseHandle(output);
    return started ? finish(child) : -1;
}
