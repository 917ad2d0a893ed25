#include "platform/tradehub/CTZ_MarketManager.h"

#include "include/MarketRecords.h"
#include "platform/tradehub/TradeHubLog.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QDateTime>
#include <cstring>

int CTZ_MarketManager::SendMarketRequset(int serverId, HWND replyWindow, int dataType, int* counts, int countSlots,
                                         int* sizes, int sizeSlots, int listCount, char* list1, char* list2,
                                         char* list3, char* list4, char* list5, int flag, int* flagOut,
                                         int replyMessage)
{
    (void)listCount;
    (void)flag;
    (void)flagOut;
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = dataType;
    head.codeCount = counts && countSlots > 0 ? counts[0] : 0;
    head.recordSize = sizes && sizeSlots > 0 ? sizes[0] : 0;
    head.replyMessage = replyMessage;
    head.replyWindow = replyWindow;
    const QDateTime now = QDateTime::currentDateTime();
    head.date = now.date().year() * 10000 + now.date().month() * 100 + now.date().day();
    head.time = now.time().hour() * 10000 + now.time().minute() * 100 + now.time().second();
    if (head.codeCount < 0) {
        tradehub::log(4, "行情请求[%d]的代码数[%d]无效, 未发送", dataType, head.codeCount);
        return -1;
    }
    return TZ_DCMarketSendReqData(serverId, reinterpret_cast<char*>(&head), list1, list2, list3, list4, list5);
}
