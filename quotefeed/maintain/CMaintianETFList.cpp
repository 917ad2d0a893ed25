/*
 * Turns the ETF lists of two exchanges into one record layout and hands them out as copied byte
 * arrays. OnTimer sends the request; OnRspData has ReadGroup cut each answer group into raw
 * records per fund, and SaveAnswer converts these and puts them into m_store fund by fund. GetData
 * and GetETFInfo copy from that map. Readers of m_store share m_storeLock, while Store and
 * ClearCache take it for writing. An empty map or a set m_reUpdate lets OnTimer ask again, but
 * only after the current interval has run out.
 */
#include "quotefeed/maintain/CMaintianETFList.h"

#include "include/WindowMessageIds.h"
#include "platform/baseutil/ReadLockGuard.h"
#include "platform/baseutil/WriteLockGuard.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/MaintianRecordCopy.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const char* const TAG = "MaintianETFList";
// The API's own market numbers: they go into the request, route the answer groups and choose the
// record layout.
constexpr int SHENZHEN = 0;
constexpr int SHANGHAI = 1;

// Copies instead of casting the pointer, because a record inside a char buffer need not be aligned
// for its type. The caller guarantees sizeof(Record) readable bytes.
template <typename Record>
Record recordOf(const char* bytes)
{
    Record record;
    std::memcpy(&record, bytes, sizeof(record));
    return record;
}

// Clears padding as well as fields. These records later leave as raw bytes through GetData and
// GetETFInfo, so whatever is not set here would otherwise go out as stack garbage.
template <typename Record>
Record zeroed()
{
    Record record;
    std::memset(&record, 0, sizeof(record));
    return record;
}

// Kinds 1 to 5 pass unchanged and anything else becomes 0: 3 stays 3, while 6 and -1 both give 0.
int fundKindOf(std::int32_t delivered)
{
    return delivered >= 1 && delivered <= 5 ? delivered : 0;
}

// The head fields that the two exchanges' records give alike.
template <typename ApiHead>
CTZMD_struETFRedemptionHead headFields(const ApiHead& a)
{
    // Starts from zero because name, redemptionCode and the extra fields are left to
    // HeadOfShenzhen and HeadOfShanghai, which fill what their exchange delivers.
    auto h = zeroed<CTZMD_struETFRedemptionHead>();
    maintain::copyText(h.code, a.code);
    // From here on the market is the converted number, so h.market must not be compared with
    // SHENZHEN or SHANGHAI.
    h.market = CTZ_MarketMaintian::ConvertApiMarket(a.market);
    h.fundKind = fundKindOf(a.fundKind);
    h.iopvFlag = a.iopvFlag;
    h.creationFlag = a.creationFlag;
    h.redemptionFlag = a.redemptionFlag;
    h.tradingDay = a.tradingDay;
    h.preTradingDay = a.prevTradingDay;
    h.unit = a.creationUnit;
    h.maxCashRatio = a.maxCashRatio;
    h.estimateCash = a.estimatedCash;
    h.cashComponent = a.cashComponent;
    h.navPerUnit = a.navPerUnit;
    h.navPerShare = a.navPerShare;
    h.componentCount = a.componentCount;
    return h;
}

// The component fields that the two exchanges' records give alike.
template <typename ApiComponent>
CTZMD_struETFRedemptionCodeList componentFields(const ApiComponent& a)
{
    auto c = zeroed<CTZMD_struETFRedemptionCodeList>();
    maintain::copyText(c.code, a.code);
    maintain::copyText(c.name, a.name);
    c.quantity = a.quantity;
    c.cashFlag = a.cashFlag;
    c.creationAmount = a.creationAmount;
    c.redemptionAmount = a.redemptionAmount;
    return c;
}

// A text that fills its field has no terminating zero, so the length is bounded by the field size:
// six characters in a six-byte field give all six and read no further.
std::string textOf(const char* field, std::size_t size)
{
    return std::string(field, ::strnlen(field, size));
}

