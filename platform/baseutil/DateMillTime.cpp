/*
 * Splits a millisecond count into local date and time numbers; the current-time call passes the
 * system clock through the same conversion.
 */
#include "DateMillTime.h"

#include <chrono>
#include <ctime>

void TZ_DateMillTimeOf(std::int64_t msSinceEpoch, int& date, int& time)
{
    // Floor division, so that a moment before 1970 still gets its own second and milliseconds.
    std::int64_t seconds = msSinceEpoch / 1000;
    std::int64_t ms = msSinceEpoch % 1000;
    // For -1 the division gives second 0 and remainder -1, which become second -1 and 999 ms.
    if (ms < 0) {
        ms += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    date = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
    // 15:04:05.678 becomes 150405678.
    time = local.tm_hour * 10000000 + local.tm_min * 100000 + local.tm_sec * 1000 + static_cast<int>(ms);
}

void TZ_GetDateMillTime(int& date, int& time)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    TZ_DateMillTimeOf(std::chrono::duration_cast<std::chrono::milliseconds>(now).count(), date, time);
}
