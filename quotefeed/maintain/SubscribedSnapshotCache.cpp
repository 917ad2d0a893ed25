#include "quotefeed/maintain/SubscribedSnapshotCache.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace snapshotfamily;

namespace {

constexpr std::int64_t RESUBSCRIBE_IDENTITY = -1;

} // namespace

SubscribedSnapshotCache::SubscribedSnapshotCache(const SnapshotCacheTexts& texts, const SnapshotCacheRules& rules)
    : m_texts(texts), m_rules(rules)
{
    m_marketClass = rules.marketType;
}

bool SubscribedSnapshotCache::FindRegistered(const std::string& key, MarketCodeItem* item) const
{
    return m_registrations.Find(key, item);
}

int SubscribedSnapshotCache::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                     char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.notLoggedIn);
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND reply = head->replyWindow;
    const int codeCount = head->codeCount;
    // A new request of the window replaces the keys of its last one.
    m_windows.Reset(reply);
    std::vector<MarketCodeItem> fresh;
    std::vector<std::string> freshKeys;
    bool heldRegistered = false;
    for (int i = 0; i < codeCount; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, i, code, market);
        market = ConvertReqMarket(market);
        if (!AcceptsMarket(market))
            continue;
        const std::string key = CodeKey(code.c_str(), market);
        MarketCodeItem found;
        const bool inTable = FindTableCode(key, &found);
        m_windows.AppendKey(reply, key);
        const MarketCodeItem item = inTable ? found : BareItem(code, market);
        if (m_registrations.Register(key, item, reply)) {
            heldRegistered = true;
            continue;
        }
        fresh.push_back(item);
        freshKeys.push_back(key);
    }
    if (!fresh.empty() && SubscribeNewCodes(fresh, freshKeys) != 0)
        return -1;
    if (heldRegistered)
        NotifyCodeWnd({}, reply);
    return 0;
}

int SubscribedSnapshotCache::SubscribeNewCodes(const std::vector<MarketCodeItem>& items,
                                               const std::vector<std::string>& keys)
{
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "申请内存失败");
        // Registered but unsent: the retry sends them instead of the next reconnect.
        PutIntoRetry(items, keys);
        return -1;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int wasSubscribed = m_rules.markBeforeSend ? m_subscribed.exchange(1) : m_subscribed.load();
    const int subType = wasSubscribed ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, m_rules.marketType, m_identity.load(), subType, m_rules.subDataType, array.get(),
                  count)
        == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_TRACE, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, m_texts.subscribeCodes, subType, array.get(), count);
    } else {
        PutIntoRetry(items, keys);
        MARKET_LOG(MLOG_FATAL, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    return 0;
}

void SubscribedSnapshotCache::PutIntoRetry(const std::vector<MarketCodeItem>& items,
                                           const std::vector<std::string>& keys)
{
    m_retryList.Put(keys, items);
    m_retry = 1;
}

void SubscribedSnapshotCache::LogCodes(int level, const char* format, int subType, const MarketCodeItem* items,
                                       int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string code = FieldText(items[i].code, sizeof(items[i].code));
        MARKET_LOG(level, m_texts.tag, format, subType, m_rules.subDataType, 0, -1, code.c_str());
    }
}

void SubscribedSnapshotCache::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                        const char* msg, int msgLen)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, m_texts.dataFailed, MessageText(msg, msgLen).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, m_texts.tag, "%s", m_texts.dataOk);
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, m_texts.tag, "%s", m_texts.dataEmpty);
        return;
    }
    const std::vector<std::vector<char>> records = CollectRawRecords(layout, data, m_rules.apiRecordSize, head->count);
    std::vector<std::string> changed;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (const std::vector<char>& record : records) {
            const std::string key = RecordKey(record.data());
            m_cache[key] = record;
            changed.push_back(key);
            LogRecord(record.data());
        }
    }
    if (!changed.empty())
        NotifyCodeWnd(changed, 0);
}

void SubscribedSnapshotCache::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    if (keys.empty()) {
        for (HWND window : m_windows.LiveWindows())
            PostNotify(window);
        return;
    }
    for (HWND window : m_registrations.WindowsOf(keys)) {
        if (IsWindow(window))
            PostNotify(window);
    }
}

