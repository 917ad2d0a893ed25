/*
 * Forwards each call to the inherited market class that the trade type selects, then copies the
 * resulting pointers, counts and sizes into the public members of that type. Callers therefore run
 * a Get method first and read the members afterwards. The copies are shallow and reflect the
 * market object at the time of the last call, so they need refreshing after it loads again.
 * Request lists go the other way: they are deep copies that this object allocates and frees.
 */
#include "deskwidgets/market/CTZ_TradeGroupBase.h"

#include "include/WindowMessageIds.h"
#include "platform/win32/WindowMessages.h"
#include <cstring>
#include <limits>
#include <new>

CTZ_TradeGroupBase::CTZ_TradeGroupBase() = default;

CTZ_TradeGroupBase::~CTZ_TradeGroupBase()
{
    // The request lists are this object's copies; everything else belongs to the market objects.
    delete[] CTZMarketStock::m_pReqList;
    delete[] CTZMarketFuture::m_pReqList;
    delete[] CTZMarketOption::m_pReqList;
    delete[] CTZMarketOption::m_pReqList2;
}

// The cast selects which of the three inherited market classes the returned base pointer refers
// to. Both stock types share one object and therefore one set of members.
CTZMarketBase* CTZ_TradeGroupBase::marketOf(int type)
{
    switch (type) {
    case TZTRADE_STOCK:
    case TZTRADE_STOCK2: return static_cast<CTZMarketStock*>(this);
    case TZTRADE_FUTURE: return static_cast<CTZMarketFuture*>(this);
    case TZTRADE_OPTION: return static_cast<CTZMarketOption*>(this);
    default: return nullptr;
    }
}

int CTZ_TradeGroupBase::GetMarketAccountInfo(int type)
{
    CTZMarketBase* market = marketOf(type);
    if (!market)
        return 0;
    const int result = market->GetMarketAccountInfo();
    copyAccountInfo(type, *market);
    return result;
}

// Any type other than futures and options lands in the stock members, so callers pass only types
// that marketOf has accepted.
void CTZ_TradeGroupBase::copyAccountInfo(int type, const CTZMarketBase& market)
{
    if (type == TZTRADE_FUTURE) {
        futureAccountList = market.m_pMarketAccountInfo;
        futureAccountCount = market.m_nMarketAccountInfoCount;
        futureServerId = market.m_nMarketServerId;
    } else if (type == TZTRADE_OPTION) {
        optionAccountList = market.m_pMarketAccountInfo;
        optionAccountCount = market.m_nMarketAccountInfoCount;
        optionServerId = market.m_nMarketServerId;
    } else {
        stockAccountList = market.m_pMarketAccountInfo;
        stockAccountCount = market.m_nMarketAccountInfoCount;
        stockServerId = market.m_nMarketServerId;
    }
}

int CTZ_TradeGroupBase::marketServerId(int type)
{
    CTZMarketBase* market = marketOf(type);
    if (!market)
        return -1;
    // A negative id skips the copy, so the id returned below is the last one known. With 3 held
    // and no server now, the result is still 3.
    if (market->currentMarketServerId() >= 0)
        copyAccountInfo(type, *market);
    return type == TZTRADE_FUTURE ? futureServerId : type == TZTRADE_OPTION ? optionServerId : stockServerId;
}

void CTZ_TradeGroupBase::GetMarketCodeTable(int type)
{
    CTZMarketBase* market = marketOf(type);
    if (!market)
        return;
    market->GetMarketCodeTable();
    // References to the chosen members let one pair of assignments serve the three kinds.
    STTZ_SecurityCode*& table = type == TZTRADE_FUTURE ? futureCodeTable
                              : type == TZTRADE_OPTION ? optionCodeTable : stockCodeTable;
    int& count = type == TZTRADE_FUTURE ? futureCodeCount : type == TZTRADE_OPTION ? optionCodeCount : stockCodeCount;
    table = market->m_pCodeTable;
    count = market->m_nCodeTableCount;
}

// The caller must supply at least sizeof(STTZ_SecurityCode) readable bytes. The record is copied
// because a char pointer promises no alignment, and so that the terminator can be forced without
// changing the caller's data.
void CTZ_TradeGroupBase::ReqMarketSnapShot(int type, const char* codeRecord, HWND replyWindow)
{
    CTZMarketBase* market = marketOf(type);
    if (!market || !codeRecord)
        return;
    STTZ_SecurityCode record;
    std::memcpy(&record, codeRecord, sizeof record);
    record.code[sizeof record.code - 1] = 0;
    // Without a reply window the answer comes to this widget, whose nativeEvent swallows it; a
    // caller that wants to react must pass its own window.
    if (!replyWindow)
        replyWindow = win32::handleOf(this);
    market->ReqMarketSnapShot(replyWindow, record.code, record.market, 0);
}

void CTZ_TradeGroupBase::GetMarketSnapShot(int type, const char* code, int market)
{
    CTZMarketBase* object = marketOf(type);
    if (!object)
        return;
    object->GetMarketSnapShot(code, market);
    copySnapshots(type, *object);
}

