// Windows: the child is started with CreateProcessW and a command line
// quoted so that its runtime splits it back into the same words; only
// process creation, pipes and waiting belong here.
#include "Platform/CallsWindows.h"
#include "Rules/GitRun.h"

#include <windows.h>

namespace Rules {

namespace {

// `word` as one argument of a command line, as CommandLineToArgvW and the C
// runtime read it: quoted when it holds a blank, a quote or nothing, each
// quote escaped, and the backslashes before a quote (or the closing one)
// doubled.
std::string quoted(const std::string& word)
{
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos)
        return word;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (char c : word) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        text.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, '\\');
    return text + "\"";
}

std::string systemMessage(DWORD code)
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

} // namespace

GitRun runGit(const std::vector<std::string>& arguments, const GitOutput& output)
{
    GitRun run;
    std::string line = "git";
    for (const std::string& argument : arguments)
        line += " " + quoted(argument);
    std::wstring command = WindowsCalls::wideText(line);

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        run.why = "cannot make a pipe: " + systemMessage(GetLastError());
        return run;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    startup.hStdOutput = writeEnd;
    startup.hStdError = nul;
    PROCESS_INFORMATION child{};
    const BOOL created = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &child);
    const DWORD createError = created ? 0 : GetLastError();
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE)
        CloseHandle(nul);
    if (!created) {
        CloseHandle(readEnd);
        run.missing = createError == ERROR_FILE_NOT_FOUND || createError == ERROR_PATH_NOT_FOUND;
        run.why = run.missing ? "git is not installed (no git on PATH)" : "cannot start git: " + systemMessage(createError);
        return run;
    }
    run.started = true;
    CloseHandle(child.hThread);

    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got != 0)
        if (!output(buffer, got))
            break;
    CloseHandle(readEnd);

    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    run.status = GetExitCodeProcess(child.hProcess, &status) ? static_cast<int>(status) : -1;
    CloseHandle(child.hProcess);
    return run;
}

} // namespace Rules
