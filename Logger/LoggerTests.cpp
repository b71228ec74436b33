/*
 * Runs Loggers against string streams and a recording stream buffer and compares what arrives,
 * text by text or call by call. The stream is declared before the Logger, so it outlives the
 * destructor, which may still be writing to it. Output is read only after stop() or the destructor
 * has returned, because until then the logger thread may use the stream without a lock. The
 * ConsoleTitle tests cover the functions that bypass the Logger and write straight to standard
 * output.
 */
#include "Logger/Logger.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

TEST(Logger, WritesTextsUnchangedInOrderAndDropsOnlyTheExactStopText)
{
    std::ostringstream out;
    Logger log;
    log.attach(&out);
    log.start();
    // "\nquit" and "quit " differ from the stop text by one character, so they are written like
    // other texts; the empty text leaves no trace.
    for (const char* text : {"\n  one", "", "\nquit", "quit ", "\n  two"})
        log.write(text);
    log.stop();
    EXPECT_EQ(out.str(), "\n  one\nquitquit \n  two");
}

TEST(Logger, StopWritesItsLastTextLastAndOnlyThen)
{
    std::ostringstream out;
    Logger log;
    log.attach(&out);
    log.start();
    log.write("\n  first");
    log.stop("\n  last");
    EXPECT_EQ(out.str(), "\n  first\n  last");
    // Once stop() has returned, `running` is false: write() drops its text, and the second stop()
    // returns before queueing anything.
    log.write("\n  after stop");
    log.stop("\n  ignored");
    EXPECT_EQ(out.str(), "\n  first\n  last");
}

TEST(Logger, NeverStartedLoggerDropsEverything)
{
    std::ostringstream out;
    {
        // The inner scope makes the destructor run before the check, so its stop() is covered as
        // well; with no thread started it must return at once.
        Logger log;
        log.attach(&out);
        log.write("\n  dropped");
        log.title("abc", '=');
        log.stop("\n  dropped too");
    }
    EXPECT_EQ(out.str(), "");
}

TEST(Logger, WrittenStopTextEndsTheThreadWithoutWaiting)
{
    std::ostringstream out;
    Logger log;
    log.attach(&out);
    log.start();
    log.write("\n  a");
    // Takes its place in the queue like any text, so "\n  a" is written before the thread meets it
    // and ends.
    log.write("quit");
    log.stop(); // returns once the thread has taken the first "quit"
    log.write("\n  b");
    EXPECT_EQ(out.str(), "\n  a");
}

TEST(Logger, DestroyingARunningLoggerWritesAllItHolds)
{
    std::ostringstream out;
    {
        // Leaving this scope destroys the Logger while texts may still be queued; the destructor's
        // stop() puts "quit" behind them and waits.
        Logger log;
        log.attach(&out);
        log.start();
        for (int i = 0; i < 1000; ++i)
            log.write("\n  " + std::to_string(i));
    }
    std::string expected;
    for (int i = 0; i < 1000; ++i)
        expected += "\n  " + std::to_string(i);
    EXPECT_EQ(out.str(), expected);
}

TEST(Logger, TextsFromManyThreadsArriveWholeAndInEachThreadsOrder)
{
    constexpr int writers = 6, perWriter = 2000;
    std::ostringstream out;
    Logger log;
    log.attach(&out);
    log.start();
    std::vector<std::thread> threads;
    // `w` is captured by value because the loop changes it while the threads run. The writers are
    // joined before stop(), since a text written after it would be dropped and the count would
    // fall short.
    for (int w = 0; w < writers; ++w)
        threads.emplace_back([&, w] {
            for (int i = 0; i < perWriter; ++i)
                log.write("\n  writer " + std::to_string(w) + " text " + std::to_string(i) + " end");
        });
    for (auto& t : threads)
        t.join();
    log.stop();

    std::istringstream lines(out.str());
    std::string line;
    std::getline(lines, line); // the empty part before the first line end
    // The next text number due from each writer. Texts of different writers may interleave freely;
    // only the order within one writer is fixed.
    std::vector<int> next(writers, 0);
    int count = 0;
    while (std::getline(lines, line)) {
        int w = -1, i = -1;
        // Room for the three characters that %3s may store, plus the terminator.
        char end[4] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "  writer %d text %d %3s", &w, &i, end), 3) << line;
        ASSERT_STREQ(end, "end");
        // Demands 0, 1, 2 and so on from each writer, so a lost, repeated or swapped text fails
        // here.
        ASSERT_EQ(i, next[w]++) << "writer " << w;
        ++count;
    }
    EXPECT_EQ(count, writers * perWriter);
}

namespace {

// A stream buffer that records each call that reaches it: "write:" and the
// text for a bulk write, "put:" for single characters, "flush".
class CallRecorder : public std::streambuf {
public:
    std::vector<std::string> calls;

protected:
    // Returning the full count reports success; a smaller one would make the stream set its bad
    // bit.
    std::streamsize xsputn(const char* text, std::streamsize count) override
    {
        calls.push_back("write:" + std::string(text, static_cast<std::size_t>(count)));
        return count;
    }
    // The recorder sets up no put area, so a character written singly lands here and shows up as a
    // "put:" entry.
    int_type overflow(int_type c) override
    {
        calls.push_back("put:" + std::string(1, traits_type::to_char_type(c)));
        return c;
    }
    int sync() override
    {
        calls.emplace_back("flush");
        return 0;
    }
};

} // namespace

// A console, or a runtime writing an unbuffered stream, costs a system call
// for each call it gets: each text arrives whole, once, and leaves at once.
TEST(Logger, WritesEachTextWithOneCallAndFlushesItThen)
{
    CallRecorder recorder;
    std::ostream out(&recorder);
    Logger log;
    log.attach(&out);
    log.start();
    for (const char* text : {"\n  one", "", "\n  two\n  three"})
        log.write(text);
    log.stop("\n  last");
    // Neither the empty text nor the stop text may cause a call, not even a flush.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"write:\n  one", "flush", "write:\n  two\n  three", "flush",
                                                        "write:\n  last", "flush"}));
}

TEST(ConsoleTitle, LeavesAsOneFlushedText)
{
    CallRecorder recorder;
    std::streambuf* const previous = std::cout.rdbuf(&recorder);
    title("Pass", '-');
    writeToStandardOutput("\n  commandline: a b ");
    // The recorder is local to this test, so std::cout must get its own buffer back before the
    // recorder is destroyed.
    std::cout.rdbuf(previous);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"write:\n  Pass\n ------", "flush",
                                                        "write:\n  commandline: a b ", "flush"}));
}

TEST(Logger, TitleGoesThroughWriteWithTheTitleLayout)
{
    std::ostringstream out;
    Logger log;
    log.attach(&out);
    log.start();
    log.title("abc", '=');
    log.title("", '-');
    log.stop();
    // The underline is two longer than the text: 5 for "abc", and still 2 for an empty title.
    EXPECT_EQ(out.str(), "\n  abc\n =====\n  \n --");
}

TEST(ConsoleTitle, WritesTheLayoutToStandardOutput)
{
    testing::internal::CaptureStdout();
    title("Pass", '-');
    title("abcde", '*');
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n  Pass\n ------\n  abcde\n *******");
}
