#pragma once

#include "include/MarketRecords.h"
#include "platform/quotewire/MDApiRecords.h"
#include "platform/win32/Win32Types.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/maintain/engine/CodeSlots.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CTZ_MarketMaintian;

// What one streaming cache tells its subscription engine: its API constants, its log texts and
// levels, and the few points where its own rules differ (hooks with the common default).
class SubscriptionPolicy
{
public:
    struct Texts
    {
        const char* tag;
        const char* subscribeLine;    // per code sent: subType, subDataType, time, market, code
        const char* cancelLine;       // per code cancelled: the same arguments
        const char* answerLine;       // marketType, identity, subType, subDataType, failed count
        const char* failedCodeLine;   // code, marketType
        const char* identityRemoved = "删除订阅号";
        // The texts of an accepted and a refused call; null: the API's name.
        const char* sentText = nullptr;
        const char* refusedText = nullptr;
        // Per code sent by the re-request after a reconnect and by a retry; null: subscribeLine.
        const char* resendLine = nullptr;
        const char* retryLine = nullptr;
        // The outcome texts of the re-request, the retry and the cancel; null: the above.
        const char* resendSent = nullptr;
        const char* resendRefused = nullptr;
        const char* retrySent = nullptr;
        const char* retryRefused = nullptr;
        const char* cancelSent = nullptr;
        const char* cancelRefused = nullptr;
        // Logged (error) by the timer while the re-request waits for the code table; may be null.
        const char* codeTableMissing = nullptr;
    };

    // Where a caller's code record holds its code and market.
    struct CodeRecord
    {
        std::size_t stride = 136;        // the snapshot requests' STTZ_SecurityCode
        std::size_t codeOffset = 0;
        std::size_t codeWidth = 24;
        std::size_t marketOffset = 120;
    };

    struct Levels
    {
        int sent = MLOG_TRACE;            // a request's or the re-subscription's accepted call
        int refused = MLOG_FATAL;         // ... refused
        int retrySent = MLOG_DEBUG;       // a retry's accepted call
        int retryRefused = MLOG_ERROR;    // ... refused
        int resendSent = MLOG_TRACE;      // the re-request's accepted call (refused: refused)
        int cancelSent = MLOG_TRACE;      // the cancel's accepted call (refused: refused)
        int codeLine = MLOG_TRACE;        // the per-code lines of a request's call and the cancel
        int resendCodeLine = MLOG_TRACE;  // ... of the re-request
        int retryCodeLine = MLOG_DEBUG;   // ... of a retry
    };

    SubscriptionPolicy(const Texts& texts, int marketClass, int subDataType);
    virtual ~SubscriptionPolicy();

    const Texts& texts() const { return m_texts; }
    int marketClass() const { return m_marketClass; }
    int subDataType() const { return m_subDataType; }
    Levels levels;
    CodeRecord codeRecord;
    // The start time of the subscription's pushes (0 snapshots, -1 from now on).
    int subscribeTime = 0;
    // The code of the per-code lines: the item's second code, or its code.
    bool logsSecondCode = true;

    // Whether a caller's code of this (converted) market belongs to the cache: by default the
    // markets of the market class (stock: Shenzhen and Shanghai; futures: the four exchanges;
    // options: Shanghai and Shenzhen options; Hong Kong).
    virtual bool AcceptsMarket(int market) const;
    // The code table's item of a key: by default the market class's table.
    virtual bool FindTableCode(const std::string& key, MarketCodeItem* item) const;

    // The code written in the per-code lines.
    virtual std::string LogCode(const MarketCodeItem& item) const;
    // The subscription's start time of an item (series caches carry it in the item).
    virtual int StartTime(const MarketCodeItem& item) const;

    // Whether the re-request after a reconnect and the retry subscribe (the default), or
    // request series whose answers then subscribe each code (SendAll and SendRetry).
    virtual bool ResendsBySubscription() const { return true; }
    // Everything registered, requested again after a reconnect; and a retry of failed codes.
    // Return the API's result (0 accepted) or ApiBatch::NO_MEMORY.
    virtual int SendAll(const std::vector<MarketCodeItem>& items);
    virtual int SendRetry(int subType, const std::vector<MarketCodeItem>& items);

    // The whole subscription ended on the server; the default is the cache's re-update.
    virtual void SubscriptionGone();

    // Set by the engine: the cache whose service the calls use.
    void Attach(CTZ_MarketMaintian* owner, class SubscriptionEngine* engine)
    {
        m_owner = owner;
        m_engine = engine;
    }

protected:
    int Service() const;
    SubscriptionEngine& Engine() const { return *m_engine; }

private:
    Texts m_texts;
    int m_marketClass;
    int m_subDataType;
    CTZ_MarketMaintian* m_owner = nullptr;
    SubscriptionEngine* m_engine = nullptr;
};

