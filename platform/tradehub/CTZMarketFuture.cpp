/*
 * Hands CTZMarketBase the futures market, its code-list and snapshot types and its snapshot record
 * size.
 */
#include "platform/tradehub/CTZMarketFuture.h"

CTZMarketFuture::CTZMarketFuture()
    : CTZMarketBase(TZDCMARKET_FUTURE, DATATYPE_FUTURE_CODELIST, DATATYPE_FUTURE_SNAPSHOT,
                    static_cast<int>(sizeof(CTZDCM_struFutureMarketData)))
{
}
