// Windows: the child's runtime splits the command line by the Windows rules
// (double quotes group, nothing is expanded), and a console program writes
// its standard output in text mode, which arrives untranslated.
#include "TestSupport/RunProgram.h"

#include <windows.h>

#include <array>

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
