#pragma once
// CompileCommands: the translation units of a compilation database (the
// compile_commands.json that build systems write) and the flags of each that
// change what the preprocessor sees: include folders, macros, the standard.
//
// Each entry names its file relative to its "directory"; its command comes as
// "arguments" (a list of words) or "command" (one string, split as a POSIX
// shell splits words: blanks, single and double quotes, backslashes). The
// flags read are -I, -isystem, -iquote, -idirafter (joined or as the next
// word), -D and -U (joined or not, in order), -std=c++NN / gnu++NN, and the
// same spelled with '/' for compilers that take them so (/I, /D, /U,
// /std:c++NN). Everything else is ignored. Pure: no files, no threads.

#include <string>
#include <string_view>
#include <vector>

namespace IncludeSearch {

struct MacroFlag {
    bool define = true;
    std::string name;
    std::string value; // -D NAME alone: "1"
};

struct CompileUnit {
    std::string file;                     // absolute, "." and ".." folded
    std::vector<std::string> includeDirs; // absolute, in the order given
    std::vector<MacroFlag> macros;        // in the order given
    int standard = 0;                     // 11, 14, 17, 20, 23; 0 when not given
};

struct CompileCommandsRead {
    std::vector<CompileUnit> units;
    std::string error; // empty when the text is a well-formed database
};

CompileCommandsRead readCompileCommands(std::string_view text);

// The words of a command line as a POSIX shell splits them (no expansion).
std::vector<std::string> splitCommand(std::string_view command);

} // namespace IncludeSearch
