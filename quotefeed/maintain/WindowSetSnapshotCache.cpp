#include "quotefeed/maintain/WindowSetSnapshotCache.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstring>

using namespace snapshotfamily;

WindowSetSnapshotCache::WindowSetSnapshotCache(const WindowSetCacheTexts& texts, const WindowSetCacheRules& rules)
    : m_texts(texts), m_rules(rules)
{
    m_marketClass = rules.marketType;
}

bool WindowSetSnapshotCache::FindCached(const std::string& key, void* out)
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    auto it = m_cache.find(key);
    if (it == m_cache.end())
        return false;
    std::memcpy(out, it->second.data(), m_rules.apiRecordSize);
    return true;
}

bool WindowSetSnapshotCache::FindRegistered(const std::string& key, MarketCodeItem* item) const
{
    return m_registrations.Find(key, item);
}

std::vector<std::string> WindowSetSnapshotCache::RetryKeyList() const
{
    std::vector<std::string> keys;
    for (const auto& entry : m_retryList.Entries())
        keys.push_back(entry.first);
    return keys;
}

int WindowSetSnapshotCache::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                    char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.notLoggedIn);
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    if (m_texts.emptyCodeList && MarketSingleton::GetInstance()->GetCodeCount(m_rules.marketType) <= 0) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.emptyCodeList);
        return -1;
    }
    const HWND reply = head->replyWindow;
    const int codeCount = head->codeCount;
    m_windows.Add(reply);
    std::vector<MarketCodeItem> fresh;
    std::vector<std::string> freshKeys;
    bool heldRegistered = false;
    for (int i = 0; i < codeCount; ++i) {
        std::string code;
        int market = -1;
        ReadCode(codes, i, code, market);
        market = ConvertReqMarket(market);
        if (market != 0 && market != 1)
            continue;
        const std::string key = CodeKey(code.c_str(), market);
        MarketCodeItem found;
        const bool inTable = MarketSingleton::GetInstance()->FindStockCode(key, &found);
        const MarketCodeItem item = inTable ? found : BareItem(code, market);
        if (m_registrations.Register(key, item, reply)) {
            heldRegistered = true;
            continue;
        }
        if (m_texts.newCode)
            MARKET_LOG(MLOG_DEBUG, m_texts.tag, m_texts.newCode, code.c_str(), market);
        fresh.push_back(item);
        freshKeys.push_back(key);
    }
    if (!fresh.empty() && SubscribeNewCodes(fresh, freshKeys) != 0)
        return -1;
    if (!heldRegistered)
        return 0;
    if (m_rules.heldNotifies)
        NotifyCodeWnd({}, reply);
    if (m_texts.heldCode)
        MARKET_LOG(MLOG_TRACE, m_texts.tag, m_texts.heldCode, static_cast<unsigned>(reply));
    return 0;
}

int WindowSetSnapshotCache::SubscribeNewCodes(const std::vector<MarketCodeItem>& items,
                                              const std::vector<std::string>& keys)
{
    auto array = NewItems(items.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.subscribeOom);
        // Registered but unsent: the retry sends them instead of the next reconnect.
        PutIntoRetry(items, keys);
        return -1;
    }
    std::copy(items.begin(), items.end(), array.get());
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, m_rules.marketType, m_identity.load(), subType, m_rules.subDataType, array.get(),
                  count)
        == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_DEBUG, m_texts.tag, "%s", m_texts.subscribeSent);
        LogCodes(MLOG_TRACE, m_texts.newCodes, subType, array.get(), count);
    } else {
        PutIntoRetry(items, keys);
        MARKET_LOG(MLOG_FATAL, m_texts.tag, "%s", m_texts.subscribeFailed);
    }
    return 0;
}

void WindowSetSnapshotCache::PutIntoRetry(const std::vector<MarketCodeItem>& items,
                                          const std::vector<std::string>& keys)
{
    m_retryList.Put(keys, items);
    m_retry = 1;
}

void WindowSetSnapshotCache::LogCodes(int level, const char* format, int subType, const MarketCodeItem* items,
                                      int count)
{
    for (int i = 0; i < count; ++i) {
        const std::string code = FieldText(items[i].code2, sizeof(items[i].code2));
        MARKET_LOG(level, m_texts.tag, format, subType, m_rules.subDataType, 0, -1, code.c_str());
    }
}

void WindowSetSnapshotCache::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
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
        NotifyChanged(changed);
}

void WindowSetSnapshotCache::NotifyChanged(const std::vector<std::string>& keys)
{
    NotifyCodeWnd(keys, 0);
}

void WindowSetSnapshotCache::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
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
    std::vector<HWND> windows = m_registrations.WindowsOf(keys);
    std::sort(windows.begin(), windows.end());
    for (HWND window : windows) {
        if (IsWindow(window))
            PostNotify(window);
    }
}

