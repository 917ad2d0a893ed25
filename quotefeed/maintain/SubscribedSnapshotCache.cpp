/*
 * Keeps the newest record of a code and overwrites it with each push. ReqData registers a window's
 * codes and subscribes the fresh ones, OnRspData stores what arrives and posts to the watching
 * windows, and GetData copies the stored records out through the derived CopyOut. Registrations
 * and retries live in the engine, the records in m_cache under m_cacheLock. Windows are posted to
 * only after that lock is released.
 */
#include "quotefeed/maintain/SubscribedSnapshotCache.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace snapshotfamily;

namespace {

SubscriptionPolicy::Texts PolicyTexts(const SnapshotCacheTexts& texts)
{
    return SubscriptionPolicy::Texts{texts.tag, texts.subscribeCodes, texts.cancelCodes, texts.subscribeAnswer,
                                     texts.failedCode};
}

} // namespace

// The policy is built from the rules and the engine from the policy, so the members must stay
// declared in this order. The levels set below replace only three of the policy's defaults.
SubscribedSnapshotCache::SubscribedSnapshotCache(const SnapshotCacheTexts& texts, const SnapshotCacheRules& rules)
    : m_texts(texts), m_rules(rules), m_policy(PolicyTexts(texts), rules.marketType, rules.subDataType),
      m_engine(*this, m_policy)
{
    m_marketClass = rules.marketType;
    m_policy.levels.retrySent = rules.retrySentLevel;
    m_policy.levels.retryRefused = rules.retryFailedLevel;
    m_policy.levels.cancelSent = MLOG_TRACE;
}

bool SubscribedSnapshotCache::FindRegistered(const std::string& key, MarketCodeItem* item) const
{
    return m_engine.Find(key, item);
}

std::size_t SubscribedSnapshotCache::RequestCodeBytes(const MarketRequestHead& head) const
{
    return m_engine.RequestBytes(head.codeCount);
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
    // A new request of the window replaces the keys of its last one.
    const SubscriptionEngine::Registered registered = m_engine.Register(
        reply, m_engine.ReadRequestCodes(codes, head->codeCount), SubscriptionEngine::WindowMode::ReplaceCodes);
    // Only a lack of memory fails the request; codes refused for another reason still give 0. The
    // window's registration stays in both cases.
    if (m_engine.Subscribe(registered.fresh) == ApiBatch::NO_MEMORY)
        return -1;
    // The window is answered at once here, because a code subscribed earlier may bring no new push
    // for a while.
    if (registered.held)
        NotifyCodeWnd({}, reply);
    return 0;
}

void SubscribedSnapshotCache::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                        const char* msg, int msgLen)
{
    const AnswerLines lines{m_texts.dataFailed, m_texts.dataOk, m_texts.dataEmpty};
    if (!AnswerCarriesData(m_texts.tag, lines, head, layout, data, [msg, msgLen] { return MessageText(msg, msgLen); }))
        return;
    // Records are read where they lie in the answer; a stored record keeps its buffer.
    const std::size_t size = m_rules.apiRecordSize;
    const bool logRecords = MarketLog::Enabled(MLOG_DEBUG);
    std::vector<std::string> changed;
    std::vector<char> padded(size, 0);   // a record shorter than ours, zero-filled to our size
    {
        // One hold covers the whole answer, so a reader sees it either before or after, never half
        // stored. RecordKey and LogRecord run inside it and must not call anything that takes this
        // lock.
        std::lock_guard<std::mutex> guard(m_cacheLock);
        ForEachRecord(layout, data, size, m_texts.tag, [&](const char* at, std::size_t bytes) {
            const char* record = at;
            if (bytes < size) {
                // The buffer serves all short records of the answer and still holds the previous
                // one, so it is cleared each time. With a size of 100 and 80 bytes delivered, the
                // last 20 read as 0.
                std::memset(padded.data(), 0, size);
                std::memcpy(padded.data(), at, bytes);
                record = padded.data();
            }
            std::string key = RecordKey(record);
            std::vector<char>& slot = m_cache[key];
            // Every slot is filled to exactly apiRecordSize bytes, which GetData relies on. If an
            // answer holds a code twice, the later record stays.
            slot.assign(record, record + size);
            changed.push_back(std::move(key));
            if (logRecords)
                LogRecord(record);
        });
    }
    // An empty key list means every window, so an answer without records must not get here.
    if (!changed.empty())
        NotifyCodeWnd(changed, 0);
}

