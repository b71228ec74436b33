// POSIX: file-time arithmetic. Local time uses the offset from UTC in force
// at the instant converted, daylight saving included, from the TZ setting.
#include "Platform/EntryPosix.h"
#include "Platform/FileTimeTicks.h"

#include <ctime>

namespace {

constexpr std::uint64_t largestTime = 0x7FFFFFFFFFFFFFFFull;
// 369 years of 365 days plus 89 leap days: 134685 + 89 = 134774.
constexpr std::int64_t daysFrom1601To1970 = 134774;
constexpr std::uint64_t ticksPerDay = 86400ull * EntryPosix::ticksPerSecond;

// Year, month and day of a day counted from 1 January 1970, in the
// proleptic Gregorian calendar (era arithmetic over 400-year cycles).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day)
{
    // Moves day 0 to 1 March of year 0, so that a leap day falls at the end of the shifted year
    // and cannot disturb the month arithmetic.
    days += 719468;
    // Rounds down for negative days too, where plain division would round towards zero: day -1
    // belongs to era -1, not era 0.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, becomes
    // 146096 - 100 + 4 - 1 = 145999, which gives year 399 and not 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, and five of them from there span 153 days. Day 306 gives (1530
    // + 2) / 153 = 10, which is January.
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    // January and February close the shifted year, so they belong to the next calendar year. Day 0
    // of 1970 comes out as 369 + 4 * 400 + 1.
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

} // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr)
        return 0;
    const std::uint64_t ticks = ticksOf(*lpFileTime);
    if (ticks > largestTime)
        return 0;
    // Whole seconds are enough to look up the offset; the fraction stays in ticks and reaches the
    // result unchanged.
    const std::int64_t seconds = static_cast<std::int64_t>(ticks / EntryPosix::ticksPerSecond) -
                                 EntryPosix::epochDifference;
    const auto instant = static_cast<std::time_t>(seconds);
    // Where time_t is narrower than 64 bits, an instant that does not fit is refused instead of
    // wrapping to another date.
    if (static_cast<std::int64_t>(instant) != seconds)
        return 0;
    // POSIX does not require localtime_r to read TZ itself, so a changed setting could otherwise
    // go unnoticed.
    tzset();
    std::tm parts{};
    if (localtime_r(&instant, &parts) == nullptr)
        return 0;
    // Checked before adding: near either end the local time does not exist.
    const std::int64_t offset = static_cast<std::int64_t>(parts.tm_gmtoff) * EntryPosix::ticksPerSecond;
    // Both tests compare against a difference that cannot wrap, so the addition or subtraction
    // below stays within 0 and largestTime.
    if ((offset > 0 && ticks > largestTime - static_cast<std::uint64_t>(offset)) ||
        (offset < 0 && ticks < static_cast<std::uint64_t>(-offset)))
        return 0;
    const std::uint64_t local = offset >= 0 ? ticks + static_cast<std::uint64_t>(offset)
                                            : ticks - static_cast<std::uint64_t>(-offset);
    lpLocalFileTime->dwLowDateTime = static_cast<DWORD>(local);
    lpLocalFileTime->dwHighDateTime = static_cast<DWORD>(local >> 32);
    return 1;
}

// Splits the ticks into whole days and the rest of the day without any time zone. The output is
// written after all checks, so a failure leaves it untouched.
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (lpFileTime == nullptr || lpSystemTime == nullptr)
        return 0;
    const std::uint64_t ticks = ticksOf(*lpFileTime);
    if (ticks > largestTime)
        return 0;
    const auto days = static_cast<std::int64_t>(ticks / ticksPerDay);
    const std::uint64_t ofDay = ticks % ticksPerDay;
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days - daysFrom1601To1970, year, month, day);
    lpSystemTime->wYear = static_cast<WORD>(year);
    lpSystemTime->wMonth = static_cast<WORD>(month);
    lpSystemTime->wDay = static_cast<WORD>(day);
    // Sunday is 0 here, so day 0 gives (0 + 1) % 7 = 1, Monday.
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1 January 1601 was a Monday
    lpSystemTime->wHour = static_cast<WORD>(ofDay / (3600ull * EntryPosix::ticksPerSecond));
    lpSystemTime->wMinute = static_cast<WORD>(ofDay / (60ull * EntryPosix::ticksPerSecond) % 60);
    lpSystemTime->wSecond = static_cast<WORD>(ofDay / EntryPosix::ticksPerSecond % 60);
    // A millisecond is 10000 ticks; anything finer is dropped.
    lpSystemTime->wMilliseconds = static_cast<WORD>(ofDay / 10000 % 1000);
    return 1;
}

// Compares the full unsigned 64-bit values, without the largestTime limit of the conversions. Both
// pointers are dereferenced unchecked, so neither may be null.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    const std::uint64_t first = ticksOf(*lpFileTime1);
    const std::uint64_t second = ticksOf(*lpFileTime2);
    return first < second ? -1 : first > second ? 1 : 0;
}
