// Measures the unit preprocessor: the throughput of the live text on a large
// file with few macros, the cost of a hostile macro, and how many included
// headers the shared memo spares a thousand units that include the same tree.
// Prints one line per figure.

#include "Preprocessor/InMemoryIncludeResolver.h"
#include "Preprocessor/UnitPreprocessor.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace Preprocessor;
using Clock = std::chrono::steady_clock;

namespace {

// Whole functions are appended until the text holds at least `bytes` bytes, so the result runs
// past that size by less than one function and never ends inside one. No random input is involved:
// equal sizes give equal texts.
std::string largeFile(std::size_t bytes)
{
    std::string text = "#define LIMIT 100\n#define SQUARE(x) ((x) * (x))\n#ifndef NDEBUG\n#define CHECK(c) check(c)\n"
                       "#else\n#define CHECK(c)\n#endif\n";
    // The size of the text ends the loop; `i` only numbers the functions, which keeps their names
    // distinct.
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        text += "// Computes the value number " + n + " of the table, as the caller expects it.\n";
        text += "static int compute_value_" + n + "(const std::vector<int>& values, int offset)\n{\n";
        text += "    int total = offset; /* running sum */\n";
        text += "    for (std::size_t k = 0; k < values.size(); ++k)\n        total += values[k] * " + n + ";\n";
        // Functions 0, 16, 32 and so on invoke macros, one in sixteen, so plain text dominates
        // what is measured.
        if (i % 16 == 0)
            text += "    CHECK(total < LIMIT);\n    total = SQUARE(total);\n";
        text += "    const char* name = \"compute_value_" + n + "\";\n    return total + int(name[0]);\n}\n\n";
    }
    return text;
}

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

} // namespace

int main()
{
    // Declared ahead of the cache, which is built from its reader, and so destroyed after it.
    InMemoryIncludeResolver files;
    HeaderCache cache(files.reader());
    IncludeMemo memo;

    const std::string text = largeFile(std::size_t(1) << 20);
    {
        UnitPreprocessor unit(files, cache, memo);
        // Untimed run on the same text, so that first-use costs stay out of the mean.
        unit.run("warm.cpp", text);
        const int runs = 20;
        const auto start = Clock::now();
        std::size_t out = 0;
        for (int i = 0; i < runs; ++i)
            out += unit.run("large.cpp", text).liveText.size();
        // Mean seconds for one run. The rates below count a megabyte as 1e6 bytes, so the 1 << 20
        // requested here prints as 1.0 MB.
        const double s = seconds(start) / runs;
        std::printf("live text of a %.1f MB file with few macros: %.2f ms, %.0f MB/s (output %zu bytes)\n",
                    double(text.size()) / 1e6, s * 1e3, double(text.size()) / 1e6 / s, out / runs);
    }
    for (const char* last : {"x", "}"}) {
        std::string hostile;
        // E0 to E10 each name their successor eight times, so expanding E0 in full would give 8^11
        // = 8,589,934,592 copies of the last token from a few hundred bytes of source.
        for (int i = 0; i < 11; ++i) {
            hostile += "#define E" + std::to_string(i);
            for (int k = 0; k < 8; ++k)
                hostile += " E" + std::to_string(i + 1);
            hostile += "\n";
        }
        hostile += std::string("#define E11 ") + last + "\nint v = E0;\n";
        UnitPreprocessor unit(files, cache, memo);
        const auto start = Clock::now();
        const UnitResult r = unit.run("hostile.cpp", hostile);
        std::printf("E0..E11 chain ending in '%s': %.2f ms, %zu warning(s)\n", last, seconds(start) * 1e3,
                    r.warnings.size());
    }
    {
        // 40 headers, each including the next few, guarded; 1,000 units.
        const int headers = 40;
        for (int h = 0; h < headers; ++h) {
            std::string body = "#ifndef H" + std::to_string(h) + "_H\n#define H" + std::to_string(h) + "_H\n";
            // Includes point only to higher numbers, so there is no cycle: h0 includes h1, h2 and
            // h3, h38 only h39, and h39 nothing.
            for (int k = h + 1; k < headers && k <= h + 3; ++k)
                body += "#include \"h" + std::to_string(k) + ".h\"\n";
            body += "#if defined(FEATURE) && FEATURE > 1\n#define V" + std::to_string(h) + " 2\n#else\n#define V" +
                    std::to_string(h) + " 1\n#endif\n#endif\n";
            files.add("h" + std::to_string(h) + ".h", body);
        }
        std::size_t walked = 0, fromMemo = 0;
        const auto start = Clock::now();
        // The unit is new in each round while the cache and memo persist, so work can be spared
        // across units.
        for (int u = 0; u < 1000; ++u) {
            UnitPreprocessor unit(files, cache, memo);
            // h5.h is already reached through h0.h, by way of h2.h, so this second include meets a
            // guard that is already defined. V39 comes from the far end of the tree, at least 13
            // includes below h0.h.
            const UnitResult r = unit.run("u.cpp", "#include \"h0.h\"\n#include \"h5.h\"\nint v = V39;\n");
            walked += r.headersWalked;
            fromMemo += r.headersFromMemo;
        }
        std::printf("1000 units including a tree of %d headers: %zu walked, %zu from the memo, %.1f ms in all, "
                    "memo %zu effects / %zu bytes\n",
                    headers, walked, fromMemo, seconds(start) * 1e3, memo.effectCount(), memo.bytes());
    }
    return 0;
}