// The log line of a delivered fund; a Shanghai head has no name and prints its code instead.
void logFund(const CTZMD_struETFRedemptionHead& h, std::int32_t market)
{
    // The market argument is the API's number, not h.market, so that the comparison with SHANGHAI
    // holds.
    MARKET_LOG(MLOG_INFO, TAG,
               "接收ETF清单：市场[%d]代码[%s]名称[%s]最小单位[%d]比例[%0.4f]IOPV[%d]申购[%d]赎回[%d]证券个数[%d]交易日[%d]"
               "前交易日[%d]预估金额[%.4f]现金[%.4f]最小净资产[%.4f]基金份额净值[%.4f]",
               market, MarketLog::Text(h.code, sizeof(h.code)).c_str(),
               market == SHANGHAI ? MarketLog::Text(h.code, sizeof(h.code)).c_str()
                                  : MarketLog::Text(h.name, sizeof(h.name)).c_str(),
               static_cast<int>(h.unit), static_cast<double>(h.maxCashRatio), h.iopvFlag, h.creationFlag,
               h.redemptionFlag, static_cast<int>(h.componentCount), static_cast<int>(h.tradingDay),
               static_cast<int>(h.preTradingDay), static_cast<double>(h.estimateCash),
               static_cast<double>(h.cashComponent), static_cast<double>(h.navPerUnit),
               static_cast<double>(h.navPerShare));
}

} // namespace

CMaintianETFList::CMaintianETFList()
    : ListCacheMaintian(TAG, MDAPI_KIND_ETF, 0, DATATYPE_ETF_LIST)
{
    // The first request waits one second on the clock; OnTimer switches to the longer list
    // interval once a request went out or no market is served.
    m_requestInterval = START_INTERVAL_MS;
}

bool CMaintianETFList::StoreEmpty()
{
    util::ReadLockGuard guard(m_storeLock);
    return m_store.empty();
}

// Sends one request for both markets when a list is needed and the interval has passed. An
// unanswered request needs no special handling: the store stays empty, so a later tick asks again.
void CMaintianETFList::OnTimer(int)
{
    // The order of the two tests matters: m_reUpdate is read and reset only when the store holds
    // funds. With an empty store the tick goes on and the flag stays as it was.
    if (!StoreEmpty() && m_reUpdate.exchange(0) == 0)
        return;
    const std::int64_t now = ClockNow();
    if (now - m_clockStamp < m_requestInterval)
        return;

    const std::string user = LoginAccount().userId;
    std::vector<std::int32_t> markets;
    if (ServedMarket(SHENZHEN) >= 1) {
        MARKET_LOG(MLOG_INFO, TAG, "现货账户[%s]请求ETF代码列表，市场类型:深市", user.c_str());
        markets.push_back(SHENZHEN);
    }
    if (ServedMarket(SHANGHAI) >= 1) {
        MARKET_LOG(MLOG_INFO, TAG, "现货账户[%s]请求ETF代码列表，市场类型:沪市", user.c_str());
        markets.push_back(SHANGHAI);
    }
    if (markets.empty()) {
        MARKET_LOG(MLOG_INFO, TAG, "现货账户[%s]请求ETF代码列表，深市沪市均未提供服务", user.c_str());
        // Nothing was sent, yet the long interval applies, so this line is not logged again at the
        // short start interval.
        m_requestInterval = LIST_INTERVAL_MS;
    } else if (MDApi_ReqETF(m_serviceHandle, markets.data(), static_cast<int>(markets.size())) == 0) {
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_ReqETF() 成功");
        m_requestInterval = LIST_INTERVAL_MS;
    } else {
        // The interval is left as it is, so after a failure at start the next try follows after
        // START_INTERVAL_MS.
        MARKET_LOG(MLOG_TRACE, TAG, "调用API接口函数 MDApi_ReqETF() 失败");
    }
    // Stamped after success and failure alike; without it a failing call would be repeated on
    // every timer tick.
    m_clockStamp = now;
}