void SubscribedSnapshotCache::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    for (HWND window : m_engine.NotifyTargets(keys, hwnd))
        PostNotify(window);
}

void SubscribedSnapshotCache::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    m_engine.OnAnswer(answer);
}

void SubscribedSnapshotCache::OnTimer(int)
{
    m_engine.OnTimer();
}

int SubscribedSnapshotCache::SendSubscribe()
{
    return m_engine.SendRetry();
}

void SubscribedSnapshotCache::CheckWnd()
{
    // A cancelled code keeps its last snapshot until the cache is cleared.
    m_engine.CheckWindows();
}

int SubscribedSnapshotCache::ReSubscribeWnd(HWND hwnd, char* codes, int count)
{
    if (!IsWindow(hwnd))
        return -1;
    // Without codes, or with a count of 0, the window gives up everything it watches; otherwise
    // only the listed keys.
    if (codes && count != 0) {
        const std::vector<std::string> keys = m_engine.ReadRequestKeys(codes, count);
        m_engine.RemoveWindow(hwnd, &keys);
    } else {
        m_engine.RemoveWindow(hwnd, nullptr);
    }
    // Runs at once so that codes left without a watcher are cancelled now, not at the next timer
    // check.
    CheckWnd();
    return 0;
}

// Converts the cached records of the listed codes into one new buffer, in request order and
// without gaps. The caller owns the buffer, also when -1 is returned after the allocation.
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
    // At least one byte is allocated, so out is not null even for a count of 0.
    const std::size_t bytes = n * recordSize > 0 ? n * recordSize : 1;
    out = new (std::nothrow) char[bytes];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "申请内存失败");
        return -1;
    }
    std::vector<std::string> keys;
    keys.reserve(n);
    std::string code;
    for (std::size_t i = 0; i < n; ++i) {
        int market = -1;
        ReadCode(codes, static_cast<int>(i), code, market);
        keys.push_back(CodeKey(code.c_str(), ConvertReqMarket(market)));
    }
    // The cached records are copied out under one hold of the cache lock; the conversion,
    // which may read the registrations, runs outside it.
    const std::size_t apiSize = m_rules.apiRecordSize;
    std::vector<char> cached;
    std::vector<std::size_t> found;
    {
        std::lock_guard<std::mutex> cacheGuard(m_cacheLock);
        for (std::size_t i = 0; i < n; ++i) {
            auto it = m_cache.find(keys[i]);
            if (it == m_cache.end())
                continue;
            // Records are laid end to end, each apiRecordSize long, so the f-th hit starts at f *
            // apiSize; found keeps which requested code it belongs to.
            cached.insert(cached.end(), it->second.begin(), it->second.end());
            found.push_back(i);
        }
    }
    for (std::size_t f = 0; f < found.size(); ++f) {
        // Hits close up over missing codes: if the second of three codes is not cached, found is
        // {0, 2} and the third code's record becomes output record 1.
        char* record = out + static_cast<std::size_t>(count) * recordSize;
        std::memset(record, 0, recordSize);
        CopyOut(keys[found[f]], cached.data() + f * apiSize, record);
        ++count;
    }
    // Only what was not filled is cleared.
    const std::size_t filled = static_cast<std::size_t>(count) * recordSize;
    // In that case, with 50-byte output records, 100 of 150 bytes are filled and the last 50 are
    // cleared.
    std::memset(out + filled, 0, bytes - filled);
    // One hit is enough for success; count tells how many records are valid.
    return count > 0 ? 0 : -1;
}

void SubscribedSnapshotCache::ClearCache()
{
    m_engine.ClearRetry();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
}

void SubscribedSnapshotCache::ReUpdate()
{
    // Unlike the series caches, old snapshots are dropped. Clearing comes before the reset so that
    // records pushed by the new subscription are not wiped.
    ClearCache();
    m_engine.ResetSubscription();
    NotifyCodeWnd({}, 0);
}
