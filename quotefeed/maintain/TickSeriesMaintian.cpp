/*
 * Keeps a time series of 72-byte records for each code that windows ask for. ReqData registers a
 * window's codes with the engine and requests the new ones; OnRspData walks the answer, stores
 * each record through StoreTick and subscribes the answered codes from their last record's time
 * on; GetData copies one series out. The engine keeps the registrations, the retries and the
 * subscription, and calls back through Policy. m_cacheLock guards m_cache and the remembered store
 * series, and the engine is called outside that lock.
 */
#include "quotefeed/maintain/TickSeriesMaintian.h"

#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/MDApiSubscription.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/maintain/ApiBatch.h"
#include "quotefeed/maintain/MaintianAnswerGroups.h"
#include "quotefeed/maintain/RecordText.h"
#include "quotefeed/maintain/SeriesFamily.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The window a request tag names: its low 32 bits.
HWND WindowOfTag(std::int64_t tag)
{
    // The mask drops the sign bits that TagOfWindow spreads over the upper half: tag -2 gives
    // window 0xFFFFFFFE again, the handle it was made from.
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

// m_policy reads m_profile and m_kind through the reference while it is being constructed, and
// m_engine takes m_policy, so these members must stay declared in this order.
TickSeriesMaintian::TickSeriesMaintian(const Profile& profile, const SeriesKind& kind)
    : m_profile(profile), m_kind(kind), m_policy(*this), m_engine(*this, m_policy)
{
    m_apiKind = kind.apiKind;
    m_marketClass = profile.marketClass;
    SetDataType(kind.dataType);
}

namespace {

SubscriptionPolicy::Texts PolicyTexts(const TickSeriesMaintian::Profile& profile)
{
    return SubscriptionPolicy::Texts{profile.tag, profile.subscribeLine, profile.cancelLine,
                                     profile.subscribeAnswerLine, profile.failedCodeLine};
}

} // namespace

TickSeriesMaintian::Policy::Policy(TickSeriesMaintian& cache)
    : SubscriptionPolicy(PolicyTexts(cache.m_profile), cache.m_profile.marketClass, cache.m_kind.subDataType),
      m_cache(cache)
{
    // With the tick defaults this describes a record every 88 bytes with 24 bytes of code text
    // from byte 16. ReqData passes the engine a stride of its own, since a request's head may set
    // another.
    codeRecord = {static_cast<std::size_t>(cache.m_kind.codeStride), static_cast<std::size_t>(cache.m_kind.codeOffset),
                  static_cast<std::size_t>(cache.m_kind.codeWidth), seriesfamily::SERIES_MARKET_OFFSET};
}

bool TickSeriesMaintian::Policy::AcceptsMarket(int market) const
{
    return m_cache.MarketHandled(market);
}

bool TickSeriesMaintian::Policy::FindTableCode(const std::string& key, MarketCodeItem* item) const
{
    return m_cache.FindCode(key, item);
}

std::string TickSeriesMaintian::Policy::LogCode(const MarketCodeItem& item) const
{
    return LogCodeOf(item);
}

int TickSeriesMaintian::Policy::StartTime(const MarketCodeItem& item) const
{
    return item.kind;
}

int TickSeriesMaintian::Policy::SendAll(const std::vector<MarketCodeItem>& items)
{
    const Profile& profile = m_cache.m_profile;
    return m_cache.Request(MDAPI_BATCH_TAG, profile.fullStart, profile.fullEnd, items, MLOG_TRACE, MLOG_FATAL,
                           profile.fullRequestLine, true);
}

int TickSeriesMaintian::Policy::SendRetry(int, const std::vector<MarketCodeItem>& items)
{
    // Asked for again, each code is subscribed anew from its answer's last tick.
    std::vector<MarketCodeItem> asked = items;
    for (MarketCodeItem& item : asked)
        SetItemTime(item, 0);
    const Profile& profile = m_cache.m_profile;
    return m_cache.Request(MDAPI_BATCH_TAG, profile.retryStart, profile.retryEnd, asked, MLOG_DEBUG, MLOG_ERROR,
                           profile.requestLine, false);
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

std::size_t TickSeriesMaintian::RequestCodeBytes(const MarketRequestHead& head) const
{
    const int stride =
        m_kind.strideFromHead ? seriesfamily::CodeStrideOf(head, m_kind.codeStride) : m_kind.codeStride;
    return RecordBytes(head.codeCount, static_cast<std::size_t>(stride));
}

// A result of 0 does not mean that data is on its way: a refused request also ends with 0, because
// its codes are put in the retry set. Running out of memory gives -1.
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
    const int stride =
        m_kind.strideFromHead ? seriesfamily::CodeStride(*head, m_kind.codeStride, m_profile.tag) : m_kind.codeStride;
    if (stride == 0)
        return -1;
    // ReplaceCodes makes this request's codes the window's whole list, so codes it asked for
    // earlier and leaves out now no longer count as its own. fresh holds the codes to request;
    // held tells that some were there already.
    const SubscriptionEngine::Registered registered =
        m_engine.Register(hwnd, m_engine.ReadRequestCodes(codes, head->codeCount, static_cast<std::size_t>(stride)),
                          SubscriptionEngine::WindowMode::ReplaceCodes);

    // While the request of every code after a reconnect is pending, it carries the new codes along.
    if (!registered.fresh.empty() && !m_engine.ResendPending()) {
        std::vector<MarketCodeItem> newItems;
        for (const SubscriptionEngine::Entry& entry : registered.fresh)
            newItems.push_back(entry.second);
        // The window's handle goes out as the tag and comes back as the answer's requestId, by
        // which CollectGroup recognises the window.
        const int result = Request(TagOfWindow(hwnd), m_profile.newStart, m_profile.newEnd, newItems, MLOG_TRACE,
                                   MLOG_FATAL, m_profile.requestLine, false);
        if (result == ApiBatch::NO_MEMORY)
            return -1;
        if (result != 0)
            m_engine.PutRetry(registered.fresh);
    }
    // Codes that are there already are not requested here, so the window is told at once instead
    // of waiting for an answer.
    if (registered.held)
        NotifyWnd(hwnd);
    return 0;
}

void TickSeriesMaintian::OnTimer(int)
{
    m_engine.OnTimer();
}

int TickSeriesMaintian::SendRequest()
{
    return m_engine.SendRetry();
}

void TickSeriesMaintian::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                   const char* msg, int)
{
    const AnswerLines lines{m_profile.answerFailed, m_profile.answerOk, m_profile.answerEmpty};
    if (!AnswerCarriesData(m_profile.tag, lines, head, layout, data, [msg] { return MarketLog::Text(msg); }))
        return;
    // One walk over the groups: a block count above 1 would only store the same ticks again.
    std::map<std::string, MarketCodeItem> resubscribe;
    bool ticksReceived = false;
    std::int64_t notifyTag = 0;
    // The groups fill one map by code key, so a code found in several groups is subscribed once,
    // with the entry written last. notifyTag likewise keeps what the last group set.
    MaintianAnswerGroups::ForEachBlock(layout, data, m_profile.tag, [&](const MDAPI_DataBlock& block) {
        CollectGroup(block, resubscribe, ticksReceived, notifyTag);
    });
    std::vector<SubscriptionEngine::Entry> answered(resubscribe.begin(), resubscribe.end());
    // One subscription call per code: each starts at its own last tick.
    for (const SubscriptionEngine::Entry& entry : answered) {
        if (m_engine.Subscribe({entry}) == ApiBatch::NO_MEMORY)
            return;
    }
    if (!ticksReceived)
        return;
    // A tag of 0, or a window that has closed since it asked, leads to a notice for every live
    // window.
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
    // A live registered window gets its ticks' codes subscribed and is told itself. For a
    // registered window that has closed, the ticks are stored but their codes are not subscribed,
    // and the tag is kept. A tag that is neither a registered window nor the batch tag sets
    // notifyTag to 0.
    const bool windowTag = window != 0 && m_engine.HasWindow(window);
    const bool alive = windowTag && IsWindow(window);
    // Only answers to this cache's own requests lead to subscriptions; pushes carry no such tag.
    const bool answersRequest = alive || tag == MDAPI_BATCH_TAG;
    notifyTag = (windowTag || tag == MDAPI_BATCH_TAG) ? tag : 0;

    std::string key;
    std::string lastKey;   // of the previous tick of a request's answer, with its entry
    MarketCodeItem* lastEntry = nullptr;
    {
        // One hold of the cache lock for the whole group; the code table's lock may be taken
        // inside it, never the other way round.
        std::lock_guard<std::mutex> guard(m_cacheLock);
        // CheckWnd or ClearCache may have erased the remembered series since the last walk, so the
        // pointer must not outlive one hold of the lock.
        m_storeSeries = nullptr;
        const bool logTicks = MarketLog::Enabled(MLOG_DEBUG);
        for (std::uint32_t r = 0; block.records && r < block.recordCount; ++r) {
            Tick tick{};
            // A shorter API record leaves zeros behind it and a longer one is cut: a stride of 64
            // fills 64 of the 72 bytes, a stride of 96 fills all 72, and the next record still
            // starts 96 bytes on.
            const std::size_t size = block.recordStride < TICK_SIZE ? block.recordStride : TICK_SIZE;
            std::memcpy(tick.data(), block.records + static_cast<std::size_t>(r) * block.recordStride, size);
            ticksReceived = true;
            if (logTicks)
                LogTick(tick);
            StoreTick(tick);
            if (!answersRequest)
                continue;
            seriesfamily::KeyInto(tick, key);
            // Within a run of one code only the start time moves on: ticks at 100, 105 and 110
            // leave one entry with 110 after a single table look-up. The pointer stays valid
            // because inserting into a std::map moves no element.
            if (lastEntry && key == lastKey) {
                SetItemTime(*lastEntry, TimeOfTick(tick));
            } else {
                // A code the table does not hold yet (a request right after the login, before
                // the code list came) is subscribed all the same, as a code without data is.
                MarketCodeItem item;
                if (!FindCode(key, &item)) {
                    std::int32_t market = 0;
                    std::memcpy(&market, tick.data(), sizeof(market));
                    item = recordtext::BareItem(market, recordtext::Of(tick.data() + 4, 16));
                    recordtext::Put(item.code2, recordtext::Of(item.code));
                }
                SetItemTime(item, TimeOfTick(tick));
                lastEntry = &(resubscribe[key] = item);
                lastKey = key;
            }
            MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.resubscribeLine, static_cast<long long>(tag), alive ? 1 : 0);
        }
        m_storeSeries = nullptr;
    }
    for (int i = 0; block.noDataCodes && i < block.noDataCount; ++i) {
        const MDAPI_CodeEntry& entry = block.noDataCodes[i];
        const std::string code = recordtext::Of(entry.code, sizeof(entry.code));
        // The item's code takes at most 15 characters, while code2 is filled from the longer text
        // and gives the key: a code of 18 characters loses its last 3 in code but not in the key.
        MarketCodeItem item = recordtext::BareItem(entry.market, code.substr(0, 15));
        recordtext::Put(item.code2, code, 23);
        SetItemTime(item, 0);
        resubscribe[CodeKey(recordtext::Of(item.code2).c_str(), entry.market)] = item;
        MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.noDataLine, code.c_str());
    }
}

