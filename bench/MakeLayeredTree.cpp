// orrisgate-layeredtree: writes a synthetic C++ tree whose headers include
// and use each other, for measuring the dependency pass at scale.
//
//     orrisgate-layeredtree ROOT --files N [--seed N] [--shape layered|modular]
//                           [--guards none|ifndef|once]
//
// The tree is a function of its arguments alone. ROOT (created if missing,
// expected empty) receives N files: about one in five a source (*.cpp), the
// rest headers (*.h), 200 to a folder. Every header (with no include guard
// unless --guards asks for #ifndef guards or #pragma once) defines a struct
// (every third one a class derived from it too) in namespace `lib`, whose
// members use the types of the headers it includes and, by a pointer, that
// of one more of the 300 headers before it, which it may see through its
// includes, only through its includers, or not at all.
//
// - layered: each header includes 1 to 4 of the 300 headers written before
//   it, so what a header sees through its includes grows with the tree;
// - modular: the headers form modules of 200 to 400; each includes 1 to 3
//   earlier headers of its own module and, one time in two, one header of a
//   lower module.
//
// Each source includes 1 to 4 of the 300 latest headers and uses their types
// in a function. Includes are written relative to ROOT ("d0001/h0000123.h"),
// so ROOT alone resolves them. On success one line goes to standard output:
//
//     files=F headers=H sources=S includes=I

#include <algorithm>
#include <cstdint>
#include "SeededRandom.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Random = SeededRandom;

struct Options {
    fs::path root;
    std::uint64_t seed = 1;
    std::size_t files = 10000;
    bool modular = false;
    enum class Guard { none, ifndef, once } guard = Guard::none;
};

constexpr std::size_t window = 300;   // a layered header includes from the 300 before it
constexpr std::size_t perFolder = 200;

std::string number(std::size_t value, int width)
{
    std::string text = std::to_string(value);
    return std::string(text.size() < static_cast<std::size_t>(width) ? width - text.size() : 0, '0') + text;
}

std::string headerPath(std::size_t header) { return "d" + number(header / perFolder, 4) + "/h" + number(header, 7) + ".h"; }

// `count` distinct values from [low, high), fewer when the range is smaller.
std::vector<std::size_t> pick(Random& random, std::size_t low, std::size_t high, std::size_t count)
{
    std::vector<std::size_t> chosen;
    if (high <= low)
        return chosen;
    for (std::size_t tries = 0; chosen.size() < count && tries < 4 * count; ++tries) {
        const std::size_t value = low + random.below(high - low);
        bool repeated = false;
        for (std::size_t old : chosen)
            repeated = repeated || old == value;
        if (!repeated)
            chosen.push_back(value);
    }
    return chosen;
}

void write(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out)
        throw fs::filesystem_error("cannot write", file, std::make_error_code(std::errc::io_error));
}

std::string headerText(std::size_t header, const std::vector<std::size_t>& included, std::size_t seenElsewhere,
                       Options::Guard guarded)
{
    const std::string guard = "LIB_H" + number(header, 7);
    std::string text = guarded == Options::Guard::ifndef ? "#ifndef " + guard + "\n#define " + guard + "\n"
                       : guarded == Options::Guard::once ? "#pragma once\n"
                                                         : "";
    for (std::size_t other : included)
        text += "#include \"" + headerPath(other) + "\"\n";
    text += "\nnamespace lib {\n\nstruct T" + std::to_string(header) + " {\n";
    for (std::size_t at = 0; at < included.size(); ++at)
        text += "    T" + std::to_string(included[at]) + (at % 2 ? "* " : " ") + "m" + std::to_string(at) + ";\n";
    if (seenElsewhere != header)
        text += "    T" + std::to_string(seenElsewhere) + "* other;\n";
    text += "    int value = " + std::to_string(header % 97) + ";\n};\n";
    if (header % 3 == 0)
        text += "\nclass U" + std::to_string(header) + " : public T" + std::to_string(header) +
                " {\npublic:\n    int size() const { return value; }\n};\n";
    text += "\n} // namespace lib\n";
    if (guarded == Options::Guard::ifndef)
        text += "\n#endif\n";
    return text;
}

std::string sourceText(std::size_t source, const std::vector<std::size_t>& included)
{
    std::string text;
    for (std::size_t header : included)
        text += "#include \"" + headerPath(header) + "\"\n";
    text += "\nint run" + std::to_string(source) + "()\n{\n    int sum = 0;\n";
    for (std::size_t at = 0; at < included.size(); ++at) {
        const std::string local = "x" + std::to_string(at);
        text += "    lib::T" + std::to_string(included[at]) + " " + local + ";\n    sum += " + local + ".value;\n";
    }
    text += "    return sum;\n}\n";
    return text;
}

bool parse(int argc, char** argv, Options& options)
{
    if (argc < 2 || argc % 2 != 0)
        return false;
    options.root = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const std::string value = argv[i + 1];
        if (flag == "--seed")
            options.seed = std::strtoull(value.c_str(), nullptr, 10);
        else if (flag == "--files")
            options.files = std::strtoull(value.c_str(), nullptr, 10);
        else if (flag == "--shape" && (value == "layered" || value == "modular"))
            options.modular = value == "modular";
        else if (flag == "--guards" && (value == "none" || value == "ifndef" || value == "once"))
            options.guard = value == "none" ? Options::Guard::none
                            : value == "ifndef" ? Options::Guard::ifndef
                                                : Options::Guard::once;
        else
            return false;
    }
    return options.files >= 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: orrisgate-layeredtree ROOT --files N [--seed N] [--shape layered|modular] [--guards none|ifndef|once]\n";
        return 2;
    }
    try {
        Random random(options.seed);
        std::size_t headers = 0;
        std::size_t sources = 0;
        std::size_t includes = 0;
        // Modules, for the modular shape: the first header of each.
        std::vector<std::size_t> moduleStart{0};
        std::size_t moduleEnd = 200 + random.below(201);
        for (std::size_t written = 0; written < options.files; ++written) {
            if (headers > 0 && random.below(5) == 0) {
                const auto included =
                    pick(random, headers > window ? headers - window : 0, headers, 1 + random.below(4));
                includes += included.size();
                write(options.root / ("s" + number(sources / perFolder, 4)) / ("s" + number(sources, 7) + ".cpp"),
                      sourceText(sources, included));
                ++sources;
                continue;
            }
            std::vector<std::size_t> included;
            if (!options.modular) {
                included = pick(random, headers > window ? headers - window : 0, headers, 1 + random.below(4));
            } else {
                if (headers == moduleEnd) {
                    moduleStart.push_back(headers);
                    moduleEnd = headers + 200 + random.below(201);
                }
                included = pick(random, moduleStart.back(), headers, 1 + random.below(3));
                if (moduleStart.size() > 1 && random.below(2) == 0) {
                    const std::size_t lower = random.below(moduleStart.size() - 1);
                    included.push_back(pick(random, moduleStart[lower], moduleStart[lower + 1], 1).front());
                }
            }
            const std::size_t elsewhere = headers == 0 ? 0 : headers - 1 - random.below(std::min(headers, window));
            includes += included.size();
            write(options.root / headerPath(headers), headerText(headers, included, elsewhere, options.guard));
            ++headers;
        }
        std::cout << "files=" << headers + sources << " headers=" << headers << " sources=" << sources
                  << " includes=" << includes << '\n';
    } catch (const std::exception& error) {
        std::cerr << "orrisgate-layeredtree: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
