/*
 * Fetches basic information for each served market and keeps it as ready caller records. OnTimer
 * asks for the markets whose count is zero, OnRspData checks the answer and notes the counts,
 * SaveRecord converts and stores the records, and GetData joins the markets into one array. What
 * differs between kinds of securities comes from a BasicInfoKind. Counts and cache have separate
 * locks, and no method here holds both at once.
 */
#include "quotefeed/maintain/CMaintianStockBasicInfo.h"

#include "include/BasicInfoRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/MaintianRecordCopy.h"

#include <algorithm>
#include <cstring>

namespace {

// Works on local copies, so neither buffer needs to be aligned. The market is the one value
// translated on the way, from API to caller numbering; the rest is copied as it stands.
void convertStock(const char* apiRecord, char* callerRecord)
{
    MDAPI_StockBasicInfo a;
    std::memcpy(&a, apiRecord, sizeof(a));
    CTZDCM_StockBasicInfoData c;
    std::memset(&c, 0, sizeof(c));
    using maintain::copyText;
    c.market = CTZ_MarketMaintian::ConvertApiMarket(a.market);
    c.securityType = a.securityType;
    c.decimals = a.decimals;
    c.listDate = a.listDate;
    copyText(c.exchange, a.exchange);
    copyText(c.code, a.code);
    copyText(c.name, a.name);
    copyText(c.board, a.board);
    copyText(c.currency, a.currency);
    copyText(c.status, a.status);
    copyText(c.dayTrade, a.dayTrade);
    c.prevClose = a.prevClose;
    c.lotSize = a.lotSize;
    c.tickSize = a.tickSize;
    c.minQty = a.minQty;
    c.limitType = a.limitType;
    c.buyQtyFloor = a.buyQtyFloor;
    c.maxMarketQty = a.maxMarketQty;
    c.minLimitBuyQty = a.minLimitBuyQty;
    c.maxLimitBuyQty = a.maxLimitBuyQty;
    c.suspended = a.suspended;
    c.priceTick = a.priceTick;
    c.priceLimitFlag = a.priceLimitFlag;
    c.highProtectPrice = a.highProtectPrice;
    c.lowProtectPrice = a.lowProtectPrice;
    c.limitRatio = a.limitRatio;
    c.conversionPrice = a.conversionPrice;
    c.marketOrderAllowed = a.marketOrderAllowed;
    c.starFlag = a.starFlag;
    copyText(c.underlyingCode, a.underlyingCode);
    c.minMarketBuyQty = a.minMarketBuyQty;
    c.maxMarketBuyQty = a.maxMarketBuyQty;
    c.limitDownX = a.limitDownX;
    c.tickSizeX = a.tickSizeX;
    c.multiplier = a.multiplier;
    std::memcpy(c.flags, a.flags, sizeof(c.flags));
    copyText(c.fullName, a.fullName);
    copyText(c.category, a.category);
    std::memcpy(callerRecord, &c, sizeof(c));
}

void logStock(const char* tag, const char* callerRecord)
{
    CTZDCM_StockBasicInfoData c;
    std::memcpy(&c, callerRecord, sizeof(c));
    MARKET_LOG(MLOG_DEBUG, tag, "现货接收基本信息：市场[%d]证券代码[%s]证券简称[%s]", static_cast<int>(c.market),
               MarketLog::Text(c.code, sizeof(c.code)).c_str(), MarketLog::Text(c.name, sizeof(c.name)).c_str());
}

// Each entry of markets needs a name in marketNames, because MarketsToAsk reads it with at(),
// which throws when the key is absent. Shanghai (1) stands first in the request, but the
// handed-out order follows the ascending map keys.
const CMaintianStockBasicInfo::BasicInfoKind& stockKind()
{
    static const CMaintianStockBasicInfo::BasicInfoKind kind = {
        "MaintianStockBasicInfo", DATATYPE_STOCK_BASICINFO, MDAPI_KIND_BASICINFO, 0, {1, 0},
        {{1, "沪市"}, {0, "深市"}}, "现货", "深市沪市均未提供服务", "MDApi_ReqBasicInfoData", &MDApi_ReqBasicInfoData,
        sizeof(MDAPI_StockBasicInfo), sizeof(CTZDCM_StockBasicInfoData), &convertStock, &logStock,
    };
    return kind;
}

} // namespace

CMaintianStockBasicInfo::CMaintianStockBasicInfo() : CMaintianStockBasicInfo(stockKind())
{
}

