// Reports formatted in chunks on a pool against the same reports formatted
// on one thread: the same bytes at every chunk boundary, a failing chunk
// passed on, and the type report's two forms on a table with the names that
// make columns and escapes hard.
#include "Analyze/OrderedChunks.h"
#include "Analyze/TypeReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Analyze;

namespace {

// Item i is a line whose length varies with i, so that a chunk written out
// of place or twice changes the bytes.
void formatItems(std::string& text, std::size_t begin, std::size_t end)
{
    for (std::size_t i = begin; i < end; ++i)
        text += std::to_string(i) + std::string(i % 7, '.') + "\n";
}

std::string serially(std::size_t count)
{
    std::string text;
    formatItems(text, 0, count);
    return text;
}

} // namespace

TEST(OrderedChunks, WritesTheSameBytesAsOneThread)
{
    struct Case {
        std::size_t count, itemsPerChunk, workers;
    };
    // Empty, a single item, exactly one chunk, one item past it, and many
    // more chunks than the window of chunks formatted ahead.
    const Case cases[] = {{0, 4, 3}, {1, 4, 3}, {4, 4, 3}, {5, 4, 3}, {10000, 7, 2}, {10000, 3, 8}, {3000, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " items by " + std::to_string(c.itemsPerChunk) + ", " +
                     std::to_string(c.workers) + " workers");
        ThreadPool pool(c.workers);
        std::ostringstream out;
        writeOrderedChunks(out, c.count, &pool, formatItems, c.itemsPerChunk);
        EXPECT_EQ(out.str(), serially(c.count));
    }
}

TEST(OrderedChunks, AFailingChunkIsPassedOnAndNothingFromItOnIsWritten)
{
    ThreadPool pool(4);
    std::ostringstream out;
    const auto failing = [](std::string& text, std::size_t begin, std::size_t end) {
        if (begin == 500)
            throw std::runtime_error("no room");
        formatItems(text, begin, end);
    };
    EXPECT_THROW(writeOrderedChunks(out, 2000, &pool, failing, 10), std::runtime_error);
    // The report's beginning, in whole chunks, none from the failed one on.
    const std::string before = serially(500);
    ASSERT_LE(out.str().size(), before.size());
    EXPECT_EQ(before.substr(0, out.str().size()), out.str());
    const std::string written = out.str();
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n') % 10, 0) << "a chunk written in part";
}

TEST(OrderedChunks, EachChunkOfAMeasureRunsOnce)
{
    ThreadPool pool(4);
    std::vector<std::atomic<int>> seen(10001);
    forEachChunk(seen.size(), &pool, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            seen[i].fetch_add(1);
    }, 64);
    for (std::size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i].load(), 1) << "item " << i;
    EXPECT_THROW(forEachChunk(1000, &pool, [](std::size_t begin, std::size_t) {
        if (begin == 640)
            throw std::runtime_error("no room");
    }, 64), std::runtime_error);
}

// Enough definitions for several chunks, with names wider than the name
// column, multi-byte characters (one column each) and bytes that the
// terminal-safe style escapes.
TEST(OrderedChunks, TheTypeReportIsTheSameOnAPool)
{
    std::vector<TypeTable::TypeEntry> types;
    for (std::size_t i = 0; i < 9000; ++i) {
        TypeTable::TypeEntry e;
        e.definition.name = "T" + std::to_string(i);
        e.definition.qualified = (i % 97 == 0 ? std::string(70 + i % 5, 'n') + "::" : std::string("ns::")) +
                                 (i % 13 == 0 ? "\xC3\xA9t\xC3\xA9" : i % 17 == 0 ? "esc\x1b[0m\"q" : "") +
                                 e.definition.name;
        e.definition.kind = static_cast<TypeExtraction::TypeKind>(i % 6);
        e.definition.line = static_cast<std::uint32_t>(i + 1);
        e.file = "/tree/dir" + std::to_string(i % 40) + "/file.h";
        types.push_back(std::move(e));
    }
    const TypeSummary summary{12, 1, 0.5, 2};
    ThreadPool pool(6);
    for (const Escaping::NameStyle style : {Escaping::NameStyle::Raw, Escaping::NameStyle::TerminalSafe}) {
        std::ostringstream serial, parallel;
        writeTypesText(serial, types, summary, style);
        writeTypesText(parallel, types, summary, style, &pool);
        EXPECT_EQ(parallel.str(), serial.str());
        EXPECT_NE(serial.str().find("ns::T8999"), std::string::npos);
    }
    std::ostringstream serial, parallel;
    writeTypesJson(serial, types);
    writeTypesJson(parallel, types, &pool);
    EXPECT_EQ(parallel.str(), serial.str());
    EXPECT_NE(serial.str().find("\"line\": 9000}"), std::string::npos);
}
