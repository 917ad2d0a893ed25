#include "quotefeed/maintain/TickSeriesMaintian.h"

#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/RecordText.h"
#include "quotefeed/maintain/SeriesFamily.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr std::int64_t RETRY_WAIT_MS = 10001;

// The window a request tag names: its low 32 bits.
HWND WindowOfTag(std::int64_t tag)
{
    return static_cast<HWND>(static_cast<std::uint64_t>(tag) & 0xFFFFFFFFu);
}

// A window's request carries the window, sign-extended from its 32 bits.
std::int64_t TagOfWindow(HWND hwnd)
{
    return static_cast<std::int64_t>(static_cast<std::int32_t>(hwnd));
}

// The start time of a code's subscription rides in its item's int at 76.
void SetItemTime(MarketCodeItem& item, int time)
{
    item.kind = time;
}

// The code that an item's log line shows: its second code, or its code when it has none.
std::string LogCodeOf(const MarketCodeItem& item)
{
    const std::string code2 = recordtext::Of(item.code2);
    return code2.empty() ? recordtext::Of(item.code) : code2;
}

} // namespace

TickSeriesMaintian::TickSeriesMaintian(const Profile& profile) : TickSeriesMaintian(profile, SeriesKind()) {}

TickSeriesMaintian::TickSeriesMaintian(const Profile& profile, const SeriesKind& kind)
    : m_profile(profile), m_kind(kind)
{
    m_apiKind = kind.apiKind;
    m_marketClass = profile.marketClass;
    SetDataType(kind.dataType);
}

TickSeriesMaintian::~TickSeriesMaintian() = default;

std::string TickSeriesMaintian::KeyOfTick(const Tick& tick)
{
    return seriesfamily::KeyOf(tick);
}

int TickSeriesMaintian::TimeOfTick(const Tick& tick)
{
    return seriesfamily::TimeOf(tick);
}

bool TickSeriesMaintian::MarketHandled(int market) const
{
    return market >= m_profile.firstMarket && market <= m_profile.lastMarket;
}

void TickSeriesMaintian::PutRetry(const std::vector<MarketCodeItem>& items)
{
    m_retrySet.Put(items);
    m_retry.store(1);
}

int TickSeriesMaintian::Request(std::int64_t tag, int start, int end, const std::vector<MarketCodeItem>& items,
                                int successLevel, int failureLevel, const char* itemLine, bool full)
{
    const char* tagText = m_profile.tag;
    const int marketClass = m_marketClass;
    ApiBatch::Lines lines{tagText, successLevel, failureLevel,
                          [=](const MarketCodeItem& item) {
                              MARKET_LOG(successLevel, tagText, itemLine, marketClass, 0, start, end, item.market,
                                         LogCodeOf(item).c_str());
                          },
                          full ? m_kind.fullRequestOk : m_kind.requestOk,
                          full ? m_kind.fullRequestFailed : m_kind.requestFailed};
    const ApiBatch::SeriesAsk ask{m_kind.call, m_marketClass, tag, start, end, m_kind.recordLimit};
    return ApiBatch::RequestSeries(m_serviceHandle, ask, items, lines);
}

int TickSeriesMaintian::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*, char*,
                                char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.notLoggedIn);
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    const HWND hwnd = head->replyWindow;
    const int codeCount = head->codeCount;
    const int stride = m_kind.strideFromHead ? seriesfamily::CodeStride(*head, m_kind.codeStride) : m_kind.codeStride;
    m_windows.Reset(hwnd);

    bool answerNow = false;
    std::vector<MarketCodeItem> newItems;
    for (int i = 0; i < codeCount; ++i) {
        std::string text;
        int market = -1;
        seriesfamily::ReadCode(codes, i, stride, m_kind.codeOffset, m_kind.codeWidth,
                               seriesfamily::SERIES_MARKET_OFFSET, text, market);
        market = ConvertReqMarket(market);
        if (!MarketHandled(market))
            continue;
        const std::string key = CodeKey(text.c_str(), market);
        MarketCodeItem item;
        if (!FindCode(key, &item))
            item = recordtext::BareItem(market, text);
        m_windows.AppendKey(hwnd, key);

        std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
        if (m_codes.Empty())
            m_reUpdate.store(0);
        if (m_codes.Register(key, item, hwnd))
            answerNow = true;
        else
            newItems.push_back(item);
    }

    // While the request of every code after a reconnect is pending, it carries the new codes along.
    if (!newItems.empty() && m_reUpdate.load() == 0) {
        const int result = Request(TagOfWindow(hwnd), m_profile.newStart, m_profile.newEnd, newItems, MLOG_TRACE,
                                   MLOG_FATAL, m_profile.requestLine, false);
        if (result == ApiBatch::NO_MEMORY)
            return -1;
        if (result != 0)
            PutRetry(newItems);
    }
    if (answerNow)
        NotifyWnd(hwnd);
    return 0;
}

