/*
 * Keeps which windows watch which codes and carries the watched set to the market data API.
 * Registering returns the codes that are new; sending them opens the subscription, and the answer
 * supplies the identity under which later codes are added or removed. Codes met while the opening
 * is unanswered wait for that answer, and refused or failed ones enter a retry set that the timer
 * sends again. After a reset the timer requests the whole set anew. m_stateLock guards the tables
 * and is released around API calls; m_sendLock, taken before it, keeps the senders from
 * overlapping.
 */
#include "quotefeed/maintain/engine/SubscriptionEngine.h"

#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "include/MarketTypes.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/RecordText.h"

#include <algorithm>
#include <unordered_set>
#include <cstring>
#include <iterator>
#include <new>

SubscriptionPolicy::SubscriptionPolicy(const Texts& texts, int marketClass, int subDataType)
    : m_texts(texts), m_marketClass(marketClass), m_subDataType(subDataType)
{
}

SubscriptionPolicy::~SubscriptionPolicy() = default;

// A class outside 0 to 3 accepts nothing, so its requests yield no codes at all.
bool SubscriptionPolicy::AcceptsMarket(int market) const
{
    switch (m_marketClass) {
    case 0:
        return market == TZ_MARKET_SZ || market == TZ_MARKET_SH;
    case 1:
        // This is a range test: it relies on the numeric order of the market constants from
        // TZ_MARKET_CFFEX to TZ_MARKET_DCE.
        return market >= TZ_MARKET_CFFEX && market <= TZ_MARKET_DCE;
    case 2:
        return market == TZ_MARKET_SH_OPTION || market == TZ_MARKET_SZ_OPTION;
    case 3:
        return market == TZ_MARKET_HK;
    default:
        return false;
    }
}

bool SubscriptionPolicy::FindTableCode(const std::string& key, MarketCodeItem* item) const
{
    MarketSingleton* market = MarketSingleton::GetInstance();
    switch (m_marketClass) {
    case 1:
        return market->FindFutureCode(key, item);
    case 2:
        return market->FindOptionCode(key, item);
    case 3:
        return market->FindHKStockCode(key, item);
    default:
        return market->FindStockCode(key, item);
    }
}

std::string SubscriptionPolicy::LogCode(const MarketCodeItem& item) const
{
    return logsSecondCode ? recordtext::Of(item.code2) : recordtext::Of(item.code);
}

// The item is ignored here, so grouping codes by this start time gives a single group and a single
// call.
int SubscriptionPolicy::StartTime(const MarketCodeItem&) const
{
    return subscribeTime;
}

int SubscriptionPolicy::SendAll(const std::vector<MarketCodeItem>&)
{
    return -1;   // replaced by the engine's own call unless a policy requests series instead
}

int SubscriptionPolicy::SendRetry(int, const std::vector<MarketCodeItem>&)
{
    return -1;
}

// OnAnswer calls this after it has released m_stateLock, so the owner's ReUpdate is free to call
// back into the engine.
void SubscriptionPolicy::SubscriptionGone()
{
    if (m_owner)
        m_owner->ReUpdate();
}

int SubscriptionPolicy::Service() const
{
    return m_owner ? m_owner->ServiceHandle() : 0;
}

// The retry stamp starts at the present time, so the first retry also waits a full interval after
// construction.
SubscriptionEngine::SubscriptionEngine(CTZ_MarketMaintian& owner, SubscriptionPolicy& policy)
    : m_owner(owner), m_policy(policy), m_retryStamp(CTZ_MarketMaintian::ClockNow())
{
    m_policy.Attach(&owner, this);
}

namespace {

// The result is a snapshot: a window may still close right after it was found alive.
void RemoveDeadWindows(std::vector<HWND>& windows)
{
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](HWND hwnd) { return !IsWindow(hwnd); }),
                  windows.end());
}

// The windows of a run of codes, each once in the order first met. Codes of one window's
// request mostly lie together: a code watched by the same list as the code before it merges
// nothing.
class WindowGathering
{
public:
    explicit WindowGathering(std::vector<HWND>& windows) : m_windows(windows) {}

    // Compares the contents of the lists, not their addresses: two neighbouring codes both watched
    // by windows A and B cost one merge. A code without watchers leaves m_previous alone, so it
    // does not interrupt such a run. The kept pointer needs the lists unchanged between calls, so
    // callers hold m_stateLock for the whole run.
    void Add(const std::vector<HWND>* watching)
    {
        if (!watching || (m_previous && *m_previous == *watching))
            return;
        m_previous = watching;
        for (HWND hwnd : *watching) {
            if (m_seen.insert(hwnd).second)
                m_windows.push_back(hwnd);
        }
    }

private:
    std::vector<HWND>& m_windows;
    std::unordered_set<HWND> m_seen;
    const std::vector<HWND>* m_previous = nullptr;
};

