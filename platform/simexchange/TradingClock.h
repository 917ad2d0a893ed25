#pragma once

namespace sim {

// Times and dates of the simulated markets: the trading phase of a market at a time of
// day, the minute a trade belongs to, and calendar arithmetic on yyyymmdd dates.
class TradingClock
{
public:
    static constexpr int kDayMs = 24 * 3600 * 1000;

    // kPhase... of a market at a time of day in ms since midnight. Stocks, funds, bonds,
    // futures and options: auction 9:15-9:25, 9:25-9:30 pre-open, trading 9:30-11:30 and
    // 13:00-15:00; Hong Kong: trading 9:30-12:00 and 13:00-16:00.
    static char phase(int market, int msOfDay);
    static bool trading(int market, int msOfDay) { return phase(market, msOfDay) == 'T'; }

    // hhmmssmmm of ms since midnight, and back.
    static int clockTime(int msOfDay);
    static int msOfClockTime(int hhmmssmmm);

    // The minute a trade at this time is counted in, as hhmm00 of the minute's end
    // (9:30:15 -> 93100); auction trades go into the first minute.
    static int minuteLabel(int market, int msOfDay);

    static int addDays(int yyyymmdd, int days);
    static int daysBetween(int from, int to);

private:
    static long daysFromCivil(int y, unsigned m, unsigned d);
};

} // namespace sim
