// orrisgate-maketree: writes a synthetic source tree for the benchmarks.
//
//     orrisgate-maketree ROOT [--seed N] [--dirs N] [--files N] [--depth N]
//                             [--layers N]
//
// The tree is a function of its arguments alone: the same arguments give the
// same names in the same places on every machine. ROOT (created if missing,
// and expected empty) holds `dirs` directories in all, itself included, none
// deeper than `depth` below it; each holds `files` empty files named *.h,
// *.cpp or *.txt in the ratio 2:2:1. A few hidden files (dot names, half of
// them *.h), a link to a file (named *.h) and a link to a directory without
// subdirectories are added. On success one line goes to standard output:
//
//     dirs=D files=F matching=M entries=E
//
// where `matching` counts the names that '*.h' or '*.cpp' match (hidden files
// and the file link included) and `entries` everything below ROOT.
//
// With --layers N (N > 0) the files hold code with dependencies instead, and
// there are no hidden files, links or *.txt: the directories, in the order
// made, fall into N layers of equal count, and each holds `files` / 2 pairs
// name.h and name.cpp (and one more header when `files` is odd). A header
// defines one struct whose members are the structs of two headers of lower
// layers, which it includes by their paths below ROOT (so the analysis needs
// -I ROOT); a source includes its own header and uses its struct. Ten sources
// spread over the tree also include and use a header of a higher layer that
// already includes one of their folder's headers, so ten folder cycles (and
// ten component cycles) close; the files themselves stay acyclic. The line
// then ends with ` layers=N back_edges=B`.

#include "SeededRandom.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Random = SeededRandom;

struct Options {
    fs::path root;
    std::uint64_t seed = 1;
    std::size_t dirs = 100;
    std::size_t files = 20;
    std::size_t depth = 5;
    std::size_t layers = 0;
};

const char* const stems[] = {"core", "util", "net", "io", "graphics", "parser", "detail",
                             "platform", "model", "support", "table", "stream"};

struct Tally {
    std::size_t dirs = 1;
    std::size_t files = 0;
    std::size_t matching = 0;
    std::size_t entries = 0;
    std::size_t backEdges = 0;
};

bool matchesSourcePatterns(const std::string& name)
{
    auto endsWith = [&](const std::string& tail) {
        return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
    };
    return endsWith(".h") || endsWith(".cpp");
}

void touch(const fs::path& file, Tally& tally)
{
    std::ofstream created(file);
    if (!created)
        throw fs::filesystem_error("cannot create", file, std::make_error_code(std::errc::io_error));
    ++tally.entries;
    ++tally.files;
    if (matchesSourcePatterns(file.filename().string()))
        ++tally.matching;
}

bool parse(int argc, char** argv, Options& options)
{
    if (argc < 2)
        return false;
    options.root = argv[1];
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const auto value = std::strtoull(argv[i + 1], nullptr, 10);
        if (flag == "--seed")
            options.seed = value;
        else if (flag == "--dirs")
            options.dirs = value;
        else if (flag == "--files")
            options.files = value;
        else if (flag == "--depth")
            options.depth = value;
        else if (flag == "--layers")
            options.layers = value;
        else
            return false;
    }
    return argc % 2 == 0 && options.dirs >= 1 && options.depth >= 1;
}

struct Dir {
    fs::path path;
    std::size_t depth;
    bool hasSubdirs;
};

void writeFile(const fs::path& file, const std::string& text, Tally& tally)
{
    std::ofstream created(file, std::ios::binary);
    created << text;
    if (!created)
        throw fs::filesystem_error("cannot write", file, std::make_error_code(std::errc::io_error));
    ++tally.entries;
    ++tally.files;
    ++tally.matching;
}

