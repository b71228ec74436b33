#pragma once
// Path: the string side of the file-system library. Static operations that
// make a spec absolute, join a directory with a name or pattern, and split a
// spec into directory, name and extension. Both "/" and the backslash are
// recognised as separators and never converted into one another; each
// operation says which it looks for first. Only getFullFileSpec consults the
// platform (and the process-wide current directory); the rest are pure
// functions. Nothing here throws.

#include <string>

namespace FileSystem {

class Path {
public:
    // The absolute form of `fileSpec`, "." and ".." folded away, whether or
    // not it names anything; however long. Empty when the platform fails.
    static std::string getFullFileSpec(const std::string& fileSpec);

    // `path` and `name` joined: directly after a trailing separator or a
    // drive alone ("C:" and "a" give "C:a", drive-relative), else
    // with "/" when `path` holds a slash (or no separator at all), else with
    // a backslash. An empty `path` gives `name` unchanged.
    static std::string fileSpec(const std::string& path, const std::string& name);

    // The directory part up to and including the last slash (the last
    // backslash only when there is no slash); "." when there is none.
    static std::string getPath(const std::string& fileSpec);

    // What follows the separator found as in getPath; without the extension
    // it ends at the name's first ".".
    static std::string getName(const std::string& fileSpec, bool withExt = true);

    // The text after the last ".", lower case; empty when there is no dot or
    // the last dot comes before the earlier of the last slash and the last
    // backslash.
    static std::string getExt(const std::string& fileSpec);

    // Copies with A-Z mapped to a-z (or the reverse); every other byte,
    // 0x80 to 0xFF included, unchanged.
    static std::string toLower(const std::string& src);
    static std::string toUpper(const std::string& src);
};

} // namespace FileSystem