// Checks the whole group before it touches funds, so a rejected group adds nothing. Any market
// other than SHENZHEN is read with the Shanghai layout, which is why OnRspData passes on only
// these two.
bool CMaintianETFList::ReadGroup(const MDAPI_AnsETF& group, DeliveredFunds& funds)
{
    const bool shenzhen = group.market == SHENZHEN;
    const std::size_t headSize = shenzhen ? sizeof(MDAPI_SZETFHead) : sizeof(MDAPI_SHETFHead);
    const std::size_t componentSize = shenzhen ? sizeof(MDAPI_SZETFComponent) : sizeof(MDAPI_SHETFComponent);
    // Must come first: all reads below compute their addresses from these counts and record sizes.
    if (!MaintianAnswerGroups::RecordsFit(TAG, "ETF清单", group.market, group.fundCount, group.headSize, group.heads,
                                          headSize) ||
        !MaintianAnswerGroups::RecordsFit(TAG, "ETF成分股", group.market, group.componentCount, group.componentSize,
                                          group.components, componentSize))
        return false;

    // The heads must not claim more components than the group holds.
    std::int64_t claimed = 0;
    const std::size_t countAt = shenzhen ? offsetof(MDAPI_SZETFHead, componentCount)
                                         : offsetof(MDAPI_SHETFHead, componentCount);
    // Adds in 64 bits and stops once the sum passes the limit. With 50 components, heads claiming
    // 30 and 20 are accepted, while 30 and 25 give 55 and the group is dropped. A negative count
    // is turned into limit plus one, which ends the loop and fails the check below.
    for (std::uint32_t i = 0; i < group.fundCount && claimed <= group.componentCount; ++i) {
        std::int32_t count = 0;
        std::memcpy(&count, group.heads + static_cast<std::size_t>(i) * headSize + countAt, sizeof(count));
        if (count < 0)
            claimed = static_cast<std::int64_t>(group.componentCount) + 1;
        else
            claimed += count;
    }
    if (claimed > group.componentCount) {
        MARKET_LOG(MLOG_ERROR, TAG, "ETF清单应答分组被跳过：eMarketType = %d, 成分股个数[%u]少于清单所列[%lld]",
                   group.market, group.componentCount, static_cast<long long>(claimed));
        return false;
    }

    // Components of all funds lie back to back in the order of the heads, so this index runs on
    // across funds and is never reset. If the first fund has 3 components and the second 2, they
    // take 0 to 2 and 3 to 4.
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < group.fundCount; ++i) {
        const char* apiHead = group.heads + static_cast<std::size_t>(i) * headSize;
        DeliveredFund fund;
        fund.head.assign(apiHead, apiHead + headSize);
        std::string key;
        CTZMD_struETFRedemptionHead logged;
        std::int32_t market = 0;
        if (shenzhen) {
            const auto head = recordOf<MDAPI_SZETFHead>(apiHead);
            market = head.market;
            key = CodeKey(textOf(head.code, sizeof(head.code)).c_str(), head.market);
            logged = HeadOfShenzhen(apiHead);
        } else {
            const auto head = recordOf<MDAPI_SHETFHead>(apiHead);
            market = head.market;
            key = CodeKey(textOf(head.code, sizeof(head.code)).c_str(), head.market);
            // No name is looked up here, since this converted head serves only the component count
            // and the log line.
            logged = HeadOfShanghai(apiHead, nullptr);
        }
        for (std::int32_t c = 0; c < logged.componentCount; ++c, ++next) {
            const char* component = group.components + next * componentSize;
            fund.components.emplace_back(component, component + componentSize);
        }
        logFund(logged, market);
        // A fund that appears twice in the answer keeps its last delivery, head and components
        // together.
        funds[key] = std::move(fund);
    }
    return true;
}

// Collects all groups before saving, so funds spread over several groups reach SaveAnswer in one
// call and the windows are told once.
void CMaintianETFList::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                 const char* msg, int)
{
    static const AnswerLines lines{"账户[%s]获取ETF列表信息失败, msg=%s", "账户[%s]获取ETF列表信息成功",
                                   "账户[%s]获取ETF列表信息pHead和pData数据为空"};
    const std::string user = LoginAccount().userId;
    if (!ListAnswerCarriesData(lines, user, head, layout, data, msg))
        return;
    DeliveredFunds shenzhen;
    DeliveredFunds shanghai;
    // The result of ReadGroup is not needed: a rejected group is logged there and the remaining
    // groups are still read. Groups of other markets are passed over.
    for (const MDAPI_AnsETF& group : MaintianAnswerGroups::Read<MDAPI_AnsETF>(head, layout, data, TAG)) {
        if (group.market == SHENZHEN)
            ReadGroup(group, shenzhen);
        else if (group.market == SHANGHAI)
            ReadGroup(group, shanghai);
    }
    if (!shenzhen.empty() || !shanghai.empty())
        SaveAnswer(shenzhen, shanghai);
}

// Uses the fund's own code as redemptionCode; the separate creation code travels as raw bytes in
// extra152.
CTZMD_struETFRedemptionHead CMaintianETFList::HeadOfShenzhen(const char* apiHead)
{
    const auto a = recordOf<MDAPI_SZETFHead>(apiHead);
    auto h = headFields(a);
    using maintain::copyText;
    copyText(h.name, a.name);
    copyText(h.redemptionCode, a.code);
    h.extra148 = a.recordVersion;
    std::memcpy(h.extra152, a.creationCode, sizeof(h.extra152));
    return h;
}