// Key order makes the order of sends, log lines and returned keys independent of how m_codes
// happens to iterate.
void SortByKey(std::vector<SubscriptionEngine::Entry>& entries)
{
    std::sort(entries.begin(), entries.end(),
              [](const SubscriptionEngine::Entry& a, const SubscriptionEngine::Entry& b) { return a.first < b.first; });
}

// Reads the record at index * stride; with a stride of 40, index 2 starts at byte 80. Nothing is
// checked against the buffer's length, so the caller must pass a buffer that holds the whole
// count.
void ReadCodeRecord(const SubscriptionPolicy::CodeRecord& shape, const char* codes, int index, std::string& code,
                    int& market)
{
    const char* record = codes + static_cast<std::size_t>(index) * shape.stride;
    code = recordtext::Of(record + shape.codeOffset, shape.codeWidth);
    std::int32_t raw = 0;
    // The market field may lie at any byte offset, so it is copied out instead of being read
    // through a cast pointer.
    std::memcpy(&raw, record + shape.marketOffset, sizeof(raw));
    market = CTZ_MarketMaintian::ConvertReqMarket(raw);
}

} // namespace

std::size_t SubscriptionEngine::RequestBytes(int count) const
{
    return CTZ_MarketMaintian::RecordBytes(count, m_policy.codeRecord.stride);
}

std::vector<SubscriptionEngine::Entry> SubscriptionEngine::ReadRequestCodes(const char* codes, int count) const
{
    return ReadRequestCodes(codes, count, m_policy.codeRecord.stride);
}

// Takes records that are spaced differently from the policy's own while the field offsets stay the
// same. A null buffer or a count of zero or less gives an empty list. Records of markets the
// policy refuses are skipped, so the result can be shorter than count and its positions need not
// match the records.
std::vector<SubscriptionEngine::Entry> SubscriptionEngine::ReadRequestCodes(const char* codes, int count,
                                                                            std::size_t stride) const
{
    std::vector<Entry> entries;
    entries.reserve(codes && count > 0 ? static_cast<std::size_t>(count) : 0);
    SubscriptionPolicy::CodeRecord shape = m_policy.codeRecord;
    shape.stride = stride;
    for (int i = 0; codes && i < count; ++i) {
        std::string code;
        int market = -1;
        ReadCodeRecord(shape, codes, i, code, market);
        if (!m_policy.AcceptsMarket(market))
            continue;
        const std::string key = CTZ_MarketMaintian::CodeKey(code.c_str(), market);
        MarketCodeItem item;
        // A code the table does not hold is still registered, with an item made of just its market
        // and code; Replace can put the full item in later.
        if (!m_policy.FindTableCode(key, &item))
            item = recordtext::BareItem(market, code);
        entries.emplace_back(key, item);
    }
    return entries;
}

std::vector<std::string> SubscriptionEngine::ReadRequestKeys(const char* codes, int count) const
{
    return ReadRequestKeys(codes, count, m_policy.codeRecord);
}

// Applies the same market filter as ReadRequestCodes but does not look into the code table, so the
// keys come out the same whether or not that table has been loaded.
std::vector<std::string> SubscriptionEngine::ReadRequestKeys(const char* codes, int count,
                                                             const SubscriptionPolicy::CodeRecord& shape) const
{
    std::vector<std::string> keys;
    for (int i = 0; codes && i < count; ++i) {
        std::string code;
        int market = -1;
        ReadCodeRecord(shape, codes, i, code, market);
        if (m_policy.AcceptsMarket(market))
            keys.push_back(CTZ_MarketMaintian::CodeKey(code.c_str(), market));
    }
    return keys;
}

// Makes hwnd a watcher of each code and returns as fresh those that were not registered before;
// sending them is left to the caller. With A registered and B new, a request for both gives fresh
// = {B} and held = true. A new code listed twice in one request comes back as fresh once, and its
// second entry sets held.
SubscriptionEngine::Registered SubscriptionEngine::Register(HWND hwnd, const std::vector<Entry>& codes,
                                                            WindowMode mode)
{
    Registered result;
    std::lock_guard<std::mutex> guard(m_stateLock);
    // Nothing is subscribed while nothing is registered: a re-request still pending from a
    // reconnect would open a second subscription beside the one these codes open.
    if (m_codes.empty())
        m_resendPending = false;
    // The lookup creates the window's entry even when codes is empty, so a window that asked for
    // nothing valid still counts as one that sent a request.
    std::vector<std::string>& windowKeys = m_windows[hwnd];
    // This restarts the window's own key list only; the watcher lists in m_codes are not touched
    // here.
    if (mode == WindowMode::ReplaceCodes)
        windowKeys.clear();
    for (const Entry& code : codes) {
        if (mode == WindowMode::ReplaceCodes && std::find(windowKeys.begin(), windowKeys.end(), code.first) == windowKeys.end())
            windowKeys.push_back(code.first);
        auto it = m_codes.find(code.first);
        if (it != m_codes.end()) {
            std::vector<HWND>& windows = it->second.windows;
            if (std::find(windows.begin(), windows.end(), hwnd) == windows.end())
                windows.push_back(hwnd);
            result.held = true;
            continue;
        }
        Registration& registration = m_codes[code.first];
        registration.item = code.second;
        registration.windows.push_back(hwnd);
        // Elements of the table keep their place when it grows: the slot may point at it.
        registration.slot = InsertSlotLocked(code.first);
        // A code that was cancelled and is now registered again gets its old slot back, and the
        // null left there by CheckWindows is replaced.
        m_registrationOf[registration.slot] = &registration;
        result.fresh.push_back(code);
    }
    return result;
}