void TickSeriesMaintian::OnTimer(int)
{
    if (m_reUpdate.load() == 0) {
        SendRequest();
        return;
    }
    if (m_codes.Empty() || m_marketClass > 3 || MarketSingleton::GetInstance()->GetCodeCount(m_marketClass) <= 0)
        return;
    m_reUpdate.store(0);
    m_identity.store(-1);
    m_subscribed.store(0);
    m_identityKnown.store(0);

    std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
    const std::vector<CodeRegistrations::Entry> entries = m_codes.Entries();
    std::vector<MarketCodeItem> items;
    for (const auto& entry : entries)
        items.push_back(entry.second);
    const int result = Request(MDAPI_BATCH_TAG, m_profile.fullStart, m_profile.fullEnd, items, MLOG_TRACE, MLOG_FATAL,
                               m_profile.fullRequestLine, true);
    if (result == 0 || result == ApiBatch::NO_MEMORY)
        return;
    std::lock_guard<std::recursive_mutex> retryGuard(m_retrySet.Lock());
    for (const auto& entry : entries)
        m_retrySet.Put(entry.first, entry.second);
    m_retry.store(1);
}

int TickSeriesMaintian::SendRequest()
{
    if (m_retry.load() == 0)
        return -1;
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    if (passed < 0 || passed < RETRY_WAIT_MS)
        return 0;
    // The set is emptied only by an accepted request, so a failed retry keeps its codes.
    std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
    if (m_retrySet.Empty())
        return -1;
    const int result = Request(MDAPI_BATCH_TAG, m_profile.retryStart, m_profile.retryEnd, m_retrySet.Items(),
                               MLOG_DEBUG, MLOG_ERROR, m_profile.requestLine, false);
    if (result == ApiBatch::NO_MEMORY)
        return -1;
    if (result == 0)
        m_retrySet.Clear();
    m_clockStamp = now;
    return 0;
}

void TickSeriesMaintian::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                   const char* msg, int)
{
    if (!head)
        return;
    if (head->result != 0) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, m_profile.answerFailed, MarketLog::Text(msg).c_str());
        return;
    }
    MARKET_LOG(MLOG_DEBUG, m_profile.tag, "%s", m_profile.answerOk);
    if (!layout || !data) {
        MARKET_LOG(MLOG_DEBUG, m_profile.tag, "%s", m_profile.answerEmpty);
        return;
    }
    // One walk over the groups: a block count above 1 would only store the same ticks again.
    std::map<std::string, MarketCodeItem> resubscribe;
    bool ticksReceived = false;
    std::int64_t notifyTag = 0;
    for (std::uint32_t g = 0; g < layout->groupCount; ++g) {
        MDAPI_DataBlock block;
        std::memcpy(&block, data + static_cast<std::size_t>(g) * layout->groupStride, sizeof(block));
        CollectGroup(block, resubscribe, ticksReceived, notifyTag);
    }
    for (const auto& entry : resubscribe) {
        if (!Resubscribe(entry.first, entry.second))
            return;
    }
    if (!ticksReceived)
        return;
    const HWND window = WindowOfTag(notifyTag);
    if (window != 0 && IsWindow(window))
        NotifyWnd(window);
    else
        NotifyWnd(0);
}

void TickSeriesMaintian::CollectGroup(const MDAPI_DataBlock& block, std::map<std::string, MarketCodeItem>& resubscribe,
                                      bool& ticksReceived, std::int64_t& notifyTag)
{
    const std::int64_t tag = block.requestId;
    const HWND window = WindowOfTag(tag);
    const bool windowTag = window != 0 && m_windows.Has(window);
    const bool alive = windowTag && IsWindow(window);
    // Only answers to this cache's own requests lead to subscriptions; pushes carry no such tag.
    const bool answersRequest = alive || tag == MDAPI_BATCH_TAG;
    notifyTag = (windowTag || tag == MDAPI_BATCH_TAG) ? tag : 0;

    for (std::uint32_t r = 0; block.records && r < block.recordCount; ++r) {
        Tick tick{};
        const std::size_t size = block.recordStride < TICK_SIZE ? block.recordStride : TICK_SIZE;
        std::memcpy(tick.data(), block.records + static_cast<std::size_t>(r) * block.recordStride, size);
        ticksReceived = true;
        LogTick(tick);
        StoreTick(tick);
        if (!answersRequest)
            continue;
        const std::string key = KeyOfTick(tick);
        MarketCodeItem item;
        if (!FindCode(key, &item))
            continue;
        SetItemTime(item, TimeOfTick(tick));
        resubscribe[key] = item;
        MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.resubscribeLine, static_cast<long long>(tag), alive ? 1 : 0);
    }
    for (int i = 0; block.noDataCodes && i < block.noDataCount; ++i) {
        const MDAPI_CodeEntry& entry = block.noDataCodes[i];
        const std::string code = recordtext::Of(entry.code, sizeof(entry.code));
        MarketCodeItem item = recordtext::BareItem(entry.market, code.substr(0, 15));
        recordtext::Put(item.code2, code, 23);
        SetItemTime(item, 0);
        resubscribe[CodeKey(recordtext::Of(item.code2).c_str(), entry.market)] = item;
        MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.noDataLine, code.c_str());
    }
}

