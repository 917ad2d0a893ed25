/*
 * Holds the latest record of each subscribed code for a set of windows. ReqData registers the
 * window and its codes with the engine and subscribes the new ones; OnRspData writes pushed
 * records into the cache and posts to the windows concerned; FindCached copies one record out. The
 * engine gives each code a slot number that indexes both m_records, one flat byte array, and
 * m_held, a flag per slot. m_cacheLock guards both arrays, and slots are looked up before it is
 * taken.
 */
#include "quotefeed/maintain/WindowSetSnapshotCache.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/SnapshotFamily.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

using namespace snapshotfamily;

namespace {

SubscriptionPolicy::Texts PolicyTexts(const WindowSetCacheTexts& texts)
{
    SubscriptionPolicy::Texts policy{texts.tag, texts.newCodes, texts.cancelCodes, texts.subscribeAnswer,
                                     texts.failedCode};
    policy.identityRemoved = texts.identityRemoved;
    policy.sentText = texts.subscribeSent;
    policy.refusedText = texts.subscribeFailed;
    // One line text serves both the codes subscribed again and those retried; only the outcome
    // texts differ.
    policy.resendLine = policy.retryLine = texts.codes;
    policy.resendSent = texts.resubscribeSent;
    policy.resendRefused = texts.resubscribeFailed;
    policy.retrySent = texts.retrySent;
    policy.retryRefused = texts.retryFailed;
    policy.cancelSent = texts.cancelSent;
    policy.cancelRefused = texts.cancelFailed;
    policy.codeTableMissing = texts.emptyCodeList;
    return policy;
}

} // namespace

WindowSetSnapshotCache::WindowSetSnapshotCache(const WindowSetCacheTexts& texts, const WindowSetCacheRules& rules)
    : m_texts(texts), m_rules(rules), m_policy(PolicyTexts(texts), rules.marketType, rules.subDataType),
      m_engine(*this, m_policy)
{
    m_marketClass = rules.marketType;
    m_policy.levels = rules.levels;
}

bool WindowSetSnapshotCache::FindCached(const std::string& key, void* out)
{
    // A slot's record begins at slot times record size: with records of 200 bytes, slot 3 covers
    // bytes 600 to 799. out must have room for one record and stays untouched when the result is
    // false.
    const std::uint32_t slot = m_engine.SlotOf(key);
    std::lock_guard<std::mutex> guard(m_cacheLock);
    if (!HeldLocked(slot))
        return false;
    std::memcpy(out, m_records.data() + static_cast<std::size_t>(slot) * m_rules.apiRecordSize, m_rules.apiRecordSize);
    return true;
}

bool WindowSetSnapshotCache::FindRegisteredMany(const std::vector<std::string>& keys,
                                                std::vector<MarketCodeItem>& items, std::vector<char>& found,
                                                std::vector<std::uint32_t>& codeSlots) const
{
    return m_engine.FindMany(keys, items, found, codeSlots);
}

bool WindowSetSnapshotCache::FindRegistered(const std::string& key, MarketCodeItem* item) const
{
    return m_engine.Find(key, item);
}

void WindowSetSnapshotCache::RepairRegistered(const std::string& key, const MarketCodeItem& item)
{
    m_engine.Replace(key, item);
}

std::vector<std::string> WindowSetSnapshotCache::RetryKeyList() const
{
    return m_engine.RetryKeys();
}

std::size_t WindowSetSnapshotCache::RequestCodeBytes(const MarketRequestHead& head) const
{
    return m_engine.RequestBytes(head.codeCount);
}

bool WindowSetSnapshotCache::NeedsCodeTable() const
{
    // The text doubles as a switch: without it, ReqData does not ask for the number of codes
    // either.
    return m_texts.emptyCodeList != nullptr;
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
    // Checked before anything is registered, so a window refused here leaves no registration
    // behind and has to ask again once the code list is there.
    if (m_texts.emptyCodeList && MarketSingleton::GetInstance()->GetCodeCount(m_rules.marketType) <= 0) {
        MARKET_LOG(MLOG_ERROR, m_texts.tag, "%s", m_texts.emptyCodeList);
        return -1;
    }
    const HWND reply = head->replyWindow;
    // The reader is a callback that refers to this call's arguments, so it may only be run before
    // RegisterRequest returns.
    const SubscriptionEngine::Registered registered =
        m_engine.RegisterRequest(reply, codes, m_engine.RequestBytes(head->codeCount),
                                 SubscriptionEngine::WindowMode::AddWindow,
                                 [&] { return m_engine.ReadRequestCodes(codes, head->codeCount); });
    if (m_texts.newCode) {
        for (const SubscriptionEngine::Entry& entry : registered.fresh)
            MARKET_LOG(MLOG_DEBUG, m_texts.tag, m_texts.newCode, FieldText(entry.second.code, sizeof(entry.second.code)).c_str(),
                       entry.second.market);
    }
    if (m_engine.Subscribe(registered.fresh) == ApiBatch::NO_MEMORY)
        return -1;
    if (!registered.held)
        return 0;
    if (m_rules.heldNotifies)
        NotifyCodeWnd({}, reply);
    if (m_texts.heldCode)
        MARKET_LOG(MLOG_TRACE, m_texts.tag, m_texts.heldCode, static_cast<unsigned>(reply));
    return 0;
}

