// orrisgate-deps-bench: times the dependency pass alone on a tree.
//
//     orrisgate-deps-bench ROOT [--jobs N]
//
// Reads every *.h and *.cpp below ROOT, extracts each file's types and
// includes from its text as written (no preprocessing: meant for the trees
// of orrisgate-layeredtree, which hold no macros), merges them into the type
// table, then builds the dependency analysis and runs it over every file on
// N threads (default 8), as `--deps` does after its type pass. One line goes
// to standard output:
//
//     files=F edges=E uses=U digest=D read_s=R build_s=B deps_s=S
//
// `digest` is a hash of every file's result (targets, names, lines and
// include chains), so that two builds can be compared on the same tree.

#include "Dependencies/DependencyAnalysis.h"
#include "TypeExtraction/TypeExtractor.h"
#include "TypeTable/TypeTable.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// FNV-1a over the words of a result.
struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    void add(const std::string& text)
    {
        for (unsigned char c : text)
            value = (value ^ c) * 1099511628211ull;
        value = (value ^ 0xff) * 1099511628211ull;
    }
    void add(std::uint64_t number) { add(std::to_string(number)); }
};

template <class Work> void onThreads(std::size_t jobs, std::size_t count, Work work)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            for (std::size_t at = next++; at < count; at = next++)
                work(at);
        });
    for (auto& thread : threads)
        thread.join();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::cerr << "usage: orrisgate-deps-bench ROOT [--jobs N]\n";
        return 2;
    }
    const std::size_t jobs = argc == 4 ? std::max<std::size_t>(1, std::strtoull(argv[3], nullptr, 10)) : 8;
    const std::string root = fs::absolute(argv[1]).lexically_normal().string();

    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto extension = entry.path().extension();
        if (entry.is_regular_file() && (extension == ".h" || extension == ".cpp"))
            paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    std::vector<TypeExtraction::FileTypes> extracted(paths.size());
    onThreads(jobs, paths.size(), [&](std::size_t at) { extracted[at] = TypeExtraction::extractTypes(readAll(paths[at])); });
    TypeTable::TypeTable table;
    for (std::size_t at = 0; at < paths.size(); ++at)
        table.add(paths[at], std::move(extracted[at]));
    const std::vector<TypeTable::TypeEntry> types = table.finish();
    const double readSeconds = seconds(start);

    start = std::chrono::steady_clock::now();
    const Dependencies::DependencyAnalysis analysis(types, table, root, {});
    const double buildSeconds = seconds(start);

    start = std::chrono::steady_clock::now();
    std::vector<Dependencies::FileDependencies> results(paths.size());
    onThreads(jobs, paths.size(), [&](std::size_t at) { results[at] = analysis.analyzeFile(paths[at], readAll(paths[at])); });
    const double depsSeconds = seconds(start);

    Digest digest;
    std::size_t edges = 0;
    std::size_t uses = 0;
    for (const auto& result : results) {
        digest.add(result.file);
        for (const auto& dependency : result.dependsOn) {
            ++edges;
            digest.add(dependency.file);
            for (const auto& use : dependency.evidence.uses) {
                digest.add(use.type);
                for (std::uint32_t line : use.lines) {
                    digest.add(line);
                    ++uses;
                }
            }
            if (dependency.evidence.via) {
                digest.add(dependency.evidence.via->line);
                for (const auto& step : dependency.evidence.via->chain)
                    digest.add(step);
            }
        }
    }
    std::cout << "files=" << paths.size() << " edges=" << edges << " uses=" << uses << " digest=" << std::hex
              << digest.value << std::dec << " read_s=" << readSeconds << " build_s=" << buildSeconds
              << " deps_s=" << depsSeconds << '\n';
    return 0;
}
