/*
 * Fetches the new-issue lists of two markets, merges them and hands callers a converted copy.
 * OnTimer asks for the markets that still lack an answer, and OnRspData sorts the records into one
 * list per market, joins the lists into m_stored and calls PublishAnswer, which builds the copy
 * GetData returns. Stored records keep the API's market numbers; only the published ones carry
 * converted numbers. ReUpdate empties everything and raises the ask flags, so that the cycle
 * starts again.
 */
#include "quotefeed/maintain/CMaintianPurchaseOfNew.h"

#include "include/WindowMessageIds.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/MaintianRecordCopy.h"

#include <cstring>

namespace {

const char* const TAG = "MaintianPurchaseOfNew";
constexpr int SHENZHEN = 0;
constexpr int SHANGHAI = 1;

void logIssue(const CTZDCM_PurchaseOfNewData& r)
{
    // Prints the record as delivered, so the market is still the API's number. The text fields are
    // passed with their sizes, which bounds the reading of each.
    MARKET_LOG(MLOG_INFO, TAG,
               "接收新股申购：市场[%d]申购代码[%s]申购名称[%s]证券代码[%s]证券名称[%s]申购日期[%d]申购价格上限[%d]"
               "申购价格下限[%d]申购数量上限[%d]申购数量下限[%d]",
               static_cast<int>(r.market), MarketLog::Text(r.purchaseCode, sizeof(r.purchaseCode)).c_str(),
               MarketLog::Text(r.purchaseName, sizeof(r.purchaseName)).c_str(),
               MarketLog::Text(r.code, sizeof(r.code)).c_str(), MarketLog::Text(r.name, sizeof(r.name)).c_str(),
               static_cast<int>(r.date), static_cast<int>(r.priceHigh), static_cast<int>(r.priceLow),
               static_cast<int>(r.maxQty), static_cast<int>(r.minQty));
}

CTZDCM_PurchaseOfNewData published(const CTZDCM_PurchaseOfNewData& delivered)
{
    CTZDCM_PurchaseOfNewData r;
    // Clears the record first, so that bytes not written below, padding included, reach the
    // callers as zero.
    std::memset(&r, 0, sizeof(r));
    using maintain::copyText;
    r.market = CTZ_MarketMaintian::ConvertApiMarket(delivered.market);
    copyText(r.purchaseCode, delivered.purchaseCode);
    copyText(r.purchaseName, delivered.purchaseName);
    copyText(r.code, delivered.code);
    copyText(r.name, delivered.name);
    r.date = delivered.date;
    r.priceHigh = delivered.priceHigh;
    r.priceLow = delivered.priceLow;
    r.maxQty = delivered.maxQty;
    r.minQty = delivered.minQty;
    return r;
}

} // namespace

CMaintianPurchaseOfNew::CMaintianPurchaseOfNew()
    : ListCacheMaintian(TAG, MDAPI_KIND_NEW_ISSUES, 0, DATATYPE_NEWSTOCK_LIST, DeadWindows::Dropped)
{
    // Indexing creates both map entries. With an empty map AnyListEmpty would find no empty list
    // and return false, and OnTimer would then leave without asking unless a re-update is pending.
    m_lists[SHENZHEN];
    m_lists[SHANGHAI];
    for (auto& flag : m_toAsk)
        flag.store(1);
}

void CMaintianPurchaseOfNew::SetAsked(int market, int flag)
{
    // The market number can come straight from an answer, so values outside 0 to 31 are ignored
    // instead of writing past the flags.
    if (market >= 0 && market < FLAG_COUNT)
        m_toAsk[market].exchange(flag);
}

bool CMaintianPurchaseOfNew::StillToAsk(int market)
{
    return m_toAsk[market].load() >= 1;
}

bool CMaintianPurchaseOfNew::AnyListEmpty()
{
    std::lock_guard<std::mutex> guard(m_listLock);
    for (const auto& entry : m_lists) {
        if (entry.second.empty())
            return true;
    }
    return false;
}