// The subscription machinery under every streaming cache: the codes it carries with the
// windows that watch them, the windows that asked, one subscription on its server with its
// identity, the codes whose subscription failed (sent again at most every 10 s), the 5 s check
// that cancels what only dead windows watched, the full re-request after a reconnect, and the
// windows to tell of an answer.
//
// Lock order, kept by every path (API data thread, fast worker, slow worker, callers):
//   1. m_sendLock  - one subscription call of this cache at a time; held across the API call,
//                    never taken by the answer of a call (answers come on the data thread).
//   2. m_stateLock - registrations, windows, retry set and the subscription's state; held for
//                    plain data only: never across an API call, a post, a log hook or a lock of
//                    the cache.
//   3. the cache's own record lock - taken by the cache without 1 or 2 held, or after 1 alone.
// No path takes a lower number while it holds a higher one.
class SubscriptionEngine
{
public:
    using Entry = std::pair<std::string, MarketCodeItem>;   // code key, item

    // How a window's request counts: it replaces the codes of its last request, or it only
    // adds the window to the set of windows that asked.
    enum class WindowMode
    {
        ReplaceCodes,
        AddWindow,
    };

    // What a request's registration found: codes nobody carried before (to be subscribed) and
    // whether some of its codes were carried already.
    struct Registered
    {
        std::vector<Entry> fresh;
        bool held = false;
    };

    static constexpr std::int64_t RETRY_INTERVAL_MS = 10000;
    static constexpr std::int64_t RESUBSCRIBE_IDENTITY = -1;

    SubscriptionEngine(CTZ_MarketMaintian& owner, SubscriptionPolicy& policy);
    SubscriptionEngine(const SubscriptionEngine&) = delete;
    SubscriptionEngine& operator=(const SubscriptionEngine&) = delete;

    // The codes of a caller's code records (the policy's shape) that the cache takes, with their
    // table items (a bare item when the table lacks the code).
    std::vector<Entry> ReadRequestCodes(const char* codes, int count) const;
    // The same for records of the given stride (the request head's record size).
    std::vector<Entry> ReadRequestCodes(const char* codes, int count, std::size_t stride) const;
    std::vector<std::string> ReadRequestKeys(const char* codes, int count) const;
    // Bytes of count code records of the policy's shape.
    std::size_t RequestBytes(int count) const;
    std::vector<std::string> ReadRequestKeys(const char* codes, int count,
                                             const SubscriptionPolicy::CodeRecord& shape) const;

    // Registers a window's request of codes (key and item each).
    Registered Register(HWND hwnd, const std::vector<Entry>& codes, WindowMode mode);
    // Registers a window's request as it lies in the caller's records (bytes long): a request
    // repeating the window's last one byte for byte, while none of its registrations was
    // removed, registers nothing anew and is not read again (a window asking for the same
    // codes every cycle). codes gives the entries of a request that must be read.
    Registered RegisterRequest(HWND hwnd, const char* records, std::size_t bytes, WindowMode mode,
                               const std::function<std::vector<Entry>()>& codes);
    // Subscribes codes nobody carried: opens the subscription, adds to it, or, while the
    // opening call's answer is awaited, adds them as soon as it names the subscription. A
    // refused call leaves the codes in the retry set (and a refused opening unsubscribed).
    // Returns 0, or ApiBatch::NO_MEMORY when nothing could be sent.
    int Subscribe(const std::vector<Entry>& codes);
    // The answer of a subscription call. Returns true when it ended the whole subscription
    // (the policy's SubscriptionGone has been called).
    bool OnAnswer(const MDAPI_AnsSubscription* answer);
    // The retry of failed codes, at most every 10 s of the clock: -1 nothing to send (or no
    // memory), 0 sent or not due.
    int SendRetry();
    // The re-request of every registered code after a reconnect; false when nothing is
    // registered. Failed codes go to the retry set.
    bool ResendAll();
    // Drops the windows that are gone; what only they watched is cancelled on the server.
    // Returns the keys cancelled.
    std::vector<std::string> CheckWindows();
    // Removes a window's interest in the keys (null: in all its codes).
    void RemoveWindow(HWND hwnd, const std::vector<std::string>* keys);
    // The fast worker's turn: the re-request after a reconnect once codes are registered and
    // the market's code table has come, otherwise the retry.
    void OnTimer();
    // The server lost the subscription (reconnect, re-update): nothing is subscribed, and the
    // registrations are requested again by the next OnTimer; codes asked for meanwhile go with it.
    void ResetSubscription();
    bool ResendPending() const;
    void ClearRetry();
    // Puts codes into the retry set (a request whose call failed before the engine saw it).
    void PutRetry(const std::vector<Entry>& codes);