void WindowSetSnapshotCache::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE) {
        if (answer->identity == 0) {
            m_identity = 0;
            m_identityHeard = 0;
            MARKET_LOG(MLOG_TRACE, m_texts.tag, "%s", m_texts.identityRemoved);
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

void WindowSetSnapshotCache::OnTimer(int)
{
    if (!m_reUpdate.load()) {
        SendSubscribe();
        return;
    }
    if (m_registrations.Empty())
        return;
    if (MarketSingleton::GetInstance()->GetCodeCount(m_rules.marketType) <= 0) {
        if (m_texts.emptyCodeList)
            MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.emptyCodeList);
        return;
    }
    ReSubscribeAll();
}

void WindowSetSnapshotCache::ReSubscribeAll()
{
    m_identity = 0;
    m_identityHeard = 0;
    std::vector<MarketCodeItem> items;
    std::vector<std::string> keys;
    for (const CodeRegistrations::Entry& entry : m_registrations.Entries()) {
        keys.push_back(entry.first);
        items.push_back(entry.second);
    }
    auto array = NewItems(items.size());
    if (!array) {
        // The re-update flag stays: the next fast tick tries again.
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.resubscribeOom);
        return;
    }
    std::copy(items.begin(), items.end(), array.get());
    m_reUpdate.exchange(0);
    const int count = static_cast<int>(items.size());
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    if (Subscribe(m_serviceHandle, m_rules.marketType, 0, subType, m_rules.subDataType, array.get(), count) == 0) {
        m_subscribed = 1;
        MARKET_LOG(MLOG_DEBUG, m_texts.tag, "%s", m_texts.resubscribeSent);
        LogCodes(MLOG_TRACE, m_texts.codes, subType, array.get(), count);
        return;
    }
    PutIntoRetry(items, keys);
    MARKET_LOG(MLOG_FATAL, m_texts.tag, "%s", m_texts.resubscribeFailed);
}

int WindowSetSnapshotCache::SendSubscribe()
{
    if (!m_retry.load())
        return -1;
    const std::int64_t now = ClockNow();
    if (now - m_clockStamp <= RETRY_INTERVAL_MS)
        return 0;
    const std::vector<std::pair<std::string, MarketCodeItem>> entries = m_retryList.Entries();
    if (entries.empty())
        return -1;
    auto array = NewItems(entries.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.retryOom);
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
            // Only what was sent: codes that failed meanwhile wait for the next retry.
            std::lock_guard<std::recursive_mutex> guard(m_retryList.Lock());
            for (const auto& entry : entries)
                m_retryList.Remove(entry.first);
        }
        MARKET_LOG(MLOG_DEBUG, m_texts.tag, "%s", m_texts.retrySent);
        LogCodes(MLOG_TRACE, m_texts.codes, subType, array.get(), count);
    } else {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.retryFailed);
    }
    m_clockStamp = ClockNow();
    return 0;
}

void WindowSetSnapshotCache::CheckWnd()
{
    std::vector<MarketCodeItem> cancelled;
    std::vector<std::string> cancelledKeys;
    {
        std::lock_guard<std::recursive_mutex> guard(m_registrations.Lock());
        for (const CodeRegistrations::Entry& orphan : m_registrations.DropDeadWindows()) {
            cancelled.push_back(orphan.second);
            cancelledKeys.push_back(orphan.first);
            m_retryList.Remove(orphan.first);
        }
    }
    m_windows.DropDeadWindows();
    if (cancelled.empty())
        return;
    auto array = NewItems(cancelled.size());
    if (!array) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.cancelOom);
        return;
    }
    std::copy(cancelled.begin(), cancelled.end(), array.get());
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (const std::string& key : cancelledKeys)
            m_cache.erase(key);
    }
    const int count = static_cast<int>(cancelled.size());
    if (Subscribe(m_serviceHandle, m_rules.marketType, m_identity.load(), MDAPI_SUB_REMOVE, m_rules.subDataType,
                  array.get(), count)
        == 0) {
        MARKET_LOG(MLOG_DEBUG, m_texts.tag, "%s", m_texts.cancelSent);
        LogCodes(MLOG_TRACE, m_texts.cancelCodes, MDAPI_SUB_REMOVE, array.get(), count);
    } else {
        MARKET_LOG(MLOG_FATAL, m_texts.tag, "%s", m_texts.cancelFailed);
    }
}

void WindowSetSnapshotCache::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_retryList.Lock());
        m_retryList.Clear();
        m_retry = 0;
    }
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_cache.clear();
    }
    MARKET_LOG(MLOG_TRACE, m_texts.tag, "%s", m_texts.cleared);
}

void WindowSetSnapshotCache::ReUpdate()
{
    ClearCache();
    m_reUpdate.exchange(1);
    m_subscribed = 0;
    MARKET_LOG(MLOG_TRACE, m_texts.tag, "%s", m_texts.reUpdated);
    if (m_rules.reUpdateNotifies)
        NotifyCodeWnd({}, 0);
}
