// The analyser on input that blocks, never ends, cannot be read or is too
// large: each case is built in a fresh folder beside an ordinary file, and
// the program, run as a user runs it under a watchdog, must end in time with
// the file or folder named on standard error and the right status, and the
// ordinary file still analysed.
#include "Analyze/HostileInput.h"

#include "TestSupport/TestPlatform.h"
#include "TestSupport/WatchedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

constexpr double secondsAllowed = 60;

// Standard error is in text mode on Windows.
std::string withoutCarriageReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The report's last line, without its line end.
std::string summaryLine(std::string out)
{
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out.substr(out.find_last_of('\n') + 1);
}

std::vector<HostileCase> portableCases()
{
    std::vector<HostileCase> cases;
    cases.push_back({"a ROOT that is a link to a directory is followed",
                     [](const TestFolder& tree) {
                         HostileSetup setup;
                         tree.write("real/r.h", "struct R {};\n");
                         if (!makeDirectoryLink("real", tree / "link"))
                             setup.skip = "links to directories cannot be made here";
                         setup.root = tree / "link";
                         return setup;
                     },
                     0, "1 file analysed, 1 type found", ""});
    // A sparse file: 4 GiB of nothing, then a type.
    cases.push_back({"a file of 4 GiB + 200 bytes is refused by its size",
                     [](const TestFolder& tree) {
                         HostileSetup setup;
                         setup.root = tree.path();
                         const std::string big = tree / "big.h";
                         constexpr std::uint64_t mark = std::uint64_t(4) << 30;
                         std::error_code error;
                         tree.write("big.h");
                         std::filesystem::resize_file(std::filesystem::u8path(big), mark + 200, error);
                         std::fstream file(std::filesystem::u8path(big), std::ios::in | std::ios::out | std::ios::binary);
                         if (error || !file.seekp(std::streamoff(mark + 100)) || !(file << "struct After {};\n") ||
                             !file.flush()) {
                             setup.skip = "the file system refuses a sparse file of 4 GiB";
                             return setup;
                         }
                         setup.expectedErr =
                             errLine(big + ": too large to analyse (4.0 GiB; the limit is 4 GiB - 1 byte)");
                         return setup;
                     },
                     1, "1 file analysed, 1 type found", " (1 file could not be read)"});
    return cases;
}

TEST(HostileInput, EveryCaseEndsInTimeNamesWhatWasNotReadAndAnalysesTheRest)
{
    std::vector<HostileCase> cases = portableCases();
    for (HostileCase& c : platformHostileCases())
        cases.push_back(std::move(c));
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder tree;
        tree.write("a.h", "struct A {};\n");
        const HostileSetup setup = c.make(tree);
        if (!setup.skip.empty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << setup.skip << "\n";
            continue;
        }
        TestFolder output;
        const WatchedResult run =
            runWatched(ORRISGATE_ANALYZE_EXE, {setup.root, "*.h"}, output.path(), secondsAllowed, c.unprivileged);
        if (!run.skipped.empty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << run.skipped << "\n";
            continue;
        }
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(withoutCarriageReturns(run.err), setup.expectedErr);
        const std::string summary = summaryLine(run.out);
        const std::string analysed = std::string(c.analysed) + ", ";
        EXPECT_EQ(summary.substr(0, analysed.size()), analysed) << summary;
        const std::string tail = std::string(" s") + c.problems;
        EXPECT_GE(summary.size(), tail.size());
        EXPECT_EQ(summary.substr(summary.size() - std::min(summary.size(), tail.size())), tail) << summary;
    }
}

} // namespace
