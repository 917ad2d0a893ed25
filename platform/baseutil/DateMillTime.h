#pragma once

#include <cstdint>

// The local date and time of day of log lines: yyyymmdd and hhmmssmmm.
void TZ_GetDateMillTime(int& date, int& time);

// The same of a moment given as milliseconds since 1970-01-01 UTC, in the local time zone.
void TZ_DateMillTimeOf(std::int64_t msSinceEpoch, int& date, int& time);
