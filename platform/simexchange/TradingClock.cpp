/*
 * Turns a time of day in milliseconds into a market's phase, a packed hhmmssmmm number or a minute
 * label, and does date arithmetic by way of a running day count. The functions keep no state. Hong
 * Kong has its own branch in phase() and is exempt from the break and close rules in
 * minuteLabel(); the other markets share one timetable.
 */
#include "TradingClock.h"

#include "SimTypes.h"

namespace sim {

namespace {

constexpr int at(int h, int m) { return (h * 60 + m) * 60 * 1000; }

} // namespace

// Ranges include their start and exclude their end, so 11:30:00.000 is already the break outside
// Hong Kong.
char TradingClock::phase(int market, int ms)
{
    if (market == kMarketHongKong) {
        if ((ms >= at(9, 30) && ms < at(12, 0)) || (ms >= at(13, 0) && ms < at(16, 0)))
            return kPhaseTrading;
        if (ms >= at(12, 0) && ms < at(13, 0))
            return kPhaseBreak;
        if (ms >= at(9, 0) && ms < at(9, 30))
            return kPhaseAuction;
        return kPhaseClosed;
    }
    if (ms >= at(9, 15) && ms < at(9, 25))
        return kPhaseAuction;
    if (ms >= at(9, 25) && ms < at(9, 30))
        return kPhasePreOpen;
    if ((ms >= at(9, 30) && ms < at(11, 30)) || (ms >= at(13, 0) && ms < at(15, 0)))
        return kPhaseTrading;
    if (ms >= at(11, 30) && ms < at(13, 0))
        return kPhaseBreak;
    return kPhaseClosed;
}

int TradingClock::clockTime(int ms)
{
    const int h = ms / 3600000;
    const int m = ms / 60000 % 60;
    const int s = ms / 1000 % 60;
    // 9:30:15.250 is 34215250 ms and becomes 93015250.
    return ((h * 100 + m) * 100 + s) * 1000 + ms % 1000;
}

int TradingClock::msOfClockTime(int t)
{
    const int h = t / 10000000;
    const int m = t / 100000 % 100;
    const int s = t / 1000 % 100;
    return ((h * 60 + m) * 60 + s) * 1000 + t % 1000;
}

int TradingClock::minuteLabel(int market, int ms)
{
    if (ms < at(9, 30))
        ms = at(9, 30);
    // 9:30:15 falls in minute 570 of the day, so the label is built from 571, giving 931.
    const int minute = ms / 60000 + 1;   // the minute's end
    int label = (minute / 60) * 100 + minute % 60;
    // The last trades before a break or the close belong to the minute that ends there.
    if (market != kMarketHongKong && ms >= at(11, 30) && ms < at(13, 0))
        label = 1130;
    if (ms >= at(15, 0) && market != kMarketHongKong)
        label = 1500;
    return label * 100;
}

long TradingClock::daysFromCivil(int y, unsigned m, unsigned d)
{
    // Howard Hinnant's days_from_civil.
    y -= m <= 2;
    // The year now starts in March, which puts the leap day last: 20240229 gives 19782 and
    // 20240301 gives 19783.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long>(doe) - 719468;
}

int TradingClock::daysBetween(int from, int to)
{
    return static_cast<int>(daysFromCivil(to / 10000, to / 100 % 100, to % 100)
                            - daysFromCivil(from / 10000, from / 100 % 100, from % 100));
}

int TradingClock::addDays(int date, int days)
{
    long z = daysFromCivil(date / 10000, date / 100 % 100, date % 100) + days;
    // civil_from_days
    z += 719468;
    // Subtracting 146096 makes the division round down for negative z too.
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Leap days are taken out before dividing by 365: for 20240301 doe is 8766, six days go, and
    // 8760 / 365 is year 24 of the era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long y = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp + (mp < 10 ? 3 : -9);
    return static_cast<int>((y + (m <= 2)) * 10000 + m * 100 + d);
}

} // namespace sim
