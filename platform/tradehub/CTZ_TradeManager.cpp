#include "platform/tradehub/CTZ_TradeManager.h"

#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/TradeHubLog.h"
#include <cstring>

std::int64_t CTZ_TradeManager::SendTradeRequest(int serverId, HWND replyWindow, const CTZTradeAccount& account,
                                                int functionId, char* records, int recordCount, int mode,
                                                UINT replyMessage, int* recordCounts, int countEntries,
                                                int* recordSizes, int sizeEntries)
{
    (void)mode;
    (void)recordCounts;
    (void)countEntries;
    if (!records || recordCount < 1 || !recordSizes || sizeEntries < 1 || recordSizes[0] < 1) {
        tradehub::log(4, "功能号[%d]的请求数据无效, 未发送", functionId);
        return -1;
    }
    TradeRequest request;
    request.serverId = serverId;
    request.replyWindow = replyWindow;
    request.replyMessage = replyMessage;
    request.functionId = functionId;
    request.account = account;
    request.recordCount = recordCount;
    request.recordSize = recordSizes[0];
    const std::size_t bytes = static_cast<std::size_t>(recordCount) * static_cast<std::size_t>(recordSizes[0]);
    request.records.assign(records, records + bytes);
    return CTradeFunctionRouter::instance().dispatch(std::move(request));
}

int CTZ_TradeManager::GetTradeResponse(int serverId, const CTZTradeAccount& account, int functionId, char*& data,
                                       int& count, int reserved, int part, std::int64_t requestKey, bool flag)
{
    (void)reserved;
    (void)flag;
    return CTradeFunctionRouter::instance().answers().copyPart(serverId, account, functionId, part, requestKey,
                                                               data, count);
}

void CTZ_TradeManager::TZ_ReleasePointer(void*& p, bool isArray)
{
    (void)isArray;   // every block handed out is a char array
    delete[] static_cast<char*>(p);
    p = nullptr;
}
