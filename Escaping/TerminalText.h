#pragma once
// appendTerminalSafe: a name (a path, a type's name) as text that cannot
// drive a terminal, for the messages on standard error and for the text
// report when standard output is a terminal.
//
// Well-formed UTF-8 passes unchanged but for the control characters: each
// byte below 0x20, DEL (0x7F), the two bytes of each C1 control (U+0080 to
// U+009F), and every byte that is not part of a well-formed UTF-8 sequence
// becomes \xHH (HH its value in lower-case hexadecimal). A backslash is
// written \\ where the text that follows it starts with a backslash or an
// "x" (its own or an escape's), and as itself elsewhere, so that paths with
// backslashes read as they are and the text always tells back the bytes:
// "\\" is a backslash, "\x" and two digits a byte, any other "\" itself.

#include <string>
#include <string_view>

namespace Escaping {

void appendTerminalSafe(std::string& out, std::string_view name);
std::string terminalSafe(std::string_view name);

// How the text reports write names: as they are (for a file or a pipe), or
// terminal-safe (for a terminal).
enum class NameStyle { Raw, TerminalSafe };

void appendName(std::string& out, std::string_view name, NameStyle style);

} // namespace Escaping
