#pragma once

#include "platform/quotewire/MDApiRecords.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/SnapshotFamily.h"
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

// A cache of the last value of each subscribed code on the subscription engine: the timer,
// the subscription answers, the retries, the cancel of unwatched codes, the clear and the
// start-over after a reconnect. The cache gives its value, its answer walk and its copy-out.
template <class Value>
class KeyedRecordCache : public CTZ_MarketMaintian
{
public:
    void OnTimer(int) override { m_engine.OnTimer(); }
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override { m_engine.OnAnswer(answer); }

    void CheckWnd() override
    {
        const std::vector<std::string> cancelled = m_engine.CheckWindows();
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (const std::string& key : cancelled)
            m_cache.erase(key);
    }

    void ClearCache() override
    {
        m_engine.ClearRetry();
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_cache.clear();
    }

    // The windows find their values gone and wait for the re-subscription's pushes.
    void ReUpdate() override
    {
        ClearCache();
        m_engine.ResetSubscription();
        NotifyCodeWnd({}, 0);
    }

    // Posts WM_MARKET_ANSWER to the window; without one, to the live windows that watch the
    // keys, once each (with no keys: to every live window that asked).
    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
    {
        for (HWND window : m_engine.NotifyTargets(keys, hwnd))
            PostNotify(window);
    }

    // Sends the retry set again, at most every 10 s.
    virtual int SendSubscribe() { return m_engine.SendRetry(); }

    std::size_t RequestCodeBytes(const MarketRequestHead& head) const override
    {
        return m_engine.RequestBytes(head.codeCount);
    }

    // The identity of the subscription, as the answers gave it (tests).
    std::int64_t Identity() const { return m_engine.Identity(); }

protected:
    KeyedRecordCache(const SubscriptionPolicy::Texts& texts, int marketClass, int subDataType, int apiKind,
                     int dataType)
        : m_policy(texts, marketClass, subDataType), m_engine(*this, m_policy)
    {
        m_apiKind = apiKind;
        m_marketClass = marketClass;
        SetDataType(dataType);
    }

    // Stores each record of a data answer, read where it lies, as its code's last value (a
    // shorter record zero-filled to ours), logs it by log(value) while debug lines are written,
    // then tells the windows of the codes.
    template <class Log>
    void StoreLatest(const MDAPI_AnsLayout* layout, const char* data, const char* tag, Log log)
    {
        const bool logRecords = MarketLog::Enabled(MLOG_DEBUG);
        std::vector<std::string> keys;
        std::string key;
        static_assert(sizeof(Value) >= 20, "the key's market and code lie in the first 20 bytes");
        Value padded;   // a record shorter than ours, zero-filled to our size before its key is read
        {
            std::lock_guard<std::mutex> guard(m_cacheLock);
            snapshotfamily::ForEachRecord(layout, data, sizeof(Value), tag, [&](const char* record, std::size_t bytes) {
                const bool shorter = bytes < sizeof(Value);
                if (shorter)
                    snapshotfamily::StoreRecord(padded, record, bytes);
                RecordKeyInto(shorter ? reinterpret_cast<const char*>(&padded) : record, key);
                Value& slot = m_cache[key];
                if (shorter)
                    slot = padded;
                else
                    snapshotfamily::StoreRecord(slot, record, bytes);
                keys.push_back(key);
                if (logRecords)
                    log(slot);
            });
        }
        if (!keys.empty())
            NotifyCodeWnd(keys, 0);
    }

    // The per-code copy-out: one caller record of Out for each requested key with a cached
    // value, in request order, filled by fill(value, registered item or null, out) under one
    // hold of the cache lock; -1 when none is cached. The registrations are read before, once.
    template <class Out, class Fill>
    int CopyOutKeys(const std::vector<std::string>& keys, char*& out, int& count, const char* tag, Fill fill)
    {
        const std::size_t recordSize = sizeof(Out);
        char* buffer = new (std::nothrow) char[keys.size() * recordSize];
        if (!buffer) {
            MARKET_LOG(MLOG_ERROR, tag, "申请内存失败");
            return -1;
        }
        std::vector<MarketCodeItem> items;
        std::vector<char> registered;
        m_engine.FindMany(keys, items, registered);
        std::size_t written = 0;
        {
            std::lock_guard<std::mutex> guard(m_cacheLock);
            for (std::size_t i = 0; i < keys.size(); ++i) {
                auto it = m_cache.find(keys[i]);
                if (it == m_cache.end())
                    continue;
                Out& record = *reinterpret_cast<Out*>(buffer + written * recordSize);
                std::memset(&record, 0, sizeof(record));
                fill(it->second, registered[i] ? &items[i] : nullptr, i, record);
                ++written;
            }
        }
        // Only what was not filled is cleared.
        std::memset(buffer + written * recordSize, 0, (keys.size() - written) * recordSize);
        if (written == 0) {
            // Nothing to hand out: a caller that sees -1 frees nothing, so nothing stays allocated.
            delete[] buffer;
            return -1;
        }
        out = buffer;
        count = static_cast<int>(written);
        return 0;
    }

    SubscriptionPolicy m_policy;
    SubscriptionEngine m_engine;                  // the codes, the windows that asked, the subscription
    std::unordered_map<std::string, Value> m_cache;   // code key -> last value
    mutable std::mutex m_cacheLock;
};