// A window that repeats its last request byte for byte, in the same mode, is answered as held with
// nothing fresh, without parsing the records or searching the tables. Any other request is parsed
// by the codes callback and registered. RemoveWindow forgets the remembered bytes, so the same
// request registers its codes again afterwards.
SubscriptionEngine::Registered SubscriptionEngine::RegisterRequest(HWND hwnd, const char* records, std::size_t bytes,
                                                                   WindowMode mode,
                                                                   const std::function<std::vector<Entry>()>& codes)
{
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        auto last = m_lastRequests.find(hwnd);
        if (last != m_lastRequests.end() && last->second.mode == mode && records && bytes > 0
            && last->second.records.size() == bytes && std::memcmp(last->second.records.data(), records, bytes) == 0) {
            Registered repeated;
            repeated.held = true;
            return repeated;
        }
    }
    // The callback runs with m_stateLock released; the mutex is not recursive, so a callback that
    // used the engine's lookups under it would block itself.
    const std::vector<Entry> entries = codes();
    Registered result = Register(hwnd, entries, mode);
    std::lock_guard<std::mutex> guard(m_stateLock);
    // Only a request that registered codes is remembered: its codes now stand for the window.
    if (!entries.empty() && records && bytes > 0) {
        try {
            LastRequest& last = m_lastRequests[hwnd];
            last.records.assign(records, records + bytes);
            last.mode = mode;
        } catch (const std::bad_alloc&) {
            // A record copy that could not be completed must not be compared with later requests.
            // Forgetting it only means that the next request is parsed in full.
            m_lastRequests.erase(hwnd);
        }
    } else {
        m_lastRequests.erase(hwnd);
    }
    return result;
}

// Chooses the texts and log levels for the kind of call, where a missing text of its own falls
// back to the one of a plain request, and passes the batch to ApiBatch::Subscribe. Callers read 0
// as sent and any other result as not sent. It must be called without m_stateLock, so that the
// tables stay usable during the API call.
int SubscriptionEngine::Send(Call call, int subType, std::int64_t identity, const std::vector<MarketCodeItem>& items)
{
    const SubscriptionPolicy::Texts& texts = m_policy.texts();
    const SubscriptionPolicy::Levels& levels = m_policy.levels;
    const auto either = [](const char* own, const char* common) { return own ? own : common; };
    int okLevel = levels.sent;
    int refusedLevel = levels.refused;
    int lineLevel = levels.codeLine;
    const char* line = texts.subscribeLine;
    const char* sent = texts.sentText;
    const char* refused = texts.refusedText;
    switch (call) {
    case Call::Request:
        break;
    case Call::Resend:
        okLevel = levels.resendSent;
        lineLevel = levels.resendCodeLine;
        line = either(texts.resendLine, line);
        sent = either(texts.resendSent, sent);
        refused = either(texts.resendRefused, refused);
        break;
    case Call::Retry:
        okLevel = levels.retrySent;
        refusedLevel = levels.retryRefused;
        lineLevel = levels.retryCodeLine;
        line = either(texts.retryLine, line);
        sent = either(texts.retrySent, sent);
        refused = either(texts.retryRefused, refused);
        break;
    case Call::Cancel:
        okLevel = levels.cancelSent;
        // The code line has no fallback here: without a cancelLine a cancel logs no line per code,
        // rather than one worded as a subscription.
        line = texts.cancelLine;
        sent = either(texts.cancelSent, sent);
        refused = either(texts.cancelRefused, refused);
        break;
    }
    // One call carries one start time, taken from its first item. That is why FlushWaiting and
    // ResendAll group their codes by time before they come here.
    const int time = items.empty() ? 0 : m_policy.StartTime(items.front());
    const int dataKind = m_policy.subDataType();
    const SubscriptionPolicy* policy = &m_policy;
    const char* tag = texts.tag;
    ApiBatch::Lines lines{tag, okLevel, refusedLevel, nullptr, sent, refused};
    if (line) {
        lines.itemLine = [=](const MarketCodeItem& item) {
            MARKET_LOG(lineLevel, tag, line, subType, dataKind, time, -1, policy->LogCode(item).c_str());
        };
    }
    return ApiBatch::Subscribe(m_owner.ServiceHandle(), m_policy.marketClass(), identity, subType, dataKind, time,
                               items, lines);
}

