// The shortcut past reading files whose stamps have not changed: which
// recorded digests the index trusts, that a trusted file is not read, and
// that an edit is read however close in time to the index it was made.

#include "AnalysisCache/FileDigests.h"
#include "AnalysisCache/FileStamp.h"
#include "AnalysisCache/StampIndex.h"
#include "TestSupport/TestFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace AnalysisCache;

constexpr std::int64_t second = 1000000000;

TEST(StampIndex, TrustsOnlyTheSameStampWellBeforeTheIndexTime)
{
    const std::int64_t indexTime = 1000 * second;
    FileStamp recorded;
    recorded.size = 40;
    recorded.modified = indexTime - 10 * second;
    recorded.changed = indexTime - 10 * second;
    recorded.device = 7;
    recorded.file = 99;
    const StampIndex index(indexTime, {StampRecord{"/t/a.h", recorded, hashBytes("a")}});
    struct Case {
        const char* what;
        void (*change)(FileStamp&);
        bool trusted;
    } cases[] = {
        {"the same stamp", [](FileStamp&) {}, true},
        {"another size", [](FileStamp& s) { ++s.size; }, false},
        {"another modification time", [](FileStamp& s) { s.modified += 1; }, false},
        {"another change time", [](FileStamp& s) { s.changed += 1; }, false},
        {"another file", [](FileStamp& s) { ++s.file; }, false},
        {"another volume", [](FileStamp& s) { ++s.device; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileStamp now = recorded;
        c.change(now);
        const std::optional<Digest> got = index.trusted(hashBytes("/t/a.h"), now);
        EXPECT_EQ(got.has_value(), c.trusted);
        if (got) {
            EXPECT_EQ(*got, hashBytes("a"));
        }
    }
    EXPECT_FALSE(index.trusted(hashBytes("/t/b.h"), recorded)); // not recorded

    // Times within the margin before the index's time (or after it): the
    // same stamp, still not trusted, for either time.
    for (const std::int64_t age : {std::int64_t(0), stampMarginNanoseconds - 1, -second, stampMarginNanoseconds}) {
        for (const bool modifiedTime : {true, false}) {
            SCOPED_TRACE(std::to_string(age) + (modifiedTime ? " ns old, modified" : " ns old, changed"));
            FileStamp s = recorded;
            (modifiedTime ? s.modified : s.changed) = indexTime - age;
            const StampIndex near(indexTime, {StampRecord{"/t/a.h", s, hashBytes("a")}});
            EXPECT_FALSE(near.trusted(hashBytes("/t/a.h"), s));
        }
    }
}

TEST(StampIndex, RecordsRoundTripAndTruncationsAreRefused)
{
    FileStamp s;
    s.size = 3;
    s.modified = -5; // before 1970: kept as written
    s.changed = 12 * second + 7;
    s.device = ~std::uint64_t(0);
    s.file = 42;
    const std::vector<StampRecord> records = {{"/t/a.h", s, hashBytes("a")}, {"/t/é.h", FileStamp(), hashBytes("")}};
    const std::string bytes = encodeStampRecords(77, records);
    std::int64_t time = 0;
    std::vector<StampRecord> got;
    ASSERT_TRUE(decodeStampRecords(bytes, time, got));
    EXPECT_EQ(time, 77);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].path, "/t/a.h");
    EXPECT_TRUE(got[0].stamp == s);
    EXPECT_EQ(got[0].digest, hashBytes("a"));
    EXPECT_EQ(got[1].path, "/t/é.h");
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(decodeStampRecords(bytes.substr(0, n), time, got)) << n;
    EXPECT_FALSE(decodeStampRecords(bytes + "x", time, got));
}

class CountingReader {
public:
    FileDigests::Reader reader()
    {
        return [this](const std::string& path) -> std::optional<std::string> {
            ++reads;
            std::ifstream in(path, std::ios::binary);
            if (!in)
                return std::nullopt;
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
    }
    std::atomic<int> reads{0};
};

// The index that a run made, as the next run reads it, with its time set
// far ahead so that the margin cannot be what refuses a record: only the
// stamp decides.
StampIndex indexOf(FileDigests& digests)
{
    return StampIndex(stampClockNow() + 3600 * second, digests.records());
}

TEST(FileDigests, ATrustedFileIsNotReadAndAnEditIsReadEvenWithItsOldTime)
{
    TestFolder files;
    files.write("a.h", "struct A {};\n");
    files.write("b.h", "struct B {};\n");
    const std::string a = files / "a.h";
    const std::string b = files / "b.h";
    const std::optional<FileStamp> before = stampOf(a);
    ASSERT_TRUE(before);

    CountingReader first;
    FileDigests run1(first.reader());
    run1.useStamps(StampIndex());
    const FileState stateA = run1.stateOf(a);
    EXPECT_FALSE(run1.unchanged(b)); // not in the index: read by its caller, then known
    run1.know(b, hashBytes("struct B {};\n"));
    EXPECT_EQ(first.reads.load(), 1);
    EXPECT_EQ(run1.hashed(), 2u);
    ASSERT_EQ(run1.records().size(), 2u);

    // Nothing changed: neither file is read.
    CountingReader second;
    FileDigests run2(second.reader());
    run2.useStamps(indexOf(run1));
    EXPECT_TRUE(run2.stateOf(a) == stateA);
    const std::optional<Digest> digestB = run2.unchanged(b);
    ASSERT_TRUE(digestB);
    EXPECT_EQ(*digestB, hashBytes("struct B {};\n"));
    EXPECT_EQ(second.reads.load(), 0);
    EXPECT_EQ(run2.hashed(), 0u);

    // An edit of the same size within the same instant, its modification
    // time then set back to what it was: the change time still tells.
    files.write("a.h", "struct Z {};\n");
    ASSERT_TRUE(setModifiedTime(a, before->modified));
    const std::optional<FileStamp> after = stampOf(a);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->modified, before->modified);
    EXPECT_EQ(after->size, before->size);
    CountingReader third;
    FileDigests run3(third.reader());
    run3.useStamps(indexOf(run2));
    const FileState edited = run3.stateOf(a);
    EXPECT_EQ(third.reads.load(), 1);
    EXPECT_EQ(edited.digest, hashBytes("struct Z {};\n"));
    EXPECT_TRUE(run3.unchanged(b)); // the other file still trusted
}

TEST(FileDigests, AFileThatIsNotThereOrNotRegularIsNeitherTrustedNorRecorded)
{
    TestFolder files;
    files.write("dir/x.h", "x");
    CountingReader reader;
    FileDigests digests(reader.reader());
    digests.useStamps(StampIndex());
    EXPECT_FALSE(digests.stateOf(files / "missing.h").readable);
    EXPECT_FALSE(digests.unchanged(files / "dir"));
    EXPECT_TRUE(digests.records().empty());
}

} // namespace