// The layered files of --layers: see the comment at the top.
void writeCode(const Options& options, const std::vector<Dir>& dirs, Random& random,
               const std::function<std::string(const char*)>& name, Tally& tally)
{
    struct Header {
        std::string base;   // path below ROOT without ".h"
        std::string type;
        std::vector<std::size_t> uses;
    };
    std::vector<Header> headers;
    std::vector<std::vector<std::size_t>> headersOf(dirs.size());
    std::vector<std::size_t> layerStart(options.layers + 1, dirs.size());
    const auto layerOf = [&](std::size_t d) { return d * options.layers / dirs.size(); };
    for (std::size_t d = dirs.size(); d-- > 0;)
        layerStart[layerOf(d)] = d;
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        const std::string folder = fs::relative(dirs[d].path, options.root).generic_string();
        for (std::size_t i = 0; i < (options.files + 1) / 2; ++i) {
            const std::string stem = name("");
            headersOf[d].push_back(headers.size());
            headers.push_back({folder == "." ? stem : folder + "/" + stem, "T" + stem, {}});
        }
    }
    // Two uses of headers of lower layers for every header above the first layer.
    for (std::size_t d = 0; d < dirs.size(); ++d) {
        const std::size_t below = layerStart[layerOf(d)];
        for (std::size_t h : headersOf[d])
            for (int k = 0; below > 0 && k < 2; ++k) {
                const auto& lower = headersOf[random.below(below)];
                if (!lower.empty())
                    headers[h].uses.push_back(lower[random.below(lower.size())]);
            }
    }
    // The back edges: a source of the folder of a used header uses its user.
    std::vector<std::pair<std::size_t, std::size_t>> back; // (header whose source goes back, header used)
    constexpr std::size_t backEdges = 10;
    for (std::size_t b = 0; b < backEdges; ++b) {
        const std::size_t d = dirs.size() - 1 - b * dirs.size() / (2 * backEdges);
        for (std::size_t h : headersOf[d])
            if (!headers[h].uses.empty()) {
                back.emplace_back(headers[h].uses.front(), h);
                break;
            }
    }
    std::vector<std::vector<std::size_t>> goesBack(headers.size());
    for (const auto& [from, to] : back)
        goesBack[from].push_back(to);

    for (std::size_t d = 0; d < dirs.size(); ++d)
        for (std::size_t i = 0; i < headersOf[d].size(); ++i) {
            const std::size_t h = headersOf[d][i];
            const Header& header = headers[h];
            std::string text = "#ifndef " + header.type + "_H\n#define " + header.type + "_H\n\n";
            for (std::size_t u : header.uses)
                text += "#include \"" + headers[u].base + ".h\"\n";
            text += "\nstruct " + header.type + " {\n";
            for (std::size_t k = 0; k < header.uses.size(); ++k)
                text += "    " + headers[header.uses[k]].type + " part" + std::to_string(k) + ";\n";
            text += "    int value;\n};\n\n#endif\n";
            writeFile(options.root / (header.base + ".h"), text, tally);
            if (2 * i + 1 >= options.files)
                continue; // the odd header has no source

            std::string source = "#include \"" + header.base + ".h\"\n";
            for (std::size_t u : goesBack[h])
                source += "#include \"" + headers[u].base + ".h\"\n";
            source += "\nint value_of(const " + header.type + "& item)\n{\n    return item.value;\n}\n";
            for (std::size_t u : goesBack[h]) {
                source += "\nint value_of(const " + headers[u].type + "& item)\n{\n    return item.value;\n}\n";
                ++tally.backEdges;
            }
            writeFile(options.root / (header.base + ".cpp"), source, tally);
        }
}

Tally makeTree(const Options& options)
{
    Random random(options.seed);
    Tally tally;
    fs::create_directories(options.root);

    // Each new directory goes below one of those not yet at the depth limit,
    // chosen at random, so the tree is neither a list nor a flat fan.
    std::vector<Dir> dirs{{options.root, 0, false}};
    std::vector<std::size_t> open{0};
    std::size_t serial = 0;
    const std::function<std::string(const char*)> name = [&](const char* suffix) {
        return std::string(stems[random.below(std::size(stems))]) + "_" + std::to_string(++serial) + suffix;
    };
    while (dirs.size() < options.dirs) {
        const std::size_t parent = open[random.below(open.size())];
        dirs[parent].hasSubdirs = true;
        const Dir child{dirs[parent].path / name(""), dirs[parent].depth + 1, false};
        fs::create_directory(child.path);
        ++tally.dirs;
        ++tally.entries;
        if (child.depth < options.depth)
            open.push_back(dirs.size());
        dirs.push_back(child);
    }
    if (options.layers > 0) {
        writeCode(options, dirs, random, name, tally);
        return tally;
    }

    const char* const extensions[] = {".h", ".h", ".cpp", ".cpp", ".txt"};
    for (const Dir& dir : dirs)
        for (std::size_t i = 0; i < options.files; ++i)
            touch(dir.path / name(extensions[random.below(std::size(extensions))]), tally);

    // Hidden files in four directories spread over the tree.
    for (std::size_t i = 0; i < 4; ++i) {
        const fs::path& where = dirs[i * dirs.size() / 4].path;
        touch(where / (".hidden_" + std::to_string(i) + ".h"), tally);
        touch(where / (".settings_" + std::to_string(i)), tally);
    }

    // A link to a file that the patterns match, and one to a directory with no
    // subdirectories, so a finder that follows directory links still ends.
    // Both are relative, so the tree may be moved.
    const fs::path& linkHome = dirs[dirs.size() / 2].path;
    fs::path linkedFile;
    for (const auto& entry : fs::directory_iterator(dirs.back().path))
        if (entry.path().extension() == ".h")
            linkedFile = entry.path();
    if (!linkedFile.empty()) {
        fs::create_symlink(fs::relative(linkedFile, linkHome), linkHome / "linked_file.h");
        ++tally.entries;
        ++tally.matching;
    }
    for (const Dir& dir : dirs)
        if (!dir.hasSubdirs && dir.path != linkHome && dir.path != options.root) {
            fs::create_directory_symlink(fs::relative(dir.path, linkHome), linkHome / "linked_dir");
            ++tally.entries;
            break;
        }
    return tally;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "usage: orrisgate-maketree ROOT [--seed N] [--dirs N] [--files N] [--depth N] [--layers N]\n";
        return 2;
    }
    try {
        const Tally tally = makeTree(options);
        std::cout << "dirs=" << tally.dirs << " files=" << tally.files << " matching=" << tally.matching
                  << " entries=" << tally.entries;
        if (options.layers > 0)
            std::cout << " layers=" << options.layers << " back_edges=" << tally.backEdges;
        std::cout << "\n";
    } catch (const std::exception& error) {
        std::cerr << "orrisgate-maketree: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