// Returns 0 also when the codes were only queued, or were refused and put in the retry set.
// NO_MEMORY is the one failure the caller hears of.
int SubscriptionEngine::Subscribe(const std::vector<Entry>& codes)
{
    if (codes.empty())
        return 0;
    // Held from the check of the pending flag to the end of the send, so ResendAll cannot run in
    // between and request the same codes a second time.
    std::lock_guard<std::mutex> send(m_sendLock);
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // The pending re-request after a reconnect carries them along.
        if (m_resendPending)
            return 0;
    }
    return SendCodes(codes);
}

// The caller holds m_sendLock. The phase decides the call: with none open the codes open a
// subscription by MDAPI_SUB_NEW, with one open they are added under its identity, and during an
// opening they wait in m_waiting.
int SubscriptionEngine::SendCodes(const std::vector<Entry>& codes)
{
    int subType = MDAPI_SUB_ADD;
    std::int64_t identity = 0;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (m_phase == Phase::Opening) {
            // Adding before the subscription is named would name none: the answer sends them.
            for (const Entry& code : codes)
                m_waiting[code.first] = code.second;
            return 0;
        }
        // The phase changes before the call goes out. Changed afterwards, it could overwrite the
        // Open stored by a quick answer, and later codes would wait for an answer that had already
        // come.
        if (m_phase == Phase::None) {
            m_phase = Phase::Opening;
            subType = MDAPI_SUB_NEW;
        }
        identity = m_identity;
    }
    std::vector<MarketCodeItem> items;
    items.reserve(codes.size());
    for (const Entry& code : codes)
        items.push_back(code.second);
    const int result = Send(Call::Request, subType, identity, items);
    if (result == 0)
        return 0;
    // The state was unlocked during the call, so the phase is looked at again: an answer or a
    // reset may have moved it on, and then it must stay as it is.
    std::lock_guard<std::mutex> guard(m_stateLock);
    // A refused opening leaves nothing subscribed: the retry opens a new subscription.
    if (subType == MDAPI_SUB_NEW && m_phase == Phase::Opening)
        m_phase = Phase::None;
    // Registered but not subscribed: the retry sends them instead of the next reconnect.
    PutRetryLocked(codes);
    return result == ApiBatch::NO_MEMORY ? ApiBatch::NO_MEMORY : 0;
}

// Moves the phase by the answer, puts failed codes into the retry set and, when the answer names
// the subscription, sends what waited for it. Returns true only when the subscription as a whole
// is gone.
bool SubscriptionEngine::OnAnswer(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return false;
    const SubscriptionPolicy::Texts& texts = m_policy.texts();
    bool gone = false;
    bool named = false;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (answer->subType == MDAPI_SUB_REMOVE) {
            // Only a removal answer with identity 0 ends the subscription. One with another
            // identity confirms that some codes were removed and leaves the phase alone.
            if (answer->identity == 0) {
                gone = true;
                m_phase = Phase::None;
                m_identity = 0;
                m_waiting.clear();
                m_waitingRemoval.clear();
            }
        } else if (m_phase != Phase::Open) {
            // The first answer other than a removal supplies the identity. Later ones find the
            // phase Open and change nothing here, though their failed codes are still read below.
            m_identity = answer->identity;
            m_phase = Phase::Open;
            named = true;
        }
    }
    if (gone)
        MARKET_LOG(MLOG_TRACE, texts.tag, "%s", texts.identityRemoved);
    MARKET_LOG(MLOG_DEBUG, texts.tag, texts.answerLine, answer->marketType, static_cast<long long>(answer->identity),
               answer->subType, answer->subDataType, answer->failedCount);
    // A count without its array names no code.
    if (answer->failedCodes && answer->failedCount > 0) {
        // The keys are collected while logging, without the lock, and m_stateLock is then taken
        // once for all of them.
        std::vector<std::string> failed;
        for (int i = 0; i < answer->failedCount; ++i) {
            const MDAPI_CodeEntry& entry = answer->failedCodes[i];
            const std::string code = recordtext::Of(entry.code, sizeof(entry.code));
            if (code.empty())
                continue;
            MARKET_LOG(MLOG_ERROR, texts.tag, texts.failedCodeLine, code.c_str(), answer->marketType);
            failed.push_back(CTZ_MarketMaintian::CodeKey(code.c_str(), entry.market));
        }
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Only a code that a window still watches is worth subscribing again.
        for (const std::string& key : failed) {
            auto it = m_codes.find(key);
            if (it != m_codes.end())
                m_retry[key] = it->second.item;
        }
    }
    // Called with neither lock held, since the owner may come back into the engine from here.
    if (gone)
        m_policy.SubscriptionGone();
    if (named) {
        // The order is m_sendLock first and m_stateLock inside it, as in the other senders.
        // Flushing inside the locked block above would reverse that order and could deadlock with
        // a send in progress.
        std::lock_guard<std::mutex> send(m_sendLock);
        FlushWaiting();
    }
    return gone;
}