void CTZ_TradeGroupBase::copySnapshots(int type, const CTZMarketBase& market)
{
    char*& records = type == TZTRADE_FUTURE ? futureSnapshots : type == TZTRADE_OPTION ? optionSnapshots : stockSnapshots;
    int& count = type == TZTRADE_FUTURE ? futureSnapshotCount
               : type == TZTRADE_OPTION ? optionSnapshotCount : stockSnapshotCount;
    int& size = type == TZTRADE_FUTURE ? futureSnapshotSize : type == TZTRADE_OPTION ? optionSnapshotSize : stockSnapshotSize;
    records = market.m_pSnapShot;
    count = market.m_nSnapShotCount;
    size = market.m_nSnapShotSize;
}

void CTZ_TradeGroupBase::GetMarketBasicInfo(int type)
{
    if (type != TZTRADE_OPTION)
        return;
    CTZMarketOption::GetMarketBasicInfo();
    optionBasicInfo = CTZMarketOption::m_pOptionBasicInfo;
    optionBasicInfoCount = CTZMarketOption::m_nOptionBasicInfoCount;
}

// Reloads the snapshots without naming a code and returns 1 when there are records. Type 2 gives 0
// here, although marketOf maps it to stock. On 0 the members keep their earlier values.
int CTZ_TradeGroupBase::GetMarketData(int type)
{
    if (type != TZTRADE_STOCK && type != TZTRADE_FUTURE && type != TZTRADE_OPTION)
        return 0;
    CTZMarketBase* market = marketOf(type);
    market->GetMarketSnapShot();
    if (!market->m_pSnapShot || market->m_nSnapShotCount <= 0)
        return 0;
    copySnapshots(type, *market);
    return 1;
}

int CTZ_TradeGroupBase::GetMarketSnapShot_Index(int type, const char* code, int market)
{
    if (type != TZTRADE_STOCK)
        return 0;
    CTZMarketStock::GetMarketSnapShot_Index(code, market);
    if (!CTZMarketStock::m_pIndexSnapShot || CTZMarketStock::m_nIndexSnapShotCount <= 0)
        return 0;
    indexSnapshots = CTZMarketStock::m_pIndexSnapShot;
    indexSnapshotCount = CTZMarketStock::m_nIndexSnapShotCount;
    // Index records are given the record size of the stock snapshots.
    indexSnapshotSize = CTZMarketStock::m_nSnapShotSize;
    return 1;
}

// Storage is replaced only when count exceeds the capacity; otherwise the old block is reused. The
// source may be null, which leaves a list of zeroed records.
bool CTZ_TradeGroupBase::copyRequestList(STTZ_SecurityCode*& storage, int& listCount, int& capacity,
                                         const STTZ_SecurityCode* list, int count)
{
    listCount = count;
    if (count > capacity) {
        delete[] storage;
        storage = nullptr;
        capacity = count;
        // Checks the byte size before allocating. Together with the nothrow form of new, this
        // turns a failed allocation into a false result instead of an exception.
        const bool overflows = static_cast<std::size_t>(count) > std::numeric_limits<std::size_t>::max() / sizeof *storage;
        storage = overflows ? nullptr : new (std::nothrow) STTZ_SecurityCode[static_cast<std::size_t>(count)];
    }
    if (!storage)
        return false;
    // Clears the whole capacity, not just count records: with room for 8 and 3 copied, records 3
    // to 7 are zero and nothing of a longer earlier list remains.
    std::memset(storage, 0, static_cast<std::size_t>(capacity) * sizeof *storage);
    if (list && count > 0)
        std::memcpy(storage, list, static_cast<std::size_t>(count) * sizeof *storage);
    return true;
}

void CTZ_TradeGroupBase::SetStockReqMarketData(STTZ_SecurityCode* list, int count)
{
    copyRequestList(CTZMarketStock::m_pReqList, CTZMarketStock::m_nReqListCount, CTZMarketStock::m_nReqListCapacity,
                    list, count);
}

void CTZ_TradeGroupBase::SetFutReqMarketData(STTZ_SecurityCode*& list, int& count)
{
    copyRequestList(CTZMarketFuture::m_pReqList, CTZMarketFuture::m_nReqListCount,
                    CTZMarketFuture::m_nReqListCapacity, list, count);
}

// Options keep two separate copies of the same list, each with its own count and capacity. The
// second is written only once the first has its storage.
void CTZ_TradeGroupBase::SetOptReqMarketData(STTZ_SecurityCode*& list, int& count)
{
    if (!copyRequestList(CTZMarketOption::m_pReqList, CTZMarketOption::m_nReqListCount,
                         CTZMarketOption::m_nReqListCapacity, list, count))
        return;
    copyRequestList(CTZMarketOption::m_pReqList2, CTZMarketOption::m_nReqList2Count,
                    CTZMarketOption::m_nReqList2Capacity, list, count);
}

void CTZ_TradeGroupBase::timerEvent(QTimerEvent*)
{
}

bool CTZ_TradeGroupBase::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    if (eventType == "windows_generic_MSG") {
        const auto* msg = static_cast<const MSG*>(message);
        if (!msg)
            return false;
        // Returning true tells Qt that the message is dealt with, so it gets no further handling.
        // Other messages go on to QWidget.
        if (msg->message == WM_MARKET_ANSWER)
            return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

// Never destroyed: a widget must not outlive the application object, and a static one would
// be destroyed after it. Built on the first call (thread-safe), on the GUI thread.
CTZ_TradeGroupBase* TZQBiz_TradeGroupBase()
{
    static CTZ_TradeGroupBase* instance = new CTZ_TradeGroupBase;
    return instance;
}
