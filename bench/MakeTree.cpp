// orrisgate-maketree: writes a synthetic source tree for the benchmarks.
//
//     orrisgate-maketree ROOT [--seed N] [--dirs N] [--files N] [--depth N]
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

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// splitmix64: a small generator whose sequence is fixed by its definition,
// unlike the standard distributions, which differ between libraries.
class Random {
public:
    explicit Random(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // A value in [0, bound); bound > 0.
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }

private:
    std::uint64_t state;
};

struct Options {
    fs::path root;
    std::uint64_t seed = 1;
    std::size_t dirs = 100;
    std::size_t files = 20;
    std::size_t depth = 5;
};

const char* const stems[] = {"core", "util", "net", "io", "graphics", "parser", "detail",
                             "platform", "model", "support", "table", "stream"};

struct Tally {
    std::size_t dirs = 1;
    std::size_t files = 0;
    std::size_t matching = 0;
    std::size_t entries = 0;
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
        else
            return false;
    }
    return argc % 2 == 0 && options.dirs >= 1 && options.depth >= 1;
}

Tally makeTree(const Options& options)
{
    Random random(options.seed);
    Tally tally;
    fs::create_directories(options.root);

    // Each new directory goes below one of those not yet at the depth limit,
    // chosen at random, so the tree is neither a list nor a flat fan.
    struct Dir {
        fs::path path;
        std::size_t depth;
        bool hasSubdirs;
    };
    std::vector<Dir> dirs{{options.root, 0, false}};
    std::vector<std::size_t> open{0};
    std::size_t serial = 0;
    auto name = [&](const char* suffix) {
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
        std::cerr << "usage: orrisgate-maketree ROOT [--seed N] [--dirs N] [--files N] [--depth N]\n";
        return 2;
    }
    try {
        const Tally tally = makeTree(options);
        std::cout << "dirs=" << tally.dirs << " files=" << tally.files << " matching=" << tally.matching
                  << " entries=" << tally.entries << "\n";
    } catch (const std::exception& error) {
        std::cerr << "orrisgate-maketree: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
