#pragma once
// Test support: runs the built program with a command line and collects what
// it writes to standard output and its exit status. Blocks until it ends.

#include <string>

struct ProgramResult {
    std::string out; // standard output, byte for byte
    int status = -1; // exit status, or -1 when the program did not exit normally
};

// `arguments` is appended to the program's path as a command line: on POSIX a
// shell's, so callers quote what the shell must not expand; on Windows the
// child's runtime splits it, double quotes grouping words, nothing expanded.
ProgramResult runProgram(const std::string& program, const std::string& arguments);

// The same with standard output going to the file `outputPath` (UTF-8; the
// null device too); the exit status, or -1.
int runProgramInto(const std::string& program, const std::string& arguments, const std::string& outputPath);

// On Windows, `program` with a path rooted without a drive ("/build/x.exe", as
// a cross build names its targets) pinned to the drive this test program was
// started from, so that it does not depend on the current drive; unchanged
// elsewhere.
std::string onOwnDrive(const std::string& program);

// The null device: where output goes to be discarded.
extern const char nullDevice[];

// `argument` quoted for that command line, so the program receives it as one
// argument, unchanged and unexpanded.
std::string quotedArgument(const std::string& argument);

// What each "\n" that the program writes to standard output arrives as: "\n"
// on POSIX; "\r\n" on Windows, where a console program writes in text mode.
extern const char programLineEnd[];

// `text`, written by the program, as its standard output delivers it: each
// "\n" replaced by programLineEnd.
std::string asReceived(const std::string& text);
