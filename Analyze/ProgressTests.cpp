#include "Analyze/Progress.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(Progress, OnATerminalTheCounterIsRedrawnInPlaceAndClearedBeforeMessages)
{
    std::ostringstream err;
    Analyze::Progress progress(err, true);
    progress.show(0, 12);
    progress.show(12, 12); // complete: drawn however soon it comes
    progress.message("cannot read x");
    progress.show(3, 4);
    progress.clear();
    const std::string blanks(std::string("12 / 12 files analysed").size(), ' ');
    EXPECT_EQ(err.str(), "\r0 / 12 files analysed"
                         "\r12 / 12 files analysed"
                         "\r" + blanks + "\rcannot read x\n"
                         "\r3 / 4 files analysed"
                         "\r" + std::string(20, ' ') + "\r");
}

TEST(Progress, ElsewhereOnlyTheMessagesAreWritten)
{
    std::ostringstream err;
    Analyze::Progress progress(err, false);
    progress.show(1, 2);
    progress.message("cannot read x");
    progress.show(2, 2);
    progress.clear();
    EXPECT_EQ(err.str(), "cannot read x\n");
}

TEST(Progress, AShorterCounterCoversTheLongerOneBeforeIt)
{
    std::ostringstream err;
    Analyze::Progress progress(err, true);
    progress.show(1000, 1000);
    progress.show(9, 9);
    EXPECT_EQ(err.str(), "\r1000 / 1000 files analysed\r9 / 9 files analysed      ");
}

} // namespace