// The base is built before m_kind, so its arguments must come from the parameter and not from the
// member.
CMaintianStockBasicInfo::CMaintianStockBasicInfo(const BasicInfoKind& kind)
    : ListCacheMaintian(kind.tag, kind.apiKind, kind.marketClass, kind.dataType), m_kind(kind)
{
    for (int market : m_kind.markets) {
        m_counts[market] = 0;
        m_cache[market];
    }
}

// A market is due while it is served and its count is zero. A market that answered with no records
// therefore remains due. MarketsToAsk applies the same test, and the two must stay in step.
bool CMaintianStockBasicInfo::AnyMarketDue()
{
    util::ReadLockGuard guard(m_countLock);
    for (int market : m_kind.markets) {
        auto it = m_counts.find(market);
        if ((it == m_counts.end() || it->second == 0) && ServedMarket(market) > 0)
            return true;
    }
    return false;
}

std::vector<int> CMaintianStockBasicInfo::MarketsToAsk()
{
    const std::string user = LoginAccount().userId;
    std::vector<int> markets;
    util::ReadLockGuard guard(m_countLock);
    for (int market : m_kind.markets) {
        auto it = m_counts.find(market);
        if (ServedMarket(market) <= 0 || (it != m_counts.end() && it->second != 0))
            continue;
        markets.push_back(market);
        MARKET_LOG(MLOG_INFO, m_kind.tag, "%s账户[%s]请求基本信息，市场类型:%s", m_kind.word, user.c_str(),
                   m_kind.marketNames.at(market));
    }
    return markets;
}

// A pending re-update zeroes the counts on each tick until a successful answer clears the flag, so
// all served markets are due again. Otherwise the tick ends early when no market is due. Both ways
// then wait for m_requestInterval to pass since the last attempt, and a tick that comes too soon
// leaves the stamp alone.
void CMaintianStockBasicInfo::OnTimer(int)
{
    if (m_reUpdate.load() == 1) {
        util::WriteLockGuard guard(m_countLock);
        for (auto& entry : m_counts)
            entry.second = 0;
    } else if (!AnyMarketDue()) {
        return;
    }
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    if (passed < m_requestInterval)
        return;

    const std::vector<int> markets = MarketsToAsk();
    if (markets.empty()) {
        MARKET_LOG(MLOG_INFO, m_kind.tag, "%s账户[%s]请求基本信息，%s", m_kind.word, LoginAccount().userId,
                   m_kind.noneServed);
        // Backs off while no market is served: an interval of 1000 ms would become 1500, then
        // 2000, never going beyond LIST_INTERVAL_MS.
        m_requestInterval = std::min(m_requestInterval + BACKOFF_STEP_MS, LIST_INTERVAL_MS);
    } else if (m_kind.request(m_serviceHandle, markets.data(), static_cast<int>(markets.size())) == 0) {
        MARKET_LOG(MLOG_TRACE, m_kind.tag, "调用API接口函数 %s() 成功", m_kind.callName);
        m_requestInterval = LIST_INTERVAL_MS;
    } else {
        MARKET_LOG(MLOG_FATAL, m_kind.tag, "调用API接口函数 %s() 失败", m_kind.callName);
    }
    // Stamped after a failed call too. The failure leaves the interval unchanged, so the next try
    // comes after the same wait and not on the next tick.
    m_clockStamp = now;
}

void CMaintianStockBasicInfo::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                        const char* msg, int)
{
    if (!head)
        return;
    const std::string user = LoginAccount().userId;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, m_kind.tag, "账户[%s]获取%s基本信息失败, msg=%s", user.c_str(), m_kind.word,
                   MarketLog::Text(msg).c_str());
        return;
    }
    MARKET_LOG(MLOG_INFO, m_kind.tag, "账户[%s]获取%s基本信息成功", user.c_str(), m_kind.word);
    // Ends the re-update; otherwise OnTimer would keep zeroing the counts and asking again. An
    // answer with an error has returned before this, so the re-update stays pending.
    m_reUpdate.exchange(0);
    if (!layout || !data) {
        MARKET_LOG(MLOG_INFO, m_kind.tag, "账户[%s]获取%s基本信息pHead和pData数据为空", user.c_str(), m_kind.word);
        return;
    }

    std::map<int, std::vector<char>> arrived;
    for (const MDAPI_AnsSecurityCode& group :
         MaintianAnswerGroups::Read<MDAPI_AnsSecurityCode>(head, layout, data, m_kind.tag)) {
        if (group.nAnsResult != 0) {
            MARKET_LOG(MLOG_ERROR, m_kind.tag, "%s基本信息请求失败：eMarketType = %d, nAnsResult = %d, Info = %s",
                       m_kind.word, group.eMarketType, group.nAnsResult,
                       MarketLog::Text(group.Info, sizeof(group.Info)).c_str());
            continue;
        }
        // Has to come before the copy below, which reads count * apiRecordSize bytes from
        // group.records.
        if (!MaintianAnswerGroups::RecordsFit(m_kind.tag, "基本信息", group.eMarketType, group.count, group.size,
                                              group.records, m_kind.apiRecordSize))
            continue;
        // An empty group changes neither count nor cache, so older records of that market stay. If
        // one answer holds two groups of the same market, the later one replaces the earlier.
        if (group.count > 0) {
            const std::size_t bytes = static_cast<std::size_t>(group.count) * m_kind.apiRecordSize;
            arrived[group.eMarketType].assign(group.records, group.records + bytes);
            util::WriteLockGuard guard(m_countLock);
            m_counts[group.eMarketType] = group.count;
        }
        MARKET_LOG(MLOG_INFO, m_kind.tag, "%s基本信息：eMarketType = %d, count=%d", m_kind.word, group.eMarketType,
                   group.count);
    }
    if (!arrived.empty())
        SaveRecord(arrived);
}

