/*
 * Fetches the basic information of Hong Kong stocks, keeps it and publishes it as caller records.
 * OnTimer asks the server while nothing is held or a re-update is pending; OnRspData replaces
 * m_records, has PublishAnswer derive m_published from them and passes the API records to
 * MarketSingleton. GetData copies from m_published alone. m_answerLock is recursive because
 * OnRspData holds it while calling PublishAnswer and ClearCache, which lock it again.
 */
#include "quotefeed/maintain/CMaintianHKStockBasicInfo.h"

#include "include/BasicInfoRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/MaintianRecordCopy.h"

#include <algorithm>
#include <cstring>

namespace {

const char* const TAG = "MaintianHKStockBasicInfo";
constexpr std::size_t API_SIZE = sizeof(MDAPI_HKStockBasicInfo);
constexpr std::size_t CALLER_SIZE = sizeof(CTZDCM_HKStockBasicInfoData);

// Takes raw bytes because the records lie in a char vector; copying into a local avoids reading a
// struct through a misaligned pointer.
CTZDCM_HKStockBasicInfoData convert(const char* apiRecord)
{
    MDAPI_HKStockBasicInfo a;
    std::memcpy(&a, apiRecord, sizeof(a));
    CTZDCM_HKStockBasicInfoData c;
    // The whole struct is later copied out bytewise, so zeroing it keeps padding and the unused
    // ends of text fields from carrying stray memory.
    std::memset(&c, 0, sizeof(c));
    using maintain::copyText;
    c.market = CTZ_MarketMaintian::ConvertApiMarket(a.market);
    c.securityType = a.securityType;
    copyText(c.code, a.code);
    copyText(c.board, a.board);
    copyText(c.name, a.name);
    copyText(c.shortName, a.shortName);
    copyText(c.fullName, a.fullName);
    copyText(c.currency, a.currency);
    copyText(c.segment, a.segment);
    copyText(c.kind, a.kind);
    copyText(c.status, a.status);
    c.decimals = a.decimals;
    c.prevClose = a.prevClose;
    copyText(c.shortSell, a.shortSell);
    c.tickSize = a.tickSize;
    c.listDate = a.listDate;
    c.roundLot = a.roundLot;
    c.shortSellFlag = a.shortSellFlag;
    copyText(c.remark, a.remark);
    copyText(c.isin, a.isin);
    c.szConnect = a.szConnect;
    c.shConnect = a.shConnect;
    copyText(c.tradeClass, a.tradeClass);
    return c;
}

} // namespace

CMaintianHKStockBasicInfo::CMaintianHKStockBasicInfo()
    : ListCacheMaintian(TAG, MDAPI_KIND_BASICINFO, 3, DATATYPE_HKSTOCK_BASICINFO)
{
}

std::size_t CMaintianHKStockBasicInfo::HeldCount() const
{
    std::lock_guard<std::recursive_mutex> guard(m_answerLock);
    return m_records.size() / API_SIZE;
}

// Does nothing while records are held and no re-update is pending. With m_reUpdate at 1 it first
// drops them, so later ticks also find the cache empty and keep asking until an answer arrives.
void CMaintianHKStockBasicInfo::OnTimer(int)
{
    if (HeldCount() > 0) {
        if (m_reUpdate.load() != 1)
            return;
        ClearCache();
        m_reUpdate.exchange(0);
    }
    const std::int64_t now = ClockNow();
    // The interval applies to a re-update as well, but ReUpdate has set it to FIRST_INTERVAL_MS
    // beforehand.
    if (now - m_clockStamp < m_requestInterval)
        return;

    const std::string user = LoginAccount().userId;
    if (ServedMarket(HK_MARKET) < 1) {
        MARKET_LOG(MLOG_INFO, TAG, "港股行情账户[%s]请求基本信息，港市未提供服务", user.c_str());
        // While the market is not served, the wait grows by 500 ms a try up to LIST_INTERVAL_MS:
        // an interval of 1000 would become 1500, then 2000, if the limit allows.
        m_requestInterval = std::min(m_requestInterval + BACKOFF_STEP_MS, LIST_INTERVAL_MS);
    } else {
        MARKET_LOG(MLOG_INFO, TAG, "港股行情账户[%s]请求基本信息，市场类型:港市", user.c_str());
        const std::int32_t markets[] = {HK_MARKET};
        if (MDApi_ReqBasicInfoData(m_serviceHandle, markets, 1) == 0) {
            MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_ReqBasicInfoData() 成功");
            // After an accepted request the long interval gives the answer time to come; a failed
            // call leaves the interval as it was.
            m_requestInterval = LIST_INTERVAL_MS;
        } else {
            MARKET_LOG(MLOG_FATAL, TAG, "调用API接口函数 MDApi_ReqBasicInfoData() 失败");
        }
    }
    // Stamped after unserved and failed tries too, otherwise the next tick would try again without
    // waiting.
    m_clockStamp = now;
}