// Sends the codes that gathered while the opening was unanswered. The caller holds m_sendLock.
void SubscriptionEngine::FlushWaiting()
{
    std::map<std::string, MarketCodeItem> waiting;
    std::map<std::string, MarketCodeItem> removal;
    std::int64_t identity = 0;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // The lock was free since the answer was stored, so a reset may have ended the
        // subscription again; there is then no identity to add under.
        if (m_phase != Phase::Open)
            return;
        // Swapping empties the shared maps under the same hold that reads the identity, so a code
        // that starts waiting later is not lost and none is sent from here twice.
        waiting.swap(m_waiting);
        removal.swap(m_waitingRemoval);
        identity = m_identity;
    }
    // One call per start time: a call carries one.
    std::map<int, std::vector<Entry>> byTime;
    // Three codes with start times 0, 0 and 5 become two calls, one with two codes and one with a
    // single code.
    for (const auto& entry : waiting)
        byTime[m_policy.StartTime(entry.second)].emplace_back(entry.first, entry.second);
    for (const auto& group : byTime) {
        std::vector<MarketCodeItem> items;
        for (const Entry& entry : group.second)
            items.push_back(entry.second);
        if (Send(Call::Request, MDAPI_SUB_ADD, identity, items) != 0) {
            std::lock_guard<std::mutex> guard(m_stateLock);
            // Only the refused group goes to the retry set; the other groups are sent regardless.
            PutRetryLocked(group.second);
        }
    }
    if (!removal.empty()) {
        // These codes lost their last window during the opening, when there was no identity yet to
        // remove them under.
        std::vector<MarketCodeItem> items;
        for (const auto& entry : removal)
            items.push_back(entry.second);
        Send(Call::Cancel, MDAPI_SUB_REMOVE, identity, items);
    }
}

// The caller holds m_stateLock. A code already in the retry set takes the newer item.
void SubscriptionEngine::PutRetryLocked(const std::vector<Entry>& codes)
{
    for (const Entry& code : codes) {
        // A code cancelled meanwhile is subscribed for nobody.
        if (m_codes.count(code.first))
            m_retry[code.first] = code.second;
    }
}

void SubscriptionEngine::PutRetry(const std::vector<Entry>& codes)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    PutRetryLocked(codes);
}

// Returns -1 when the set is empty or memory ran out, and 0 otherwise: sent, refused, not yet due,
// or held back by an opening still unanswered.
int SubscriptionEngine::SendRetry()
{
    std::lock_guard<std::mutex> send(m_sendLock);
    const std::int64_t now = CTZ_MarketMaintian::ClockNow();
    const bool subscribes = m_policy.ResendsBySubscription();
    std::vector<Entry> entries;
    int subType = MDAPI_SUB_ADD;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (m_retry.empty())
            return -1;
        // Exactly the interval still counts as too early, and so does a negative difference, which
        // arises when the clock is behind the stamp.
        const std::int64_t passed = now - m_retryStamp;
        if (passed < 0 || passed <= RETRY_INTERVAL_MS)
            return 0;
        if (subscribes) {
            if (m_phase == Phase::Opening)
                return 0;   // the opening call's answer comes first
            if (m_phase == Phase::None) {
                // With nothing open the retry itself opens the subscription, and its answer then
                // names it as for a first request.
                m_phase = Phase::Opening;
                subType = MDAPI_SUB_NEW;
            }
        }
        // The set is copied, not emptied, so a refused call leaves its codes in place for the next
        // round.
        entries.assign(m_retry.begin(), m_retry.end());
    }
    std::vector<MarketCodeItem> items;
    items.reserve(entries.size());
    for (const Entry& entry : entries)
        items.push_back(entry.second);
    std::int64_t identity = 0;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        identity = m_identity;
    }
    const int result = subscribes ? Send(Call::Retry, subType, identity, items) : m_policy.SendRetry(subType, items);
    std::lock_guard<std::mutex> guard(m_stateLock);
    // A refused opening is taken back; otherwise later codes would wait for an answer that does
    // not come.
    if (result != 0 && subType == MDAPI_SUB_NEW && m_phase == Phase::Opening)
        m_phase = Phase::None;
    // Returns before the stamp moves, so the next timer call may try again at once. A refusal by
    // the API does move the stamp and waits out the interval.
    if (result == ApiBatch::NO_MEMORY)
        return -1;
    if (result == 0) {
        // Only what was sent leaves the set: a code failing meanwhile stays for the next round.
        for (const Entry& entry : entries)
            m_retry.erase(entry.first);
    }
    m_retryStamp = now;
    return 0;
}

