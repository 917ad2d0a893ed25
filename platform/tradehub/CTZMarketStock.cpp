/*
 * Hands CTZMarketBase the stock market, its code-list and snapshot types and its snapshot record
 * size.
 */
#include "platform/tradehub/CTZMarketStock.h"

CTZMarketStock::CTZMarketStock()
    : CTZMarketBase(TZDCMARKET_STOCK, DATATYPE_STOCK_CODELIST, DATATYPE_STOCK_SNAPSHOT,
                    static_cast<int>(sizeof(CTZDCM_struStockMarketData)))
{
}