// The name comes from the caller, and null leaves h.name empty. Unlike Shenzhen, redemptionCode is
// taken from the delivered creationCode.
CTZMD_struETFRedemptionHead CMaintianETFList::HeadOfShanghai(const char* apiHead, const char* name)
{
    const auto a = recordOf<MDAPI_SHETFHead>(apiHead);
    auto h = headFields(a);
    using maintain::copyText;
    if (name)
        copyText(h.name, sizeof(h.name), name, sizeof(h.name));
    copyText(h.redemptionCode, a.creationCode);
    copyText(h.extra184, a.version);
    h.extra192 = a.recordFlag;
    std::memcpy(h.extra193, a.extra120, sizeof(h.extra193));
    h.extra209 = a.prevNavPerShare;
    h.extra217 = a.fundStatus;
    copyText(h.extra218, a.fundName);
    return h;
}

// Shenzhen delivers a single rate, which fills both the creation and the redemption side; Shanghai
// delivers two.
CTZMD_struETFRedemptionCodeList CMaintianETFList::ComponentOfShenzhen(const char* apiComponent)
{
    const auto a = recordOf<MDAPI_SZETFComponent>(apiComponent);
    auto c = componentFields(a);
    c.creationRate = a.rate;
    c.redemptionRate = a.rate;
    return c;
}

CTZMD_struETFRedemptionCodeList CMaintianETFList::ComponentOfShanghai(const char* apiComponent)
{
    const auto a = recordOf<MDAPI_SHETFComponent>(apiComponent);
    auto c = componentFields(a);
    c.creationRate = a.creationRate;
    c.redemptionRate = a.redemptionRate;
    c.extra93 = a.marketFlag;
    maintain::copyText(c.extra94, a.marketName);
    return c;
}

// Takes the fund by value so that it can be moved into the map. The lock is held for one fund
// only, so a reader arriving during SaveAnswer can see new funds beside old ones.
void CMaintianETFList::Store(const std::string& key, Fund fund, const char* replacedLine)
{
    util::WriteLockGuard guard(m_storeLock);
    auto it = m_store.find(key);
    if (it != m_store.end()) {
        MARKET_LOG(MLOG_INFO, TAG, "获取ETF列表,删除%sETF,索引[%s]", replacedLine, key.c_str());
        // The old entry has to go first, because emplace leaves an existing key untouched and
        // would drop the new fund.
        m_store.erase(it);
    }
    m_store.emplace(key, std::move(fund));
}

// Funds that the answer does not mention stay in the store. Conversion happens before Store takes
// the write lock, so readers wait only for the exchange of one entry.
void CMaintianETFList::SaveAnswer(const DeliveredFunds& shenzhen, const DeliveredFunds& shanghai)
{
    try {
        if (!shenzhen.empty())
            MARKET_LOG(MLOG_INFO, TAG, "获取ETF列表,深市列表个数[%d]", static_cast<int>(shenzhen.size()));
        for (const auto& entry : shenzhen) {
            Fund fund;
            fund.head = HeadOfShenzhen(entry.second.head.data());
            // The smaller of the declared and delivered counts, with negatives taken as 0: 5
            // declared and 3 delivered gives 3, and -1 gives 0. This method can be called without
            // ReadGroup's check, so it bounds the index itself.
            const std::size_t n = std::min<std::size_t>(std::max(fund.head.componentCount, 0),
                                                        entry.second.components.size());
            for (std::size_t i = 0; i < n; ++i)
                fund.components.push_back(ComponentOfShenzhen(entry.second.components[i].data()));
            // The key and the moved fund may be evaluated in either order. Moving the plain head
            // record merely copies it, so the code is still readable for the key.
            Store(CodeKey(textOf(fund.head.code, sizeof(fund.head.code)).c_str(), fund.head.market), std::move(fund),
                  "深市");
        }
        if (!shanghai.empty())
            MARKET_LOG(MLOG_INFO, TAG, "获取ETF列表,沪市列表个数[%d]", static_cast<int>(shanghai.size()));
        for (const auto& entry : shanghai) {
            // The Shanghai list names no fund: the name comes from the stock code table.
            MarketCodeItem item;
            // item may be used only when the lookup succeeded, hence the null name otherwise. The
            // key is the one ReadGroup built.
            const bool named = MarketSingleton::GetInstance()->FindStockCode(entry.first, &item);
            Fund fund;
            fund.head = HeadOfShanghai(entry.second.head.data(), named ? item.name : nullptr);
            const std::size_t n = std::min<std::size_t>(std::max(fund.head.componentCount, 0),
                                                        entry.second.components.size());
            for (std::size_t i = 0; i < n; ++i)
                fund.components.push_back(ComponentOfShanghai(entry.second.components[i].data()));
            Store(entry.first, std::move(fund), "沪市");
        }
    } catch (const std::bad_alloc&) {
        // Funds stored before the failure remain, but the windows are not notified of them.
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return;
    }
    // Counted in a scope of its own, so the store lock is released before NotifyWnd runs.
    std::size_t funds = 0;
    {
        util::ReadLockGuard guard(m_storeLock);
        funds = m_store.size();
    }
    if (funds == 0)
        return;
    MARKET_LOG(MLOG_INFO, TAG, "获取ETF列表,ETF列表个数[%d]", static_cast<int>(funds));
    NotifyWnd(0);
}

