#pragma once
// Test support: picks values out of captured log text.

#include <string>
#include <vector>

// The text that follows each occurrence of `prefix`, up to (not including) the
// first character of `stops` or the end of `text`.
inline std::vector<std::string> textsAfter(const std::string& text, const std::string& prefix,
                                           const std::string& stops = "\n")
{
    std::vector<std::string> found;
    for (auto pos = text.find(prefix); pos != std::string::npos; pos = text.find(prefix, pos + 1)) {
        const auto begin = pos + prefix.size();
        const auto end = text.find_first_of(stops, begin);
        found.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
    }
    return found;
}

// How often `needle` occurs in `text`, overlaps included.
inline size_t occurrences(const std::string& text, const std::string& needle)
{
    size_t n = 0;
    for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
        ++n;
    return n;
}