void WindowSetSnapshotCache::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                       const char* msg, int msgLen)
{
    const AnswerLines lines{m_texts.dataFailed, m_texts.dataOk, m_texts.dataEmpty};
    if (!AnswerCarriesData(m_texts.tag, lines, head, layout, data, [msg, msgLen] { return MessageText(msg, msgLen); }))
        return;
    // Records are read where they lie in the answer. Their keys, formed in place, are looked
    // up once in the engine, which gives each code's slot and the windows to tell; the
    // records are then copied into their slots under the cache lock (the two locks are never
    // held together).
    const std::size_t size = m_rules.apiRecordSize;
    struct Pushed
    {
        const char* record;
        std::size_t length;
    };
    std::vector<Pushed> pushed;
    std::vector<std::string> keys;
    std::vector<char> padded;   // a record shorter than ours, zero-filled to our size
    MaintianAnswerGroups::ForEachBlock(layout, data, m_texts.tag, [&](const MDAPI_DataBlock& block) {
        if (!block.records)
            return;
        pushed.reserve(pushed.size() + block.recordCount);
        // keys grows block by block together with pushed, so that keys[i] belongs to pushed[i] and
        // the slots found for the keys can be matched to the records by index.
        keys.resize(keys.size() + block.recordCount);
        const bool shorter = block.recordStride < size;
        const std::size_t length = shorter ? block.recordStride : size;
        if (shorter)
            padded.assign(size, 0);
        for (std::uint32_t r = 0; r < block.recordCount; ++r) {
            const char* record = block.records + static_cast<std::size_t>(r) * block.recordStride;
            std::string& key = keys[pushed.size()];
            if (shorter) {
                // Only the first length bytes change from record to record; the zeros assigned for
                // the block stay behind them. With 200 bytes expected and a stride of 160, the
                // last 40 stay 0, and forming the key does not run into the next record.
                std::memcpy(padded.data(), record, length);
                RecordKeyInto(padded.data(), key);
            } else {
                RecordKeyInto(record, key);
            }
            pushed.push_back({record, length});
        }
    });
    keys.resize(pushed.size());
    if (pushed.empty())
        return;
    std::vector<std::uint32_t> codeSlots;
    std::vector<HWND> windows = m_engine.SlotsAndWindows(keys, codeSlots);
    // Slots count from 0, so slots 2, 5 and 3 need arrays for 6. An answer without records has
    // returned by now, as the highest of no slots could not be read.
    const std::uint32_t slotCount = *std::max_element(codeSlots.begin(), codeSlots.end()) + 1;
    const bool logRecords = MarketLog::Enabled(MLOG_DEBUG);
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        // Both arrays grow together and never shrink here, since the size of m_held alone decides.
        // New slots start as not held.
        if (m_held.size() < slotCount) {
            m_held.resize(slotCount, 0);
            m_records.resize(static_cast<std::size_t>(slotCount) * size);
        }
        for (std::size_t i = 0; i < pushed.size(); ++i) {
            char* stored = m_records.data() + static_cast<std::size_t>(codeSlots[i]) * size;
            // A code that appears twice in the answer keeps its later record. Zeroing the rest
            // below removes what an older, longer record left there.
            std::memcpy(stored, pushed[i].record, pushed[i].length);
            if (pushed[i].length < size)
                std::memset(stored + pushed[i].length, 0, size - pushed[i].length);
            m_held[codeSlots[i]] = 1;
            if (logRecords)
                LogRecord(stored);
        }
    }
    // Called after the lock is released and the records are stored, so a window that reads at once
    // finds them.
    NotifyChanged(codeSlots, windows);
}

void WindowSetSnapshotCache::NotifyChanged(const std::vector<std::uint32_t>&, std::vector<HWND>& windows)
{
    PostInHandleOrder(windows);
}

void WindowSetSnapshotCache::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    std::vector<HWND> windows = m_engine.NotifyTargets(keys, hwnd);
    PostInHandleOrder(windows);
}

void WindowSetSnapshotCache::PostInHandleOrder(std::vector<HWND>& windows)
{
    // In handle order, as the window set keeps them.
    std::sort(windows.begin(), windows.end());
    for (HWND window : windows)
        PostNotify(window);
}

void WindowSetSnapshotCache::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    m_engine.OnAnswer(answer);
}

void WindowSetSnapshotCache::OnTimer(int)
{
    m_engine.OnTimer();
}

int WindowSetSnapshotCache::SendSubscribe()
{
    return m_engine.SendRetry();
}

void WindowSetSnapshotCache::CheckWnd()
{
    const std::vector<std::uint32_t> cancelled = m_engine.SlotsOf(m_engine.CheckWindows());
    std::lock_guard<std::mutex> guard(m_cacheLock);
    for (std::uint32_t slot : cancelled) {
        // After ClearCache the array may be too short for a slot the engine still gives, so the
        // slot is tested before the write. Clearing the flag is enough: the bytes stay, but
        // FindCached no longer returns them.
        if (HeldLocked(slot))
            m_held[slot] = 0;
    }
}

void WindowSetSnapshotCache::ClearCache()
{
    m_engine.ClearRetry();
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        // m_records has to be emptied along with m_held, whose size decides in OnRspData whether
        // both are enlarged.
        m_held.clear();
        m_records.clear();
    }
    MARKET_LOG(MLOG_TRACE, m_texts.tag, "%s", m_texts.cleared);
}

void WindowSetSnapshotCache::ReUpdate()
{
    // Emptied before any window is told, so that none reads an old record on this notice.
    ClearCache();
    m_engine.ResetSubscription();
    MARKET_LOG(MLOG_TRACE, m_texts.tag, "%s", m_texts.reUpdated);
    if (m_rules.reUpdateNotifies)
        NotifyCodeWnd({}, 0);
}