// Each market is converted and logged into a local buffer first, and the lock is held only to move
// that buffer in, so readers wait briefly and never meet a half-converted market. The windows are
// told once, after all markets are stored and the lock is released.
void CMaintianStockBasicInfo::SaveRecord(const std::map<int, std::vector<char>>& apiRecords)
{
    for (const auto& entry : apiRecords) {
        const std::size_t count = entry.second.size() / m_kind.apiRecordSize;
        std::vector<char> records(count * m_kind.callerRecordSize, 0);
        for (std::size_t i = 0; i < count; ++i) {
            char* caller = records.data() + i * m_kind.callerRecordSize;
            m_kind.convert(entry.second.data() + i * m_kind.apiRecordSize, caller);
            m_kind.logRecord(m_kind.tag, caller);
        }
        util::WriteLockGuard guard(m_cacheLock);
        m_cache[entry.first] = std::move(records);
    }
    NotifyWnd(0);
}

// Takes no lock itself; the caller must hold m_cacheLock, as HoldsData and GetData do.
std::size_t CMaintianStockBasicInfo::CachedCount()
{
    std::size_t bytes = 0;
    for (const auto& entry : m_cache)
        bytes += entry.second.size();
    return bytes / m_kind.callerRecordSize;
}

bool CMaintianStockBasicInfo::HoldsData()
{
    util::ReadLockGuard guard(m_cacheLock);
    return CachedCount() > 0;
}

// Frees the old buffer, so out must be null or come from new[]; on -1 it is null. The read lock is
// held from counting to copying, so the size cannot change in between. With 2 Shenzhen and 3
// Shanghai records, count is 5 and the Shanghai copy starts 2 records into the buffer.
int CMaintianStockBasicInfo::GetData(int apiKind, char*& out, int& count, int, char*, int, TZ_ENUM_TICKDATA)
{
    delete[] out;
    out = nullptr;
    util::ReadLockGuard guard(m_cacheLock);
    count = static_cast<int>(CachedCount());
    if (count == 0 || apiKind != m_apiKind)
        return -1;
    out = NewOutArray(m_kind.tag, static_cast<std::size_t>(count) * m_kind.callerRecordSize, count);
    if (!out)
        return -1;
    char* at = out;
    // The map keeps ascending market order: Shenzhen before Shanghai.
    for (const auto& entry : m_cache) {
        if (entry.second.empty())
            continue;
        std::memcpy(at, entry.second.data(), entry.second.size());
        at += entry.second.size();
    }
    return 0;
}

// Empties the lists but keeps the map entries. Zeroing the counts is what makes the served markets
// due again.
void CMaintianStockBasicInfo::ClearCache()
{
    {
        util::WriteLockGuard guard(m_cacheLock);
        for (auto& entry : m_cache)
            entry.second.clear();
    }
    util::WriteLockGuard guard(m_countLock);
    for (auto& entry : m_counts)
        entry.second = 0;
}

// Setting the interval back to the first one keeps the new request from waiting out the long
// interval that follows a successful call. The windows are told while the cache is empty.
void CMaintianStockBasicInfo::ReUpdate()
{
    ClearCache();
    m_reUpdate.exchange(1);
    m_requestInterval = FIRST_INTERVAL_MS;
    NotifyWnd(0);
}

void CMaintianStockBasicInfo::ReUpdateBasic(int)
{
    ReUpdate();
}