TickSeriesMaintian::Series& TickSeriesMaintian::SeriesOfLocked(const Tick& tick)
{
    seriesfamily::KeyInto(tick, m_keyScratch);
    if (m_storeSeries && m_keyScratch == m_storeKey)
        return *m_storeSeries;
    // Forgotten before the look-up, so that a std::bad_alloc from the map or the key copy leaves
    // no remembered series for the next tick.
    m_storeSeries = nullptr;
    Series& series = m_cache[m_keyScratch];
    m_storeKey = m_keyScratch;
    // An unordered_map keeps its elements in place when it rehashes, so the pointer holds until
    // the element is erased, which happens under the same lock.
    m_storeSeries = &series;
    return series;
}

void TickSeriesMaintian::InsertInTimeOrder(const Tick& tick, std::size_t limit)
{
    try {
        // With times 10, 20 and 30 stored, a tick at 25 goes between 20 and 30. The limit is
        // applied only after a real insertion, since a repeat leaves the length as it was.
        Series& series = SeriesOfLocked(tick);
        // An exact repeat (a push overlapping the answer) is kept once.
        if (seriesfamily::InsertInTimeOrder(series, tick))
            seriesfamily::KeepLatest(series, limit);
    } catch (const std::bad_alloc&) {
        // Running out of memory costs this one tick; the walk goes on with the next.
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void TickSeriesMaintian::Append(const Tick& tick)
{
    try {
        // Arrival order rules here: unlike in AppendIfLater, a tick earlier than the last one is
        // still appended.
        Series& series = SeriesOfLocked(tick);
        // The subscription starts at the last tick's time: what the answer held comes again.
        if (!seriesfamily::RepeatsTail(series, tick))
            series.push_back(tick);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void TickSeriesMaintian::AppendIfLater(const Tick& tick)
{
    try {
        // With a last tick at 100, a tick at 99 is dropped, a different one at 100 is added and an
        // identical one at 100 is not.
        Series& series = SeriesOfLocked(tick);
        // Several trades may share a time: only an earlier tick or an exact repeat is dropped.
        if (!series.empty() && TimeOfTick(tick) < TimeOfTick(series.back()))
            return;
        if (!seriesfamily::RepeatsTail(series, tick))
            series.push_back(tick);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void TickSeriesMaintian::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    // Asked for again, a failed code is subscribed anew by the answer; only watched codes are worth it.
    m_engine.OnAnswer(answer);
}

void TickSeriesMaintian::CheckWnd()
{
    // The engine finishes before the cache lock is taken. The ticks of the codes it cancelled go
    // too, so a later request for such a code builds its series from nothing.
    const std::vector<std::string> cancelled = m_engine.CheckWindows();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    for (const std::string& key : cancelled)
        m_cache.erase(key);
}

void TickSeriesMaintian::ClearCache()
{
    m_engine.ClearRetry();
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_cache.clear();
    }
    if (m_profile.clearLine)
        MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.clearLine);
}

void TickSeriesMaintian::ReUpdate()
{
    // The cache is emptied before the windows are told, so that a window fetching on this notice
    // does not get the old ticks.
    ClearCache();
    m_engine.ResetSubscription();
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
    for (HWND window : m_engine.LiveWindows())
        PostNotify(window);
}

int TickSeriesMaintian::GetData(int, char*& out, int& count, int, char* codes, int, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    // out must come in as null or as a buffer from new[], such as that of an earlier call. It is
    // nulled at once so that no later exit leaves the caller a freed pointer.
    delete[] out;
    out = nullptr;
    count = 0;
    std::string text;
    int market = -1;
    // Only the first code record is read: one call serves one code, and the code count is ignored.
    seriesfamily::ReadCode(codes, 0, m_kind.codeStride, m_kind.codeOffset, m_kind.codeWidth,
                           seriesfamily::SERIES_MARKET_OFFSET, text, market);
    const std::string key = CodeKey(text.c_str(), ConvertReqMarket(market));

    // Every tick of the series is of the same code: one look-up serves them all.
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    const bool found = FindCode(key, &item);
    return seriesfamily::CopyOutSeries(m_cache, m_cacheLock, key, OutRecordSize(), -1, m_profile.tag, "申请内存失败",
                                       out, count,
                                       [&](const Tick& tick, char* record) { FillOut(tick, found, item, record); });
}

// The default leaves the record zeroed. A cache with records of its own overrides FillOut and
// OutRecordSize and has no use for this method.
void TickSeriesMaintian::FillRecord(const Tick&, bool, const MarketCodeItem&, CTZDCM_struTickTransData*) {}

void TickSeriesMaintian::FillOut(const Tick& tick, bool found, const MarketCodeItem& item, char* out)
{
    CTZDCM_struTickTransData record;
    std::memset(&record, 0, sizeof(record));
    FillRecord(tick, found, item, &record);
    std::memcpy(out, &record, sizeof(record));
}

// A cache that overrides FillOut with another record must override this to match, as GetData
// passes this size for the records it hands out.
std::size_t TickSeriesMaintian::OutRecordSize() const
{
    return sizeof(CTZDCM_struTickTransData);
}

int TickSeriesMaintian::ReSubscribeWnd(HWND hwnd, char* codes, int count)
{
    if (!IsWindow(hwnd))
        return -1;
    if (codes && count > 0) {
        // A window names the codes it leaves in snapshot code records.
        const std::vector<std::string> keys = m_engine.ReadRequestKeys(codes, count, SubscriptionPolicy::CodeRecord());
        m_engine.RemoveWindow(hwnd, &keys);
    } else {
        m_engine.RemoveWindow(hwnd, nullptr);
    }
    // Codes that this left without a window are cancelled now instead of at the next timer check.
    CheckWnd();
    return 0;
}
