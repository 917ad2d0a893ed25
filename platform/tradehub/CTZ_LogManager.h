#pragma once

#include "platform/tradehub/StockTradeRecords.h"
#include <QString>

// The order log of the trading modules: one readable line per record in the operation log,
// under the writer id the module gives (type 2 for requests, 7 for answers).
class CTZ_LogManager
{
public:
    static void TZ_AddStockEntrustReqLog(int writerId, const CTZStockReqFun0200* requests, int count);
    static void TZ_AddStockEntrustAnsLog(int writerId, const CTZStockAnsFun0200* answers, int count);
    static void TZ_AddStockCancelReqLog(int writerId, const CTZStockReqFun0201* requests, int count);
    static void TZ_AddStockCancelAnsLog(int writerId, const CTZStockAnsFun0201* answers, int count);
    static void TZ_AddStockReEntrustReqLog(int writerId, const CTZStockReqFun0200* requests, int count);

    static constexpr int kRequestType = 2;   // 发送委托
    static constexpr int kAnswerType = 7;    // 下单应答

    // The line of one order request (UTF-8), as written (in GBK) into the log.
    static QString entrustRequestLine(const CTZStockReqFun0200& request, bool reEntrust);
};
