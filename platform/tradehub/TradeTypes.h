#pragma once

// Price kinds of a board level (PRICETYPE), tick offsets (FLOATTYPE) and the price state of a
// security (PRICESTATUS), as the trading modules pass them to the business core.

enum PRICETYPE
{
    PRICETYPE_NONE = -1,
    PRICETYPE_LIMITUP = 0,
    PRICETYPE_ASK10 = 1,        // 1 .. 10: ask level 10 down to ask level 1
    PRICETYPE_ASK1 = 10,
    PRICETYPE_LAST = 11,
    PRICETYPE_BID1 = 12,        // 12 .. 21: bid level 1 up to bid level 10
    PRICETYPE_BID10 = 21,
    PRICETYPE_LIMITDOWN_ALT = 22,   // the limit-down price of the order price lists
    PRICETYPE_AUTO = 23,        // the first opposite level whose cumulative volume covers the quantity
    // The lowest price a sell order is accepted at: the limit-down price, so a sell at this kind
    // takes every bid level. None (0) for a security without price limits; a Hong Kong stock
    // has none either (its snapshot carries no limits).
    PRICETYPE_LIMITDOWN = 24,
    PRICETYPE_OPPOSITE = 25,    // the opposite best price
    PRICETYPE_BOARD = 26,
};

// A tick offset: the number of price ticks added to the level's price (negative: below).
enum FLOATTYPE
{
    FLOATTYPE_DOWN20 = -20,
    FLOATTYPE_DOWN10 = -10,
    FLOATTYPE_DOWN5 = -5,
    FLOATTYPE_DOWN2 = -2,
    FLOATTYPE_DOWN1 = -1,
    FLOATTYPE_NONE = 0,
    FLOATTYPE_UP1 = 1,
    FLOATTYPE_UP2 = 2,
    FLOATTYPE_UP5 = 5,
    FLOATTYPE_UP10 = 10,
    FLOATTYPE_UP20 = 20,
};

enum PRICESTATUS
{
    PRICESTATUS_NORMAL = 0,
    PRICESTATUS_LIMITUP = 1,
    PRICESTATUS_LIMITDOWN = 2,
    PRICESTATUS_SUSPENDED = 3,
};

// The trading-phase character at byte 76 of a stock snapshot.
constexpr int SNAPSHOT_PHASE_OPENING_AUCTION = 'O';
constexpr int SNAPSHOT_PHASE_INTRADAY_AUCTION = 'I';
constexpr int SNAPSHOT_PHASE_SUSPENDED = 'S';

// The trading status of a Hong Kong snapshot (int at byte 516) of a suspended stock.
constexpr int HK_TRADING_STATUS_SUSPENDED = 3;
