/*
 * Turns the text of a compilation database into one CompileUnit per entry. readCompileCommands
 * parses the JSON, takes an entry's words from its list or from splitCommand, and hands them to
 * readFlags, which fills in the unit's folders, macros and standard. Paths go through absoluteIn,
 * so a relative one is resolved against the entry's own directory. The first bad entry ends the
 * reading, and its error comes back in the result.
 */
#include "IncludeSearch/CompileCommands.h"

#include "FileSystem/Path.h"
#include "IncludeSearch/JsonValue.h"

namespace IncludeSearch {

// Walks the text once. inWord is kept apart from word so that an empty pair of quotes still yields
// an empty word. A quote that is never closed runs to the end of the text. In -DX='a b' the quoted
// part is added to the word already begun, which gives the single word -DX=a b.
std::vector<std::string> splitCommand(std::string_view command)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord)
                words.push_back(std::move(word));
            // The move leaves word in an unspecified state, so it has to be cleared before the
            // next word begins.
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        // Outside quotes a backslash takes the next character literally, even a blank. One at the
        // very end of the text is kept as an ordinary character.
        if (c == '\\' && i + 1 < command.size()) {
            word += command[++i];
        } else if (c == '\'') {
            const std::size_t close = command.find('\'', i + 1);
            const std::size_t end = close == std::string_view::npos ? command.size() : close;
            word.append(command.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == '"') {
            // Between double quotes a backslash is dropped only before the five characters listed;
            // before another one it stays, so "a\b" gives a\b.
            for (++i; i < command.size() && command[i] != '"'; ++i) {
                if (command[i] == '\\' && i + 1 < command.size() &&
                    std::string_view("\"\\$`\n").find(command[i + 1]) != std::string_view::npos)
                    ++i;
                word += command[i];
            }
        } else {
            word += c;
        }
    }
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

namespace {

// Both kinds of slash and a drive letter with a colon count on every platform, so C:/p/a.cpp is
// not joined to a directory.
bool isAbsolute(const std::string& path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() >= 2 && path[1] == ':' && ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')));
}

std::string absoluteIn(const std::string& directory, const std::string& path)
{
    if (isAbsolute(path) || directory.empty())
        return FileSystem::Path::getFullFileSpec(path);
    return FileSystem::Path::getFullFileSpec(FileSystem::Path::fileSpec(directory, path));
}

// Draft names map to the final year, so gnu++2a gives 20. An unlisted year such as c++98 gives 0,
// which readFlags takes as nothing to record.
int standardOf(std::string_view value)
{
    for (std::string_view prefix : {"c++", "gnu++"})
        if (value.substr(0, prefix.size()) == prefix) {
            const std::string_view year = value.substr(prefix.size());
            if (year == "11" || year == "0x") return 11;
            if (year == "14" || year == "1y") return 14;
            if (year == "17" || year == "1z") return 17;
            if (year == "20" || year == "2a") return 20;
            if (year == "23" || year == "2b" || year == "latest") return 23;
        }
    return 0;
}

// Whether the compiler takes flags spelled with '/' (then "/D" is a flag, not
// a path).
bool takesSlashFlags(const std::vector<std::string>& words)
{
    if (words.empty())
        return false;
    // Without a separator npos + 1 wraps to 0 and the whole word is kept. C:\bin\CL.EXE ends up as
    // cl.exe.
    std::string name = words[0].substr(words[0].find_last_of("/\\") + 1);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name == "cl" || name == "cl.exe" || name == "clang-cl" || name == "clang-cl.exe";
}

// The flags of one command that the preprocessor cares about.
void readFlags(const std::vector<std::string>& words, const std::string& directory, CompileUnit& unit)
{
    static const char* const folderFlags[] = {"-I", "-isystem", "-iquote", "-idirafter", "/I"};
    const bool slash = takesSlashFlags(words);
    for (std::size_t i = 1; i < words.size(); ++i) {
        // word stays bound to this element when i moves on to a value below, so word[1] still
        // tests the flag and not the value.
        const std::string& word = words[i];
        if (!slash && !word.empty() && word[0] == '/')
            continue;
        bool taken = false;
        for (const char* flag : folderFlags) {
            const std::string f = flag;
            if (word.compare(0, f.size(), f) != 0)
                continue;
            std::string value = word.substr(f.size());
            // A flag standing alone takes the next word, and advancing i keeps that word from
            // being read as a flag too. At the end of the command there is none, and no folder is
            // added.
            if (value.empty() && i + 1 < words.size())
                value = words[++i];
            if (!value.empty())
                unit.includeDirs.push_back(absoluteIn(directory, value));
            taken = true;
            break;
        }
        if (taken)
            continue;
        if (word.size() >= 2 && (word[0] == '-' || word[0] == '/') && (word[1] == 'D' || word[1] == 'U')) {
            std::string value = word.substr(2);
            if (value.empty() && i + 1 < words.size())
                value = words[++i];
            MacroFlag macro;
            macro.define = word[1] == 'D';
            // Only a definition is split at its first '='. TWO=2 gives the name TWO and the value
            // 2, ONE gives the value 1, and W= gives an empty value. For an undefinition the whole
            // text is the name.
            const std::size_t eq = macro.define ? value.find('=') : std::string::npos;
            macro.name = value.substr(0, eq);
            macro.value = eq == std::string::npos ? (macro.define ? "1" : "") : value.substr(eq + 1);
            if (!macro.name.empty())
                unit.macros.push_back(std::move(macro));
        } else if (word.compare(0, 5, "-std=") == 0 || word.compare(0, 5, "/std:") == 0) {
            // An unknown standard leaves the one read before it in place; among known ones the
            // last wins.
            if (const int standard = standardOf(std::string_view(word).substr(5)))
                unit.standard = standard;
        }
    }
}

} // namespace

CompileCommandsRead readCompileCommands(std::string_view text)
{
    CompileCommandsRead result;
    const JsonParse parsed = parseJson(text);
    if (!parsed.error.empty()) {
        result.error = parsed.error;
        return result;
    }
    if (parsed.value.kind != JsonValue::Kind::Array) {
        result.error = "not a list of compile commands";
        return result;
    }
    std::size_t index = 0;
    for (const JsonValue& entry : parsed.value.items) {
        ++index;
        const JsonValue* file = entry.member("file");
        const JsonValue* directory = entry.member("directory");
        const JsonValue* arguments = entry.member("arguments");
        const JsonValue* command = entry.member("command");
        // The lookups above come before this check on the kind: an entry that is no object has no
        // members, so they gave null. Units of earlier entries stay in the result beside the
        // error.
        if (entry.kind != JsonValue::Kind::Object || !file || file->kind != JsonValue::Kind::String) {
            result.error = "entry " + std::to_string(index) + " has no \"file\"";
            return result;
        }
        std::vector<std::string> words;
        // The list is preferred when both forms are present, since it needs no splitting. With
        // neither, the unit still gets its file, but no flags.
        if (arguments && arguments->kind == JsonValue::Kind::Array) {
            for (const JsonValue& word : arguments->items)
                if (word.kind == JsonValue::Kind::String)
                    words.push_back(word.string);
        } else if (command && command->kind == JsonValue::Kind::String) {
            words = splitCommand(command->string);
        }
        const std::string dir = directory && directory->kind == JsonValue::Kind::String ? directory->string : "";
        CompileUnit unit;
        unit.file = absoluteIn(dir, file->string);
        readFlags(words, dir, unit);
        result.units.push_back(std::move(unit));
    }
    return result;
}

} // namespace IncludeSearch
