/*
 * Checks the exact bytes Progress writes to its stream, carriage returns and covering blanks
 * included. Where a rate or a waiting time could change the text, the test passes a lambda that
 * reads a FakeClock by reference, so time moves only between calls and nothing sleeps. The other
 * tests run on the default clock, as their text holds no rate.
 */
#include "Analyze/Progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using Analyze::Progress;

// A clock that moves only when told to.
struct FakeClock {
    Progress::Clock::time_point at{};
    void advance(int milliseconds) { at += std::chrono::milliseconds(milliseconds); }
};

// The rate is the count over the time in the phase: 12 files in 0.5 s give 24 files/s, then 3
// files give 6. The last counter is drawn with no time passed, the message having taken the
// earlier one off the line.
TEST(Progress, OnATerminalTheCounterIsRedrawnInPlaceAndClearedBeforeMessages)
{
    std::ostringstream err;
    FakeClock clock;
    Progress progress(err, true, [&] { return clock.at; });
    progress.show(0, 12);
    clock.advance(500);
    progress.show(12, 12); // complete: drawn however soon it comes
    progress.message("cannot read x");
    progress.show(3, 4);
    progress.clear();
    const std::string done = "walking, types: 12 / 12 files, 24 files/s";
    const std::string blanks(done.size(), ' ');
    EXPECT_EQ(err.str(), "\rwalking, types: 0 / 12 files"
                         "\r" + done +
                         "\r" + blanks + "\rcannot read x\n"
                         "\rwalking, types: 3 / 4 files, 6 files/s"
                         "\r" + std::string(std::string("walking, types: 3 / 4 files, 6 files/s").size(), ' ') + "\r");
}

// The 14 blanks after the first dependencies counter cover the rest of the longer line before it,
// 41 characters against 27.
TEST(Progress, RedrawsAtMostTenTimesASecondAndAtOnceInANewPhase)
{
    std::ostringstream err;
    FakeClock clock;
    Progress progress(err, true, [&] { return clock.at; });
    progress.show(1, 100);
    clock.advance(99);
    progress.show(2, 100); // too soon
    clock.advance(1);
    progress.show(3, 100); // 100 ms after the last drawing
    progress.begin(Progress::Phase::Dependencies);
    progress.show(4, 100); // a new phase is shown at once, its rate counted from its start
    clock.advance(2000);
    progress.show(100, 100);
    EXPECT_EQ(err.str(), "\rwalking, types: 1 / 100 files"
                         "\rwalking, types: 3 / 100 files, 30 files/s"
                         "\rdependencies: 4 / 100 files              "
                         "\rdependencies: 100 / 100 files, 50 files/s");
}

TEST(Progress, WritingShowsItselfUntilCleared)
{
    std::ostringstream err;
    Progress progress(err, true);
    progress.begin(Progress::Phase::Writing);
    progress.clear();
    EXPECT_EQ(err.str(), "\rwriting the report\r" + std::string(18, ' ') + "\r");
}

TEST(Progress, ElsewhereOnlyTheMessagesAreWritten)
{
    std::ostringstream err;
    Progress progress(err, false);
    progress.show(1, 2);
    progress.begin(Progress::Phase::Writing);
    progress.message("cannot read x");
    progress.show(2, 2);
    progress.clear();
    EXPECT_EQ(err.str(), "cannot read x\n");
}

// Both counts are complete, so both are drawn at the same instant; 17 characters of count give way
// to 11, hence six blanks.
TEST(Progress, AShorterCounterCoversTheLongerOneBeforeIt)
{
    std::ostringstream err;
    FakeClock clock;
    Progress progress(err, true, [&] { return clock.at; });
    progress.show(1000, 1000);
    progress.show(9, 9);
    EXPECT_EQ(err.str(), "\rwalking, types: 1000 / 1000 files\rwalking, types: 9 / 9 files      ");
}

} // namespace
