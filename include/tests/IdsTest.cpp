/*
 * Guards the numeric values of window messages and data types in two independent ways. The
 * distinctness tests feed lists of constants through one set-based helper, so a value given to two
 * listed names fails. The table test compares constants with numbers written out by hand, so a
 * renumbering that stays unique still fails. A constant takes part only when it is added to these
 * lists by hand.
 */
#include "include/WindowMessageIds.h"
#include "include/MarketTypes.h"
#include <gtest/gtest.h>
#include <set>

namespace {

// A number copied twice by mistake would route one message or data type to another's handler.
template <typename T>
void expectDistinct(std::initializer_list<T> values)
{
    // insert() reports false in second when the value is already there. EXPECT rather than ASSERT
    // lets the loop go on, so one run names each further duplicate.
    std::set<T> seen;
    for (T v : values)
        EXPECT_TRUE(seen.insert(v).second) << "duplicate value " << v;
}

TEST(Ids, WindowMessagesAreDistinct)
{
    // Some values are written as WM_USER plus an offset and others as plain hex, so a clash is
    // hard to see: WM_USER + 258 is 0x502, close to 0x509.
    expectDistinct<UINT>({WM_TRADE_ANSWER, WM_MARKET_ANSWER, WM_TRADESET_CHANGED, WM_STOCK_SNAPSHOT,
                          WM_FRAME_SWALLOW, WM_FRAME_RESTART, WM_FRAME_OPEN_FUNCTION, WM_FRAME_SET_TITLE,
                          WM_PLUGIN_FUNCTION_OPENED, WM_PLUGIN_QUERY_STATE, WM_FRAME_FORWARD,
                          WM_PLUGIN_STATE_LIST, WM_TRADE_SPEED_RESULT, WM_MARKET_SPEED_RESULT,
                          WM_LOGIN_ANSWER, WM_SAFE_KEYBOARD});
}

TEST(Ids, DataTypesAreDistinct)
{
    expectDistinct<int>({DATATYPE_LOGIN, DATATYPE_STOCK_CODELIST, DATATYPE_FUTURE_CODELIST,
                         DATATYPE_OPTION_CODELIST, DATATYPE_HKSTOCK_CODELIST, DATATYPE_CB_LIST,
                         DATATYPE_ETF_LIST, DATATYPE_OPTION_BASICINFO, DATATYPE_NEWSTOCK_LIST,
                         DATATYPE_HKSTOCK_BASICINFO, DATATYPE_STOCK_BASICINFO, DATATYPE_FUTURE_BASICINFO,
                         DATATYPE_STOCK_SNAPSHOT, DATATYPE_INDEX_SNAPSHOT, DATATYPE_FUTURE_SNAPSHOT,
                         DATATYPE_OPTION_SNAPSHOT, DATATYPE_OPTION_INDICATOR, DATATYPE_HKSTOCK_SNAPSHOT,
                         DATATYPE_LEVEL2_SNAPSHOT, DATATYPE_LEVEL2_AUTH, DATATYPE_STOCK_TRANS,
                         DATATYPE_STOCK_ORDER, DATATYPE_AB50, DATATYPE_TICK, DATATYPE_INDEX_TICK,
                         DATATYPE_STOCK_MIN, DATATYPE_INDEX_MIN, DATATYPE_FUTURE_MIN, DATATYPE_OPTION_MIN,
                         DATATYPE_HKSTOCK_MIN, DATATYPE_ETF_ARBMONITOR, DATATYPE_MARKET_SPEED});
}

// long long holds both the unsigned message numbers and -1 for TZ_MARKET_UNKNOWN without wrapping.
struct IdCase
{
    const char* name;
    long long value;
    long long expected;
};

#define ID(name, expected) IdCase{#name, name, expected}

// The numbers that outside libraries and files carry; each one the system's documents fix.
const IdCase idCases[] = {
    ID(WM_TRADE_ANSWER, 1825), ID(WM_MARKET_ANSWER, 1925), ID(WM_TRADESET_CHANGED, 1282),
    ID(WM_STOCK_SNAPSHOT, 8080), ID(WM_FRAME_RESTART, 0x403), ID(WM_FRAME_OPEN_FUNCTION, 0x509),
    ID(WM_FRAME_SET_TITLE, 0x510), ID(WM_FRAME_FORWARD, 0x1402), ID(WM_PLUGIN_FUNCTION_OPENED, 0x511),
    ID(WM_PLUGIN_QUERY_STATE, 0x513), ID(WM_PLUGIN_STATE_LIST, 0x1403), ID(WM_SAFE_KEYBOARD, 5000),
    ID(TZDCMARKET_STOCK, 10211), ID(TZDCMARKET_HKSTOCK, 10214),
    ID(TZ_MARKET_SZ, 0), ID(TZ_MARKET_SH, 1), ID(TZ_MARKET_SH_OPTION, 6), ID(TZ_MARKET_SZ_OPTION, 7),
    ID(TZ_MARKET_HK, 8), ID(TZ_MARKET_UNKNOWN, -1),
    ID(DATATYPE_STOCK_SNAPSHOT, 1101), ID(DATATYPE_LEVEL2_AUTH, 1108), ID(DATATYPE_ETF_ARBMONITOR, 6302),
    ID(ACCOUNT_TYPE_NORMAL, 10111), ID(ACCOUNT_TYPE_OPTION, 10114),
    ID(LOGIN_ANY, 0), ID(LOGIN_ASSET_MGMT, 5), ID(LOGIN_CREDIT_STRATEGY, 9),
};

#undef ID

TEST(Ids, FixedNumbers)
{
    for (const auto& c : idCases) {
        // Adds the constant's name to a failure, which would otherwise show just two numbers.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value, c.expected);
    }
}

} // namespace
