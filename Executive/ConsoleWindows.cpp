// Windows: the wide command line, a buffered standard output and the UTF-8
// output code page.
#include "Executive/Console.h"

#include "Platform/Wtf8.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>

namespace {
// Large enough for any text the program writes at once.
constexpr std::size_t outputBuffer = 1 << 16;
}

// Without a buffer the C runtime hands an unbuffered stream (a console, NUL)
// to the system one character at a time.
ProgramConsole::ProgramConsole()
{
    std::setvbuf(stdout, nullptr, _IOFBF, outputBuffer);
    const UINT current = GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
        previousCodePage = current;
}

ProgramConsole::~ProgramConsole()
{
    std::fflush(stdout);
    if (previousCodePage != 0)
        SetConsoleOutputCP(previousCodePage);
}

// The runtime's own argv is in the ANSI code page, which cannot hold every
// name; it is the fallback only when the wide command line cannot be split.
std::vector<std::string> commandLineArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(utf16ToWtf8(std::u16string(wide[i], wide[i] + std::wcslen(wide[i]))));
    LocalFree(wide);
    return arguments;
}