    // The windows watching any of the keys, each once, in the order first met; with no keys,
    // every registered window. Only live windows. One hold of the lock for all the keys; a
    // code watched by the same windows as the code before it adds nothing to merge.
    std::vector<HWND> WindowsOf(const std::vector<std::string>& keys) const;
    // A pushed answer's codes: the slot of each key in order (a key first met gets the next
    // slot, kept for the engine's life: a cache keeps its record by it), and the live windows
    // watching any of them as WindowsOf gives them. One hold of the lock, one look-up per key.
    std::vector<HWND> SlotsAndWindows(const std::vector<std::string>& keys, std::vector<std::uint32_t>& codeSlots);
    // The slot of a key, CodeSlots::NONE when the engine never met it.
    std::uint32_t SlotOf(const std::string& key) const;
    // The slots of keys (NONE for a key never met) under one hold of the lock.
    std::vector<std::uint32_t> SlotsOf(const std::vector<std::string>& keys) const;
    // The keys of slots.
    std::vector<std::string> KeysOf(const std::vector<std::uint32_t>& codeSlots) const;
    std::vector<HWND> LiveWindows() const;
    // Whom to tell: the given window alone, else WindowsOf(keys).
    std::vector<HWND> NotifyTargets(const std::vector<std::string>& keys, HWND hwnd) const;
    bool HasWindow(HWND hwnd) const;
    bool Find(const std::string& key, MarketCodeItem* item) const;
    // The items of many keys under one hold of the lock: found[i] tells whether keys[i] is
    // registered. False when none is.
    bool FindMany(const std::vector<std::string>& keys, std::vector<MarketCodeItem>& items,
                  std::vector<char>& found) const;
    // The same, with the slot of each key (NONE for a key never met) from the same look-up.
    bool FindMany(const std::vector<std::string>& keys, std::vector<MarketCodeItem>& items, std::vector<char>& found,
                  std::vector<std::uint32_t>& codeSlots) const;
    // Replaces the item of a registered key.
    void Replace(const std::string& key, const MarketCodeItem& item);
    bool Empty() const;
    std::vector<Entry> Entries() const;
    std::vector<std::string> RetryKeys() const;
    // The live windows with the codes of their last request (ReplaceCodes registrations).
    std::vector<std::pair<HWND, std::vector<std::string>>> WindowCodes() const;

    std::int64_t Identity() const;
    bool Subscribed() const;
    bool RetryPending() const;

private:
    enum class Phase
    {
        None,      // nothing subscribed
        Opening,   // the opening call was accepted; its answer names the subscription
        Open,
    };

    struct Registration
    {
        MarketCodeItem item;
        std::vector<HWND> windows;
        std::uint32_t slot = CodeSlots::NONE;
    };

    // The kinds of call, each with its texts and levels.
    enum class Call
    {
        Request,
        Resend,
        Retry,
        Cancel,
    };

    // Sends one batch; the caller holds m_sendLock. Returns the API's result or NO_MEMORY.
    int Send(Call call, int subType, std::int64_t identity, const std::vector<MarketCodeItem>& items);
    int SendCodes(const std::vector<Entry>& codes);
    // Sends what waited for the identity; the caller holds m_sendLock.
    void FlushWaiting();
    void PutRetryLocked(const std::vector<Entry>& codes);
    // The windows of a key's registration, found by its slot; null when nobody watches it.
    const std::vector<HWND>* WatchingLocked(std::string_view key) const;
    std::uint32_t InsertSlotLocked(std::string_view key);

    const CTZ_MarketMaintian& m_owner;
    SubscriptionPolicy& m_policy;

    std::mutex m_sendLock;
    mutable std::mutex m_stateLock;
    // Hashed: a push looks up every code of its answer; where the order shows (re-requests,
    // cancels, Entries) the keys are sorted first.
    std::unordered_map<std::string, Registration> m_codes;
    // Every key met (registered or pushed) by slot, with its registration while it has one.
    CodeSlots m_slots;
    std::vector<Registration*> m_registrationOf;
    std::map<HWND, std::vector<std::string>> m_windows;
    // The last request of each window that registered codes, byte for byte, and its mode.
    struct LastRequest
    {
        std::vector<char> records;
        WindowMode mode;
    };
    std::unordered_map<HWND, LastRequest> m_lastRequests;
    std::map<std::string, MarketCodeItem> m_retry;
    std::map<std::string, MarketCodeItem> m_waiting;   // to add once the identity is known
    std::map<std::string, MarketCodeItem> m_waitingRemoval;
    Phase m_phase = Phase::None;
    bool m_resendPending = false;
    std::int64_t m_identity = 0;
    std::int64_t m_retryStamp;   // the last retry; the construction before the first
};