void CMaintianPurchaseOfNew::OnTimer(int)
{
    // While a re-update is pending the lists are emptied on each pass, which makes both markets
    // candidates again. OnRspData lowers the flag once it has records to publish. Without a
    // pending re-update, two filled lists mean there is nothing to ask.
    if (m_reUpdate.load() == 1) {
        std::lock_guard<std::mutex> guard(m_listLock);
        for (auto& entry : m_lists)
            entry.second.clear();
    } else if (!AnyListEmpty()) {
        return;
    }
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    // The interval must be exceeded, not just reached. A clock that reads earlier than the stamp
    // also counts as not yet due.
    if (passed < 0 || passed <= m_requestInterval)
        return;

    const std::string user = LoginAccount().userId;
    std::vector<std::int32_t> markets;
    {
        std::lock_guard<std::mutex> guard(m_listLock);
        // A market needs both a raised flag and an empty list. If Shenzhen delivered records and
        // Shanghai failed, only Shanghai's number 1 goes into the request. A market that answered
        // "no data" has an empty list but a lowered flag and is left out.
        if (StillToAsk(SHENZHEN) && m_lists[SHENZHEN].empty()) {
            MARKET_LOG(MLOG_INFO, TAG, "现货账户[%s]请求新股申购列表，市场类型:深市", user.c_str());
            markets.push_back(SHENZHEN);
        }
        if (StillToAsk(SHANGHAI) && m_lists[SHANGHAI].empty()) {
            MARKET_LOG(MLOG_INFO, TAG, "现货账户[%s]请求新股申购列表，市场类型:沪市", user.c_str());
            markets.push_back(SHANGHAI);
        }
    }
    if (markets.empty()) {
        MARKET_LOG(MLOG_INFO, TAG, "现货账户[%s]请求新股申购列表，深市沪市均未提供服务", user.c_str());
    } else if (MDApi_ReqIPOCodeInfo(m_serviceHandle, markets.data(), static_cast<int>(markets.size())) == 0) {
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_ReqIPOCodeInfo() 成功");
        // Only a request the API accepted switches to the list interval; after a failed call the
        // current interval stays.
        m_requestInterval = LIST_INTERVAL_MS;
    } else {
        MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_ReqIPOCodeInfo() 失败");
    }
    // Stamped whatever the outcome, even when no market was left to ask, so the log lines above
    // keep to the interval too.
    m_clockStamp = now;
}

CMaintianPurchaseOfNew::Lists CMaintianPurchaseOfNew::ReadGroups(const MDAPI_AnsHead* head,
                                                                 const MDAPI_AnsLayout* layout, const char* data)
{
    Lists arrived{{SHENZHEN, {}}, {SHANGHAI, {}}};
    for (const MDAPI_AnsSecurityCode& group : MaintianAnswerGroups::Read<MDAPI_AnsSecurityCode>(head, layout, data, TAG)) {
        // "No data" is a valid answer: the flag drops and the market is not asked again until
        // ReUpdate raises it.
        if (group.nAnsResult == MDAPI_GROUP_NO_DATA) {
            SetAsked(group.eMarketType, 0);
            MARKET_LOG(MLOG_INFO, TAG, "新股申购请求失败：eMarketType = %d, nAnsResult = %d, Info = 数据本身为空",
                       group.eMarketType, group.nAnsResult);
            continue;
        }
        // Any other error leaves the flag raised, so OnTimer includes the market in a later
        // request.
        if (group.nAnsResult != 0) {
            MARKET_LOG(MLOG_ERROR, TAG, "新股申购请求失败：eMarketType = %d, nAnsResult = %d, Info = %s",
                       group.eMarketType, group.nAnsResult, MarketLog::Text(group.Info, sizeof(group.Info)).c_str());
            continue;
        }
        // A group that does not hold what it declares leaves its market to be asked again.
        if (!MaintianAnswerGroups::RecordsFit(TAG, "新股申购", group.eMarketType, group.count, group.size,
                                              group.records, sizeof(CTZDCM_PurchaseOfNewData)))
            continue;
        SetAsked(group.eMarketType, 0);
        for (int i = 0; i < group.count; ++i) {
            CTZDCM_PurchaseOfNewData record;
            // Copied out bytewise because the records lie in a plain char buffer with no promised
            // alignment. Record i starts at i times the record size.
            std::memcpy(&record, group.records + static_cast<std::size_t>(i) * sizeof(record), sizeof(record));
            logIssue(record);
            // Filed by the record's own market, not the group's. Records of other markets have
            // been logged but go no further, so no third list appears in the map.
            if (record.market == SHENZHEN || record.market == SHANGHAI)
                arrived[record.market].push_back(record);
        }
        MARKET_LOG(MLOG_INFO, TAG, "接收新股申购应答：eMarketType = %d, count=%d", group.eMarketType, group.count);
    }
    return arrived;
}