// Joins the usable groups of an answer into one block of API records. A group with an error or
// with records that do not fit is skipped, while the others still count; an empty result means
// nothing usable came.
std::vector<char> CMaintianHKStockBasicInfo::ReadRecords(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout,
                                                        const char* data)
{
    std::vector<char> records;
    for (const MDAPI_AnsSecurityCode& group : MaintianAnswerGroups::Read<MDAPI_AnsSecurityCode>(head, layout, data, TAG)) {
        if (group.nAnsResult != 0) {
            MARKET_LOG(MLOG_ERROR, TAG, "港股基本信息请求失败：eMarketType = %d, nAnsResult = %d, Info = %s",
                       group.eMarketType, group.nAnsResult, MarketLog::Text(group.Info, sizeof(group.Info)).c_str());
            continue;
        }
        if (!MaintianAnswerGroups::RecordsFit(TAG, "港股基本信息", group.eMarketType, group.count, group.size,
                                              group.records, API_SIZE))
            continue;
        // The count is widened before multiplying, so the byte length is computed as size_t: 3
        // records of 256 bytes append 768 bytes. An empty group skips the pointer arithmetic.
        if (group.count > 0)
            records.insert(records.end(), group.records, group.records + static_cast<std::size_t>(group.count) * API_SIZE);
        MARKET_LOG(MLOG_INFO, TAG, "港股基本信息：eMarketType = %d, count=%d", group.eMarketType, group.count);
    }
    return records;
}

void CMaintianHKStockBasicInfo::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                          const char* msg, int)
{
    static const AnswerLines lines{"账户[%s]获取港股基本信息失败, msg=%s", "账户[%s]获取港股基本信息成功",
                                   "账户[%s]获取港股基本信息pHead或pData数据为空"};
    const std::string user = LoginAccount().userId;
    if (!ListAnswerCarriesData(lines, user, head, layout, data, msg))
        return;
    std::vector<char> records = ReadRecords(head, layout, data);
    if (records.empty())
        return;   // the held records stay

    // Held from clearing to publishing, so GetData on another thread sees either the old list or
    // the new one, not the gap between. The calls below run under it and must not wait for a
    // thread that needs this lock.
    std::lock_guard<std::recursive_mutex> guard(m_answerLock);
    ClearCache();
    m_records = std::move(records);
    const int count = static_cast<int>(m_records.size() / API_SIZE);
    // Fresh records settle a pending re-update; left at 1, the flag would make the next OnTimer
    // discard them.
    m_reUpdate.exchange(0);
    PublishAnswer();
    MarketSingleton::GetInstance()->SetHKStockBasicTable(m_records.data(), count);
    MARKET_LOG(MLOG_INFO, TAG, "账户[%s]设置港股基本信息,个数[%d]", user.c_str(), count);
}

// Builds the caller records aside and moves them in when complete: 3 API records of 256 bytes
// become 3 caller records of 240, 720 bytes in all. Without API records the earlier publication
// stays and no window is notified.
void CMaintianHKStockBasicInfo::PublishAnswer()
{
    std::lock_guard<std::recursive_mutex> guard(m_answerLock);
    const std::size_t count = m_records.size() / API_SIZE;
    if (count == 0)
        return;
    std::vector<char> published(count * CALLER_SIZE, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const CTZDCM_HKStockBasicInfoData record = convert(m_records.data() + i * API_SIZE);
        std::memcpy(published.data() + i * CALLER_SIZE, &record, CALLER_SIZE);
    }
    m_published = std::move(published);
    NotifyWnd(0);
}

bool CMaintianHKStockBasicInfo::HoldsData()
{
    std::lock_guard<std::recursive_mutex> guard(m_answerLock);
    return !m_published.empty();
}

// The caller's old buffer is released even if the call then fails, so out must be null or come
// from new[]. count is meaningful only after a return of 0, since the early failure does not write
// it.
int CMaintianHKStockBasicInfo::GetData(int apiKind, char*& out, int& count, int, char*, int, TZ_ENUM_TICKDATA)
{
    delete[] out;
    out = nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_answerLock);
    if (m_published.empty() || apiKind != m_apiKind)
        return -1;
    count = static_cast<int>(m_published.size() / CALLER_SIZE);
    out = CopyOutArray(TAG, m_published.data(), m_published.size(), count);
    return out ? 0 : -1;
}

// Emptying m_records brings HeldCount to 0, which is what lets OnTimer send a request again.
void CMaintianHKStockBasicInfo::ClearCache()
{
    std::lock_guard<std::recursive_mutex> guard(m_answerLock);
    m_published.clear();
    m_records.clear();
}

void CMaintianHKStockBasicInfo::ReUpdate()
{
    // The records stay until the next OnTimer drops them and asks again.
    m_reUpdate.exchange(1);
    // Shortens a wait that an earlier request or the backoff had stretched, so the new request is
    // not held up by it.
    m_requestInterval = FIRST_INTERVAL_MS;
    NotifyWnd(0);
}

void CMaintianHKStockBasicInfo::ReUpdateBasic(int)
{
    ReUpdate();
}