bool TickSeriesMaintian::Resubscribe(const std::string& key, const MarketCodeItem& item)
{
    const bool opening = m_subscribed.exchange(1) == 0;
    const int type = opening ? MDAPI_SUB_NEW : MDAPI_SUB_ADD;
    const int time = item.kind;
    const char* tagText = m_profile.tag;
    const char* line = m_profile.subscribeLine;
    const int dataKind = m_kind.subDataType;
    ApiBatch::Lines lines{tagText, MLOG_TRACE, MLOG_FATAL, [=](const MarketCodeItem& sent) {
                              MARKET_LOG(MLOG_TRACE, tagText, line, type, dataKind, time, -1, LogCodeOf(sent).c_str());
                          }};
    const int result = ApiBatch::Subscribe(m_serviceHandle, m_marketClass, m_identity.load(), type, dataKind, time,
                                           {item}, lines);
    if (result != 0 && opening)
        m_subscribed.store(0);
    if (result == ApiBatch::NO_MEMORY)
        return false;
    // A code left without pushes is asked for again, which subscribes it anew.
    if (result != 0 && m_codes.Find(key, nullptr)) {
        MarketCodeItem retry = item;
        SetItemTime(retry, 0);
        m_retrySet.Put(key, retry);
        m_retry.store(1);
    }
    return true;
}

void TickSeriesMaintian::InsertInTimeOrder(const Tick& tick, std::size_t limit)
{
    const std::string key = KeyOfTick(tick);
    std::lock_guard<std::mutex> guard(m_cacheLock);
    try {
        Series& series = m_cache[key];
        // An exact repeat (a push overlapping the answer) is kept once.
        if (seriesfamily::InsertInTimeOrder(series, tick))
            seriesfamily::KeepLatest(series, limit);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void TickSeriesMaintian::Append(const Tick& tick)
{
    const std::string key = KeyOfTick(tick);
    std::lock_guard<std::mutex> guard(m_cacheLock);
    try {
        m_cache[key].push_back(tick);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void TickSeriesMaintian::AppendIfLater(const Tick& tick)
{
    const std::string key = KeyOfTick(tick);
    std::lock_guard<std::mutex> guard(m_cacheLock);
    try {
        Series& series = m_cache[key];
        if (!series.empty() && TimeOfTick(tick) <= TimeOfTick(series.back()))
            return;
        series.push_back(tick);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void TickSeriesMaintian::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE && answer->identity == 0) {
        m_identity.store(0);
        m_subscribed.store(0);
        m_identityKnown.store(0);
        MARKET_LOG(MLOG_TRACE, m_profile.tag, "删除订阅号");
        ReUpdate();
    } else if (answer->subType != MDAPI_SUB_REMOVE && m_identityKnown.exchange(1) == 0) {
        m_identity.store(answer->identity);
        m_subscribed.store(1);
    }
    MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.subscribeAnswerLine, answer->marketType,
               static_cast<long long>(answer->identity), answer->subType, answer->subDataType, answer->failedCount);
    // A count without its array names no code.
    if (!answer->failedCodes || answer->failedCount <= 0)
        return;
    // Looked up first: the retry lock is never held while the registrations' is taken (CheckWnd
    // takes them the other way round).
    std::vector<std::pair<std::string, MarketCodeItem>> failed;
    for (int i = 0; i < answer->failedCount; ++i) {
        const MDAPI_CodeEntry& entry = answer->failedCodes[i];
        const std::string code = recordtext::Of(entry.code, sizeof(entry.code));
        if (code.empty())
            continue;
        MARKET_LOG(MLOG_ERROR, m_profile.tag, m_profile.failedCodeLine, code.c_str(), answer->marketType);
        // Asked for again, the code is subscribed anew by the answer; only watched codes are worth it.
        MarketCodeItem item;
        const std::string key = CodeKey(code.c_str(), entry.market);
        if (m_codes.Find(key, &item))
            failed.emplace_back(key, item);
    }
    std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
    for (const auto& entry : failed)
        m_retrySet.Put(entry.first, entry.second);
    m_retry.store(1);
}

void TickSeriesMaintian::CheckWnd()
{
    std::vector<CodeRegistrations::Entry> cancelled;
    {
        std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
        cancelled = m_codes.DropDeadWindows();
        // A cancelled code waiting for a retry would be asked for and subscribed for nobody.
        for (const auto& entry : cancelled)
            m_retrySet.Remove(entry.first);
    }
    m_windows.DropDeadWindows();
    if (cancelled.empty())
        return;
    std::vector<MarketCodeItem> items;
    for (const auto& entry : cancelled) {
        items.push_back(entry.second);
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_cache.erase(entry.first);
    }
    const char* tagText = m_profile.tag;
    const char* line = m_profile.cancelLine;
    const int dataKind = m_kind.subDataType;
    ApiBatch::Lines lines{tagText, MLOG_TRACE, MLOG_FATAL, [=](const MarketCodeItem& item) {
                              MARKET_LOG(MLOG_TRACE, tagText, line, MDAPI_SUB_REMOVE, dataKind, 0, -1,
                                         LogCodeOf(item).c_str());
                          }};
    ApiBatch::Subscribe(m_serviceHandle, m_marketClass, m_identity.load(), MDAPI_SUB_REMOVE, dataKind, 0, items, lines);
}

void TickSeriesMaintian::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
        m_retrySet.Clear();
        m_retry.store(0);
    }
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_cache.clear();
    }
    if (m_profile.clearLine)
        MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.clearLine);
}