// Requests every registered code in a new subscription, or through the policy's own SendAll when
// it does not resend by subscription. False means that nothing is registered. True covers a
// refused call too, because its codes are then in the retry set.
bool SubscriptionEngine::ResendAll()
{
    std::lock_guard<std::mutex> send(m_sendLock);
    const bool subscribes = m_policy.ResendsBySubscription();
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // The pending flag stays set in this case; Register clears it when the first code arrives.
        if (m_codes.empty())
            return false;
        m_resendPending = false;
        for (const auto& entry : m_codes)
            entries.emplace_back(entry.first, entry.second.item);
        SortByKey(entries);
        // Waiting codes are registered ones and so are already among the entries, while codes
        // waiting for removal are not registered and are simply left out of the new subscription.
        m_waiting.clear();
        m_waitingRemoval.clear();
        if (subscribes) {
            // Set before the call, as in SendCodes, so that a quick answer finds the opening. The
            // fixed identity stands in m_identity until that answer replaces it.
            m_phase = Phase::Opening;
            m_identity = RESUBSCRIBE_IDENTITY;
        } else {
            m_phase = Phase::None;
        }
    }
    // Codes subscribed from different times (series from their last record on) go in one
    // call per time: the earliest opens the subscription, the others are added once its
    // answer names it.
    std::vector<Entry> opening = entries;
    if (subscribes) {
        std::map<int, std::vector<Entry>> byTime;
        for (const Entry& entry : entries)
            byTime[m_policy.StartTime(entry.second)].push_back(entry);
        if (byTime.size() > 1) {
            // With start times 100, 100 and 200 the opening carries the first two codes and the
            // third goes to m_waiting. It is put there before the send, so that the answer's flush
            // finds it.
            opening = byTime.begin()->second;
            std::lock_guard<std::mutex> guard(m_stateLock);
            for (auto group = std::next(byTime.begin()); group != byTime.end(); ++group) {
                for (const Entry& entry : group->second)
                    m_waiting[entry.first] = entry.second;
            }
        }
    }
    std::vector<MarketCodeItem> items;
    items.reserve(opening.size());
    for (const Entry& entry : opening)
        items.push_back(entry.second);
    const int result = subscribes ? Send(Call::Resend, MDAPI_SUB_NEW, RESUBSCRIBE_IDENTITY, items)
                                  : m_policy.SendAll(items);
    if (result == 0)
        return true;
    std::lock_guard<std::mutex> guard(m_stateLock);
    if (subscribes && m_phase == Phase::Opening)
        m_phase = Phase::None;
    // All entries go to the retry set, the later start times included, so none may stay in
    // m_waiting and be sent a second time.
    m_waiting.clear();
    PutRetryLocked(entries);
    return true;
}

// Drops closed windows, unregisters the codes that no window watches any more and cancels them at
// the API. The keys come back in key order, so that the owner can drop what it keeps for those
// codes, and they come back whether or not a cancel was sent.
std::vector<std::string> SubscriptionEngine::CheckWindows()
{
    // Held until the cancel has gone out. A window that registers the same code meanwhile has its
    // Subscribe wait here, so the new subscription follows the cancel instead of being undone by
    // it.
    std::lock_guard<std::mutex> send(m_sendLock);
    std::vector<Entry> cancelled;
    std::int64_t identity = 0;
    bool open = false;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        for (auto it = m_codes.begin(); it != m_codes.end();) {
            std::vector<HWND>& windows = it->second.windows;
            RemoveDeadWindows(windows);
            if (!windows.empty()) {
                ++it;
                continue;
            }
            cancelled.emplace_back(it->first, it->second.item);
            m_retry.erase(it->first);
            m_waiting.erase(it->first);
            // The opening call may carry this code, but there is no identity yet to cancel it
            // under; the flush after the answer removes it.
            if (m_phase == Phase::Opening)
                m_waitingRemoval[it->first] = it->second.item;
            // The pointer is cleared before the element it points at is erased. The slot itself
            // stays with the key, so a pushed record still finds its place.
            m_registrationOf[it->second.slot] = nullptr;
            it = m_codes.erase(it);
        }
        for (auto it = m_windows.begin(); it != m_windows.end();)
            it = IsWindow(it->first) ? std::next(it) : m_windows.erase(it);
        for (auto it = m_lastRequests.begin(); it != m_lastRequests.end();)
            it = IsWindow(it->first) ? std::next(it) : m_lastRequests.erase(it);
        open = m_phase == Phase::Open;
        identity = m_identity;
    }
    SortByKey(cancelled);
    std::vector<std::string> keys;
    std::vector<MarketCodeItem> items;
    for (const Entry& entry : cancelled) {
        keys.push_back(entry.first);
        items.push_back(entry.second);
    }
    // With no subscription open there is nothing to cancel, and during an opening the removal
    // waits in m_waitingRemoval.
    if (!items.empty() && open)
        Send(Call::Cancel, MDAPI_SUB_REMOVE, identity, items);
    return keys;
}