bool CMaintianETFList::HoldsData()
{
    return !StoreEmpty();
}

// Gives the heads of all funds in key order, without components. An empty store returns -1 with
// out and count untouched; a failed allocation returns -1 with out null and count 0.
int CMaintianETFList::GetData(int, char*& out, int& count, int, char*, int, TZ_ENUM_TICKDATA)
{
    util::ReadLockGuard guard(m_storeLock);
    if (m_store.empty())
        return -1;
    // The caller's old buffer is freed here, so out must be null or come from new char[]. The new
    // buffer belongs to the caller, who releases it with delete[].
    delete[] out;
    out = nullptr;
    count = 0;
    const std::size_t bytes = m_store.size() * sizeof(CTZMD_struETFRedemptionHead);
    out = new (std::nothrow) char[bytes];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memset(out, 0, bytes);
    for (const auto& entry : m_store) {
        // count is both the result and the write position, so it must start at 0; the read lock
        // held since the size was taken keeps the map from outgrowing the buffer.
        std::memcpy(out + static_cast<std::size_t>(count) * sizeof(CTZMD_struETFRedemptionHead), &entry.second.head,
                    sizeof(CTZMD_struETFRedemptionHead));
        ++count;
    }
    MARKET_LOG(MLOG_DEBUG, TAG, "前端获取所有ETF清单信息，个数[%d]", count);
    return 0;
}

// Copies one fund's head and components into two buffers that the caller then owns. A null code or
// an unknown key returns -1 before either buffer is touched.
int CMaintianETFList::GetETFInfo(int, char*& head, char*& list, int, char* code, int market)
{
    if (!code)
        return -1;
    const std::string key = CodeKey(code, ConvertReqMarket(market));
    MARKET_LOG(MLOG_DEBUG, TAG, "前端获取ETF列表,请求索引[%s]", key.c_str());
    util::ReadLockGuard guard(m_storeLock);
    MARKET_LOG(MLOG_DEBUG, TAG, "前端获取ETF列表,ETF信息大小[%d]", static_cast<int>(m_store.size()));
    auto it = m_store.find(key);
    if (it == m_store.end()) {
        MARKET_LOG(MLOG_ERROR, TAG, "前端获取ETF列表错误,为找到对应的ETF列表,索引[%s]", key.c_str());
        return -1;
    }
    // As in GetData, head and list must be null or come from new char[]. If the list allocation
    // fails later, the result is -1 although head already holds the new record.
    delete[] head;
    head = new (std::nothrow) char[sizeof(CTZMD_struETFRedemptionHead)];
    if (!head) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memcpy(head, &it->second.head, sizeof(CTZMD_struETFRedemptionHead));
    const std::vector<CTZMD_struETFRedemptionCodeList>& components = it->second.components;
    MARKET_LOG(MLOG_DEBUG, TAG, "前端获取ETF列表,成份股大小[%d]", static_cast<int>(components.size()));
    // A fund without components counts as success, and list keeps the pointer the caller passed
    // in.
    if (components.empty())
        return 0;
    delete[] list;
    const std::size_t bytes = components.size() * sizeof(CTZMD_struETFRedemptionCodeList);
    list = new (std::nothrow) char[bytes];
    if (!list) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    std::memcpy(list, components.data(), bytes);
    return 0;
}

// Takes the write lock itself, so callers such as ReUpdate call it without holding m_storeLock.
void CMaintianETFList::ClearCache()
{
    util::WriteLockGuard guard(m_storeLock);
    m_store.clear();
    MARKET_LOG(MLOG_INFO, TAG, "清空ETF列表");
}

// Emptying the store is what opens OnTimer's first test; the short interval then brings the
// request forward. The windows are told at once, while GetData still returns -1.
void CMaintianETFList::ReUpdate()
{
    ClearCache();
    m_reUpdate.exchange(1);
    m_requestInterval = FIRST_INTERVAL_MS;
    NotifyWnd(0);
}

// With an empty store there is nothing to discard and OnTimer is already asking, so the call does
// nothing.
void CMaintianETFList::UpdateETFList()
{
    if (!StoreEmpty())
        ReUpdate();
}