void TickSeriesMaintian::ReUpdate()
{
    ClearCache();
    m_reUpdate.store(1);
    if (m_profile.reUpdateLine)
        MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.reUpdateLine);
    NotifyWnd(0);
}

void TickSeriesMaintian::NotifyWnd(HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    for (HWND window : m_windows.LiveWindows())
        PostNotify(window);
}

int TickSeriesMaintian::GetData(int, char*& out, int& count, int, char* codes, int, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    std::string text;
    int market = -1;
    seriesfamily::ReadCode(codes, 0, m_kind.codeStride, m_kind.codeOffset, m_kind.codeWidth,
                           seriesfamily::SERIES_MARKET_OFFSET, text, market);
    const std::string key = CodeKey(text.c_str(), ConvertReqMarket(market));

    std::lock_guard<std::mutex> guard(m_cacheLock);
    auto it = m_cache.find(key);
    if (it == m_cache.end() || it->second.empty())
        return -1;
    const Series& series = it->second;
    const std::size_t recordSize = OutRecordSize();
    char* buffer = new (std::nothrow) char[series.size() * recordSize];
    if (!buffer) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
        return -1;
    }
    std::memset(buffer, 0, series.size() * recordSize);
    // Every tick of the series is of the same code: one look-up serves them all.
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    const bool found = FindCode(key, &item);
    for (const Tick& tick : series) {
        FillOut(tick, found, item, buffer + static_cast<std::size_t>(count) * recordSize);
        ++count;
    }
    out = buffer;
    return 0;
}

void TickSeriesMaintian::FillRecord(const Tick&, bool, const MarketCodeItem&, CTZDCM_struTickTransData*) {}

void TickSeriesMaintian::FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out)
{
    CTZDCM_struTickTransData record;
    std::memset(&record, 0, sizeof(record));
    FillRecord(tick, found, item, &record);
    std::memcpy(out, &record, sizeof(record));
}

std::size_t TickSeriesMaintian::OutRecordSize() const
{
    return sizeof(CTZDCM_struTickTransData);
}

int TickSeriesMaintian::ReSubscribeWnd(HWND hwnd, char* codes, int count)
{
    if (!IsWindow(hwnd))
        return -1;
    if (codes && count > 0) {
        for (int i = 0; i < count; ++i) {
            STTZ_SecurityCode code;
            std::memcpy(&code, codes + static_cast<std::size_t>(i) * sizeof(code), sizeof(code));
            const int market = ConvertReqMarket(code.market);
            if (!MarketHandled(market))
                continue;
            const std::string key = CodeKey(recordtext::Of(code.code).c_str(), market);
            m_codes.RemoveWindow(hwnd, &key);
            m_windows.RemoveKey(hwnd, key);
        }
    } else {
        m_codes.RemoveWindow(hwnd, nullptr);
        m_windows.Remove(hwnd);
    }
    CheckWnd();
    return 0;
}