// Takes the window off the given codes, or off all of them when keys is null. Codes left without a
// window stay registered until the next CheckWindows, which also cancels them.
void SubscriptionEngine::RemoveWindow(HWND hwnd, const std::vector<std::string>* keys)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    // What the window's last request registered no longer stands whole.
    m_lastRequests.erase(hwnd);
    for (auto& entry : m_codes) {
        if (keys && std::find(keys->begin(), keys->end(), entry.first) == keys->end())
            continue;
        std::vector<HWND>& windows = entry.second.windows;
        windows.erase(std::remove(windows.begin(), windows.end(), hwnd), windows.end());
    }
    auto it = m_windows.find(hwnd);
    if (it == m_windows.end())
        return;
    if (!keys) {
        m_windows.erase(it);
        return;
    }
    // The window keeps its entry even if no key is left, so it still belongs to the windows that
    // ever asked.
    std::vector<std::string>& own = it->second;
    own.erase(std::remove_if(own.begin(), own.end(),
                             [keys](const std::string& key) {
                                 return std::find(keys->begin(), keys->end(), key) != keys->end();
                             }),
              own.end());
}

// A pending re-request goes before the retry: it carries every registered code, so retrying some
// of them first would subscribe them twice.
void SubscriptionEngine::OnTimer()
{
    if (!ResendPending()) {
        SendRetry();
        return;
    }
    const int marketClass = m_policy.marketClass();
    if (Empty() || marketClass < 0 || marketClass > 3)
        return;
    // The re-request waits until the code table of this class has entries. The flag stays set, so
    // each later timer call checks again.
    if (MarketSingleton::GetInstance()->GetCodeCount(marketClass) <= 0) {
        if (m_policy.texts().codeTableMissing)
            MARKET_LOG(MLOG_ERROR, m_policy.texts().tag, "%s", m_policy.texts().codeTableMissing);
        return;
    }
    ResendAll();
}

bool SubscriptionEngine::ResendPending() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_resendPending;
}

// Forgets the subscription but keeps the registrations, from which OnTimer rebuilds it through
// ResendAll. Waiting codes can be dropped because they are registered as well.
void SubscriptionEngine::ResetSubscription()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_resendPending = true;
    m_phase = Phase::None;
    m_waiting.clear();
    m_waitingRemoval.clear();
}

void SubscriptionEngine::ClearRetry()
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_retry.clear();
}

// An empty key list means every window that sent a request, not none. Otherwise the windows
// watching any of the keys are returned, each once.
std::vector<HWND> SubscriptionEngine::WindowsOf(const std::vector<std::string>& keys) const
{
    std::vector<HWND> windows;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        if (keys.empty()) {
            for (const auto& entry : m_windows)
                windows.push_back(entry.first);
        }
        WindowGathering gathering(windows);
        for (const std::string& key : keys)
            gathering.Add(WatchingLocked(key));
    }
    // The check runs on the local copy after the lock is released, so the system calls do not hold
    // up other threads.
    RemoveDeadWindows(windows);
    return windows;
}

// Gives the slots and the live watchers of a batch of keys with one lookup per key. A key not met
// before gets a slot even though nobody registered it; a later registration takes that same slot.
std::vector<HWND> SubscriptionEngine::SlotsAndWindows(const std::vector<std::string>& keys,
                                                      std::vector<std::uint32_t>& codeSlots)
{
    std::vector<HWND> windows;
    codeSlots.resize(keys.size());
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        WindowGathering gathering(windows);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const std::uint32_t slot = InsertSlotLocked(keys[i]);
            codeSlots[i] = slot;
            const Registration* registration = m_registrationOf[slot];
            gathering.Add(registration ? &registration->windows : nullptr);
        }
    }
    RemoveDeadWindows(windows);
    return windows;
}

std::uint32_t SubscriptionEngine::SlotOf(const std::string& key) const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_slots.Find(key);
}

// An unknown key yields NONE at its position, so the result lines up with keys index by index.
std::vector<std::uint32_t> SubscriptionEngine::SlotsOf(const std::vector<std::string>& keys) const
{
    std::vector<std::uint32_t> codeSlots;
    codeSlots.reserve(keys.size());
    std::lock_guard<std::mutex> guard(m_stateLock);
    for (const std::string& key : keys)
        codeSlots.push_back(m_slots.Find(key));
    return codeSlots;
}

std::vector<std::string> SubscriptionEngine::KeysOf(const std::vector<std::uint32_t>& codeSlots) const
{
    std::vector<std::string> keys;
    keys.reserve(codeSlots.size());
    std::lock_guard<std::mutex> guard(m_stateLock);
    for (std::uint32_t slot : codeSlots) {
        // NONE is larger than any size reached here, so unknown codes drop out and the result can
        // be shorter than codeSlots.
        if (slot < m_slots.Size())
            keys.push_back(m_slots.KeyOf(slot));
    }
    return keys;
}

