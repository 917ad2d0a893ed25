/*
 * Turns market and trade-type codes into fixed log texts. The fuller functions answer their extra
 * codes themselves and pass the rest to the re-entry ones, whose default is a text for unknown
 * codes, so the result is never null.
 */
#include "fundbasket/workers/tradelogtexts.h"

const char* TradeLogTexts::marketText(int market)
{
    switch (market) {
    case 13: return "沪港通";
    case 14: return "深港通";
    default: return reEntryMarketText(market);
    }
}

// The results are string literals: valid for the whole run and not to be freed.
const char* TradeLogTexts::reEntryMarketText(int market)
{
    switch (market) {
    case 1:
    case 11: return "SZ";
    case 2:
    case 12: return "SH";
    case 3: return "SZB";
    case 4: return "SHB";
    case 100: return "股指";
    case 101:
    case 102:
    case 103: return "商品";
    default: return "未知";
    }
}

const char* TradeLogTexts::tradeTypeText(int tradeType)
{
    switch (tradeType) {
    case 5: return "跨市ETF申购";
    case 6: return "跨市ETF赎回";
    case 7: return "分级基金合并";
    case 8: return "分级基金拆分";
    case 9: return "LOF申购";
    case 10: return "LOF赎回";
    case 50: return "跨境跨市申购";
    case 51: return "跨境跨市赎回";
    case 52: return "货币基金申购";
    case 53: return "货币基金赎回";
    case 60: return "新股申购";
    case 61: return "配售申购";
    default: return reEntryTradeTypeText(tradeType);
    }
}

// Code 5 is unknown here although tradeTypeText knows it. A code added here reaches both
// functions, unless tradeTypeText has its own case for it.
const char* TradeLogTexts::reEntryTradeTypeText(int tradeType)
{
    switch (tradeType) {
    case 1: return "买入";
    case 2: return "卖出";
    case 3: return "ETF申购";
    case 4: return "ETF赎回";
    case 11: return "融资买入";
    case 12: return "融券卖出";
    case 13: return "买券还券";
    case 14: return "卖券还款";
    case 15: return "直接还券";
    case 16: return "直接还款";
    case 21: return "担保品划入";
    case 22: return "担保品划出";
    default: return "未知";
    }
}