void SubscribedSnapshotCache::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE) {
        if (answer->identity == 0) {
            m_identity = 0;
            m_identityHeard = 0;
            m_subscribed = 0;
            MARKET_LOG(MLOG_TRACE, m_texts.tag, "删除订阅号");
            ReUpdate();
        }
    } else if (!m_subscribed.load() || !m_identityHeard.load()) {
        m_identity = answer->identity;
        m_identityHeard = 1;
        m_subscribed = 1;
    }
    MARKET_LOG(MLOG_DEBUG, m_texts.tag, m_texts.subscribeAnswer, answer->marketType,
               static_cast<long long>(answer->identity), answer->subType, answer->subDataType, answer->failedCount);
    if (!answer->failedCodes || answer->failedCount <= 0)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_retryList.Lock());
    for (int i = 0; i < answer->failedCount; ++i) {
        const ApiCodeEntry& entry = answer->failedCodes[i];
        const std::string code = FieldText(entry.code, sizeof(entry.code));
        if (code.empty())
            continue;
        MARKET_LOG(MLOG_ERROR, m_texts.tag, m_texts.failedCode, code.c_str(), answer->marketType);
        m_retryList.Put(CodeKey(code.c_str(), entry.market), BareItem(code, entry.market));
    }
    m_retry = 1;
}

void SubscribedSnapshotCache::OnTimer(int)
{
    if (!m_reUpdate.load()) {
        SendSubscribe();
        return;
    }
    if (m_registrations.Empty())
        return;
    if (MarketSingleton::GetInstance()->GetCodeCount(m_rules.marketType) <= 0)
        return;
    ReSubscribeAll();
}

void SubscribedSnapshotCache::ReSubscribeAll()
{
    m_reUpdate.exchange(0);
    if (m_rules.resubscribeAsNew)
        m_subscribed = 0;
    m_identity = RESUBSCRIBE_IDENTITY;
    m_identityHeard = 0;
    std::lock_guard<std::recursive_mutex> guard(m_registrations.Lock());
    std::vector<MarketCodeItem> items;
    std::vector<std::string> keys;
    for (const CodeRegistrations::Entry& entry : m_registrations.Entries()) {
        keys.push_back(entry.first);
        items.push_back(entry.second);
    }
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "申请内存失败");
        // The flag is clear already: without the retry the codes would wait for the next reconnect.
        PutIntoRetry(items, keys);
        return;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int subType = !m_rules.resubscribeAsNew && m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, m_rules.marketType, RESUBSCRIBE_IDENTITY, subType, m_rules.subDataType, array.get(),
                  count)
        == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_TRACE, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, m_texts.subscribeCodes, subType, array.get(), count);
        return;
    }
    PutIntoRetry(items, keys);
    MARKET_LOG(MLOG_FATAL, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 失败");
}

int SubscribedSnapshotCache::SendSubscribe()
{
    if (!m_retry.load())
        return -1;
    const std::int64_t now = ClockNow();
    if (now - m_clockStamp <= RETRY_INTERVAL_MS)
        return 0;
    const int sent = m_rules.retryHeldThroughCall ? SendRetryHeld() : SendRetryCopy();
    if (sent != 0)
        return sent;
    m_clockStamp = ClockNow();
    return 0;
}