// The caller holds m_stateLock and must let go of the returned pointer before releasing it, since
// the list belongs to the registration.
const std::vector<HWND>* SubscriptionEngine::WatchingLocked(std::string_view key) const
{
    const std::uint32_t slot = m_slots.Find(key);
    const Registration* registration = slot == CodeSlots::NONE ? nullptr : m_registrationOf[slot];
    return registration ? &registration->windows : nullptr;
}

std::uint32_t SubscriptionEngine::InsertSlotLocked(std::string_view key)
{
    const std::uint32_t slot = m_slots.Insert(key);
    // Keeps one entry per slot, null while the code is not registered. Other methods index
    // m_registrationOf by any slot they find without a range check and depend on this.
    if (slot >= m_registrationOf.size())
        m_registrationOf.resize(static_cast<std::size_t>(slot) + 1, nullptr);
    return slot;
}

std::vector<HWND> SubscriptionEngine::LiveWindows() const
{
    return WindowsOf({});
}

// A given window is returned as it is, without a check that it still exists; only the lists from
// WindowsOf are cleared of closed windows.
std::vector<HWND> SubscriptionEngine::NotifyTargets(const std::vector<std::string>& keys, HWND hwnd) const
{
    if (hwnd != 0)
        return {hwnd};
    return WindowsOf(keys);
}

bool SubscriptionEngine::HasWindow(HWND hwnd) const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_windows.count(hwnd) != 0;
}

// A null item turns the call into a plain test whether the key is registered.
bool SubscriptionEngine::Find(const std::string& key, MarketCodeItem* item) const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    auto it = m_codes.find(key);
    if (it == m_codes.end())
        return false;
    if (item)
        *item = it->second.item;
    return true;
}

void SubscriptionEngine::Replace(const std::string& key, const MarketCodeItem& item)
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    auto it = m_codes.find(key);
    if (it != m_codes.end())
        it->second.item = item;
}

bool SubscriptionEngine::Empty() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_codes.empty();
}

std::vector<SubscriptionEngine::Entry> SubscriptionEngine::Entries() const
{
    std::vector<Entry> entries;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        for (const auto& entry : m_codes)
            entries.emplace_back(entry.first, entry.second.item);
    }
    SortByKey(entries);
    return entries;
}

bool SubscriptionEngine::FindMany(const std::vector<std::string>& keys, std::vector<MarketCodeItem>& items,
                                  std::vector<char>& found) const
{
    std::vector<std::uint32_t> codeSlots;
    return FindMany(keys, items, found, codeSlots);
}

// Fills items, found and codeSlots in step with keys and returns whether at least one key is
// registered. items[i] counts only where found[i] is 1; elsewhere it may keep what the caller's
// vector held. A code that has a slot but no registration gives found 0 with a valid slot, while
// one not met at all gives NONE.
bool SubscriptionEngine::FindMany(const std::vector<std::string>& keys, std::vector<MarketCodeItem>& items,
                                  std::vector<char>& found, std::vector<std::uint32_t>& codeSlots) const
{
    items.resize(keys.size());
    found.assign(keys.size(), 0);
    codeSlots.resize(keys.size());
    bool any = false;
    std::lock_guard<std::mutex> guard(m_stateLock);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::uint32_t slot = m_slots.Find(keys[i]);
        codeSlots[i] = slot;
        const Registration* registration = slot == CodeSlots::NONE ? nullptr : m_registrationOf[slot];
        if (!registration)
            continue;
        items[i] = registration->item;
        found[i] = 1;
        any = true;
    }
    return any;
}

std::vector<std::string> SubscriptionEngine::RetryKeys() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    std::vector<std::string> keys;
    for (const auto& entry : m_retry)
        keys.push_back(entry.first);
    return keys;
}

// The key lists are filled by requests in the ReplaceCodes mode; a window that used no such
// request appears with an empty list.
std::vector<std::pair<HWND, std::vector<std::string>>> SubscriptionEngine::WindowCodes() const
{
    std::vector<std::pair<HWND, std::vector<std::string>>> windows;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        windows.assign(m_windows.begin(), m_windows.end());
    }
    windows.erase(std::remove_if(windows.begin(), windows.end(),
                                 [](const std::pair<HWND, std::vector<std::string>>& entry) {
                                     return !IsWindow(entry.first);
                                 }),
                  windows.end());
    return windows;
}

// During a re-request this is the fixed RESUBSCRIBE_IDENTITY, and after a reset it is still the
// last value, so it does not by itself show that a subscription is open.
std::int64_t SubscriptionEngine::Identity() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_identity;
}

// True from the moment an opening call is prepared, before any answer has confirmed it.
bool SubscriptionEngine::Subscribed() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_phase != Phase::None;
}

bool SubscriptionEngine::RetryPending() const
{
    std::lock_guard<std::mutex> guard(m_stateLock);
    return !m_retry.empty();
}