void CMaintianPurchaseOfNew::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                       const char* msg, int)
{
    static const AnswerLines lines{"账户[%s]获取新股申购列表失败, msg=%s", "账户[%s]获取新股申购列表成功",
                                   "账户[%s]获取新股申购列表pHead和pData数据为空"};
    const std::string user = LoginAccount().userId;
    if (!ListAnswerCarriesData(lines, user, head, layout, data, msg))
        return;
    Lists arrived = ReadGroups(head, layout, data);

    std::vector<CTZDCM_PurchaseOfNewData> all;
    {
        // The joined list is built under the list lock, which is released before the publish lock
        // is taken. Shenzhen's records come first.
        std::lock_guard<std::mutex> guard(m_listLock);
        MoveFilledLists(m_lists, arrived);
        for (int market : {SHENZHEN, SHANGHAI})
            all.insert(all.end(), m_lists[market].begin(), m_lists[market].end());
    }
    // With nothing in either list the earlier stored and published copies stay, and a pending
    // re-update remains pending.
    if (all.empty())
        return;

    std::lock_guard<std::recursive_mutex> guard(m_publishLock);
    m_stored = std::move(all);
    m_reUpdate.exchange(0);
    // PublishAnswer takes the publish lock again on this thread, which is why that lock is
    // recursive.
    PublishAnswer();
    MARKET_LOG(MLOG_INFO, TAG, "账户[%s]设置新股申购列表,个数[%d]", user.c_str(), static_cast<int>(m_stored.size()));
}

void CMaintianPurchaseOfNew::PublishAnswer()
{
    std::lock_guard<std::recursive_mutex> guard(m_publishLock);
    if (m_stored.empty())
        return;
    // Converted afresh from m_stored each time, so publishing again never converts a market number
    // that was already converted.
    std::vector<CTZDCM_PurchaseOfNewData> copy;
    copy.reserve(m_stored.size());
    for (const CTZDCM_PurchaseOfNewData& record : m_stored)
        copy.push_back(published(record));
    m_published = std::move(copy);
    NotifyWnd(0);
}

bool CMaintianPurchaseOfNew::HoldsData()
{
    std::lock_guard<std::recursive_mutex> guard(m_publishLock);
    return !m_published.empty();
}

int CMaintianPurchaseOfNew::GetData(int apiKind, char*& out, int& count, int, char*, int, TZ_ENUM_TICKDATA)
{
    // The caller's old buffer is released even when the call then fails, so out must be null or
    // come from new[]. On the early -1 below, count is left unchanged.
    delete[] out;
    out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_publishLock);
    if (m_published.empty() || apiKind != m_apiKind)
        return -1;
    count = static_cast<int>(m_published.size());
    out = CopyOutArray(TAG, m_published.data(), m_published.size() * sizeof(CTZDCM_PurchaseOfNewData), count);
    return out ? 0 : -1;
}

void CMaintianPurchaseOfNew::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_publishLock);
        m_stored.clear();
        m_published.clear();
    }
    // Taken only after the publish lock is released, as OnRspData also avoids holding both. The
    // ask flags are not touched here; ReUpdate raises them itself.
    std::lock_guard<std::mutex> guard(m_listLock);
    for (auto& entry : m_lists)
        entry.second.clear();
}

void CMaintianPurchaseOfNew::ReUpdate()
{
    ClearCache();
    m_reUpdate.exchange(1);
    m_requestInterval = FIRST_INTERVAL_MS;
    for (auto& flag : m_toAsk)
        flag.exchange(1);
    // The published copy is already empty at this point, so a GetData made in response returns -1
    // until new records are published.
    NotifyWnd(0);
}
