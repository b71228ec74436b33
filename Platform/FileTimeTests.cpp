/*
 * Checks the file-time conversions and the comparison against fixed tick counts. Each test builds
 * its FILETIME inputs from 64-bit counts, passes them to the API and compares the results with
 * expected values, mostly held in tables. Splitting and comparing are tested on every platform.
 * The local-time and range tests need a chosen time zone or the POSIX entry code, so they are
 * built only where _WIN32 is not defined.
 */
#include "Platform/FileApi.h"
#include "TestSupport/TestTimeZone.h"

#ifndef _WIN32
#include "Platform/EntryPosix.h"
#endif

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

FILETIME fileTime(std::uint64_t ticks)
{
    // The first cast keeps the low 32 bits: 0x100000000 gives low 0 and high 1.
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

TEST(FileTime, SplitsIntoCalendarFields)
{
    struct Row {
        std::uint64_t ticks;
        WORD year, month, day, hour, minute, second, milliseconds, dayOfWeek;
    };
    // The rows cover the first tick, the 1970 epoch, a leap day in a century year divisible by
    // 400, the first of March in 2100, which has no leap day, and the largest count accepted. Day
    // of the week counts from Sunday as 0, so 1601-01-01 is a Monday.
    const Row rows[]{
        {0, 1601, 1, 1, 0, 0, 0, 0, 1},
        {116444736000000000ull, 1970, 1, 1, 0, 0, 0, 0, 4},
        {131333511001230000ull, 2017, 3, 7, 9, 5, 0, 123, 2},
        {125962992000000000ull, 2000, 2, 29, 12, 0, 0, 0, 2},
        {157521023990000000ull, 2100, 3, 1, 23, 59, 59, 0, 1},
        {0x7FFFFFFFFFFFFFFFull, 30828, 9, 14, 2, 48, 5, 477, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        const FILETIME time = fileTime(row.ticks);
        SYSTEMTIME parts{};
        ASSERT_NE(FileTimeToSystemTime(&time, &parts), 0);
        EXPECT_EQ(parts.wYear, row.year);
        EXPECT_EQ(parts.wMonth, row.month);
        EXPECT_EQ(parts.wDay, row.day);
        EXPECT_EQ(parts.wHour, row.hour);
        EXPECT_EQ(parts.wMinute, row.minute);
        EXPECT_EQ(parts.wSecond, row.second);
        EXPECT_EQ(parts.wMilliseconds, row.milliseconds);
        EXPECT_EQ(parts.wDayOfWeek, row.dayOfWeek);
    }
    // One tick past the last row sets the top bit, and the conversion must refuse it.
    const FILETIME tooLate = fileTime(0x8000000000000000ull);
    SYSTEMTIME parts{};
    EXPECT_EQ(FileTimeToSystemTime(&tooLate, &parts), 0);
}

TEST(FileTime, ComparesTheWhole64BitCount)
{
    // The two counts are adjacent, but their low halves are in the opposite order (0xFFFFFFFF
    // against 0), so comparing low halves alone would fail here.
    const FILETIME lowHalfFull = fileTime(0xFFFFFFFFull);
    const FILETIME highHalfOne = fileTime(0x100000000ull);
    EXPECT_EQ(CompareFileTime(&lowHalfFull, &highHalfOne), -1);
    EXPECT_EQ(CompareFileTime(&highHalfOne, &lowHalfFull), 1);
    EXPECT_EQ(CompareFileTime(&highHalfOne, &highHalfOne), 0);
}

#ifndef _WIN32

std::uint64_t ticksOf(const FILETIME& time)
{
    return (std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// 09:05:00 local time on a winter and a summer day, in two zones whose
// offsets and daylight-saving rules differ: each instant takes the offset in
// force at that instant, and the fraction of a second is kept.
TEST(FileTime, LocalTimeUsesTheOffsetInForceThen)
{
    const std::uint64_t tick = 10000000ull;
    const std::uint64_t march7 = 131333184000000000ull; // 2017-03-07 00:00:00 UTC
    // From 7 March to 7 July is 24 + 30 + 31 + 30 + 7 = 122 days.
    const std::uint64_t july7 = march7 + 122ull * 86400 * tick;
    struct Row {
        const char* zone;
        std::uint64_t utc;
    };
    // Each UTC time is 09:05 minus the offset: 14:05 at UTC-5, 13:05 at UTC-4, 08:05 at UTC+1 and
    // 07:05 at UTC+2. On 7 March neither zone has started daylight saving.
    const Row rows[]{
        {"EST5EDT,M3.2.0,M11.1.0", march7 + (14 * 3600 + 5 * 60) * tick + 4567},
        {"EST5EDT,M3.2.0,M11.1.0", july7 + (13 * 3600 + 5 * 60) * tick + 4567},
        {"CET-1CEST,M3.5.0,M10.5.0/3", march7 + (8 * 3600 + 5 * 60) * tick + 4567},
        {"CET-1CEST,M3.5.0,M10.5.0/3", july7 + (7 * 3600 + 5 * 60) * tick + 4567},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.zone) + " " + std::to_string(row.utc));
        // A named object, so that it lives until the end of the iteration and covers both
        // conversions.
        TestTimeZone zone(row.zone);
        const FILETIME utc = fileTime(row.utc);
        FILETIME local{};
        ASSERT_NE(FileTimeToLocalFileTime(&utc, &local), 0);
        SYSTEMTIME parts{};
        ASSERT_NE(FileTimeToSystemTime(&local, &parts), 0);
        EXPECT_EQ(parts.wHour, 9);
        EXPECT_EQ(parts.wMinute, 5);
        EXPECT_EQ(parts.wSecond, 0);
        // 4567 ticks are less than half a millisecond, too fine for SYSTEMTIME to show, so the
        // remainder is checked on the raw count.
        EXPECT_EQ(ticksOf(local) % tick, 4567u);
    }
}

// Near the largest file time the local time would pass the end of the range
// (east of UTC) and cannot be formed; nor can times past what a file time
// holds, which a file system may still store.
TEST(FileTime, TimesOutOfRangeAreRefusedNotWrapped)
{
    TestTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const FILETIME largest = fileTime(0x7FFFFFFFFFFFFFFFull);
    FILETIME local{};
    EXPECT_EQ(FileTimeToLocalFileTime(&largest, &local), 0);

    struct Row {
        std::int64_t seconds;
        bool representable;
        WORD year;
    };
    // Adding the 11644473600 seconds from 1601 to 1970 to 910692730085 gives 922337203685, whose
    // tick count still fits below 2^63; one second more does not. At 2^41 seconds the count passes
    // 2^64 and, if wrapped, would look like a valid earlier time.
    const Row rows[]{
        {0, true, 1970},
        {910692730085ll, true, 30828}, // the last second a file time holds
        {910692730086ll, false, 0},
        {std::int64_t{1} << 41, false, 0},
        {std::int64_t{1} << 62, false, 0},
        {0x7FFFFFFFFFFFFFFFll, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.seconds);
        timespec instant{};
        instant.tv_sec = static_cast<time_t>(row.seconds);
        const FILETIME written = fileTime(EntryPosix::fileTimeOf(instant));
        SYSTEMTIME parts{};
        EXPECT_EQ(FileTimeToSystemTime(&written, &parts) != 0, row.representable);
        if (row.representable) {
            EXPECT_EQ(parts.wYear, row.year);
        }
        // Each row must compare later than tick 0, so a time too late to represent may not
        // collapse to zero either.
        const FILETIME yearZero = fileTime(0);
        EXPECT_EQ(CompareFileTime(&written, &yearZero), row.seconds < 0 ? 0 : 1);
    }
}

#endif

} // namespace