int SubscribedSnapshotCache::SendRetryHeld()
{
    // Held from the copy through the call and the emptying of the list.
    std::lock_guard<std::recursive_mutex> guard(m_retryList.Lock());
    if (m_retryList.Empty())
        return -1;
    const std::vector<MarketCodeItem> items = m_retryList.Items();
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "申请内存失败");
        return -1;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, m_rules.marketType, m_identity.load(), subType, m_rules.subDataType, array.get(),
                  count)
        == 0) {
        m_subscribed = 1;
        m_retryList.Clear();
        MARKET_LOG(m_rules.retrySentLevel, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_DEBUG, m_texts.subscribeCodes, subType, array.get(), count);
    } else {
        MARKET_LOG(m_rules.retryFailedLevel, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    return 0;
}

int SubscribedSnapshotCache::SendRetryCopy()
{
    const std::vector<std::pair<std::string, MarketCodeItem>> entries = m_retryList.Entries();
    if (entries.empty())
        return -1;
    auto array = NewItems(entries.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "申请内存失败");
        return -1;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        array[i] = entries[i].second;
    const int count = static_cast<int>(entries.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, m_rules.marketType, m_identity.load(), subType, m_rules.subDataType, array.get(),
                  count)
        == 0) {
        m_subscribed = 1;
        {
            std::lock_guard<std::recursive_mutex> guard(m_retryList.Lock());
            for (const auto& entry : entries)
                m_retryList.Remove(entry.first);
        }
        MARKET_LOG(m_rules.retrySentLevel, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_DEBUG, m_texts.subscribeCodes, subType, array.get(), count);
    } else {
        MARKET_LOG(m_rules.retryFailedLevel, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
    return 0;
}

void SubscribedSnapshotCache::CheckWnd()
{
    std::vector<MarketCodeItem> cancelled;
    {
        std::lock_guard<std::recursive_mutex> guard(m_registrations.Lock());
        for (const CodeRegistrations::Entry& orphan : m_registrations.DropDeadWindows()) {
            cancelled.push_back(orphan.second);
            m_retryList.Remove(orphan.first);
        }
    }
    m_windows.DropDeadWindows();
    if (cancelled.empty())
        return;
    // A cancelled code keeps its last snapshot until the cache is cleared.
    auto array = NewItems(cancelled.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "申请内存失败");
        return;
    }
    std::copy(cancelled.begin(), cancelled.end(), array.get());
    const int count = static_cast<int>(cancelled.size());
    if (Subscribe(m_serviceHandle, m_rules.marketType, m_identity.load(), MDAPI_SUB_REMOVE, m_rules.subDataType,
                  array.get(), count)
        == 0) {
        MARKET_LOG(MLOG_TRACE, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 成功");
        LogCodes(MLOG_TRACE, m_texts.cancelCodes, MDAPI_SUB_REMOVE, array.get(), count);
    } else {
        MARKET_LOG(MLOG_FATAL, m_texts.tag, "调用API接口函数 MDApi_SubscribeData() 失败");
    }
}

int SubscribedSnapshotCache::ReSubscribeWnd(HWND hwnd, char* codes, int count)
{
    if (!IsWindow(hwnd))
        return -1;
    if (codes && count != 0) {
        for (int i = 0; i < count; ++i) {
            std::string code;
            int market = -1;
            ReadCode(codes, i, code, market);
            market = ConvertReqMarket(market);
            if (!AcceptsMarket(market))
                continue;
            const std::string key = CodeKey(code.c_str(), market);
            m_registrations.RemoveWindow(hwnd, &key);
            m_windows.RemoveKey(hwnd, key);
        }
    } else {
        m_registrations.RemoveWindow(hwnd, nullptr);
        m_windows.Remove(hwnd);
    }
    CheckWnd();
    return 0;
}

int SubscribedSnapshotCache::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    const std::size_t recordSize = m_rules.outRecordSize;
    // A negative count is taken as 0: an empty buffer and -1.
    const std::size_t n = codeCount > 0 ? static_cast<std::size_t>(codeCount) : 0;
    const std::size_t bytes = n * recordSize > 0 ? n * recordSize : 1;
    out = new (std::nothrow) char[bytes];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "申请内存失败");
        return -1;
    }
    std::memset(out, 0, bytes);
    for (std::size_t i = 0; i < n; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, static_cast<int>(i), code, market);
        const std::string key = CodeKey(code.c_str(), ConvertReqMarket(market));
        std::lock_guard<std::mutex> cacheGuard(m_cacheLock);
        auto it = m_cache.find(key);
        if (it == m_cache.end())
            continue;
        CopyOut(key, it->second.data(), out + static_cast<std::size_t>(count) * recordSize);
        ++count;
    }
    return count > 0 ? 0 : -1;
}

void SubscribedSnapshotCache::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_retryList.Lock());
        m_retryList.Clear();
        m_retry = 0;
    }
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
}

void SubscribedSnapshotCache::ReUpdate()
{
    ClearCache();
    // Otherwise the subscribed flag stays; the re-subscription of the next fast tick clears it.
    if (m_rules.reUpdateClearsSubscribed)
        m_subscribed = 0;
    m_reUpdate.exchange(1);
    NotifyCodeWnd({}, 0);
}
