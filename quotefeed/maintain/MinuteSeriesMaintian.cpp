#include "quotefeed/maintain/MinuteSeriesMaintian.h"

#include "platform/quotewire/MDApiDataBlock.h"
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

std::int64_t TagOfWindow(HWND hwnd)
{
    return static_cast<std::int64_t>(static_cast<std::int32_t>(hwnd));
}

HWND WindowOfTag(std::int64_t tag)
{
    return static_cast<HWND>(static_cast<std::uint64_t>(tag) & 0xFFFFFFFFu);
}

} // namespace

MinuteSeriesMaintian::MinuteSeriesMaintian(const Profile& profile)
    : m_profile(profile), m_policy(*this), m_engine(*this, m_policy)
{
    m_apiKind = profile.apiKind;
    m_marketClass = profile.marketClass;
    SetDataType(profile.dataType);
}

MinuteSeriesMaintian::Policy::Policy(MinuteSeriesMaintian& cache)
    : SubscriptionPolicy(Texts{cache.m_profile.tag, nullptr, nullptr, nullptr, nullptr}, cache.m_profile.marketClass, 0),
      m_cache(cache)
{
    const Profile& profile = cache.m_profile;
    const int width = profile.codeWidth > 0 ? profile.codeWidth : profile.marketOffset;
    codeRecord = {static_cast<std::size_t>(profile.codeStride), 0, static_cast<std::size_t>(width),
                  static_cast<std::size_t>(profile.marketOffset)};
}

bool MinuteSeriesMaintian::Policy::AcceptsMarket(int market) const
{
    return m_cache.MarketHandled(market);
}

bool MinuteSeriesMaintian::Policy::FindTableCode(const std::string& key, MarketCodeItem* item) const
{
    return m_cache.FindCode(key, item);
}

int MinuteSeriesMaintian::Policy::SendAll(const std::vector<MarketCodeItem>&)
{
    m_cache.RequestForWindows(nullptr);
    // A failed request is not repeated: the window asks again when it needs the series.
    return 0;
}

int MinuteSeriesMaintian::Policy::SendRetry(int, const std::vector<MarketCodeItem>& items)
{
    std::vector<std::string> keys;
    for (const MarketCodeItem& item : items)
        keys.push_back(CodeKey(recordtext::Of(item.code).c_str(), item.market));
    return m_cache.RequestForWindows(&keys);
}

int MinuteSeriesMaintian::RequestForWindows(const std::vector<std::string>* only)
{
    int failed = 0;
    // Only the windows alive now: a dead window's codes are asked for nobody.
    for (const auto& entry : m_engine.WindowCodes()) {
        std::vector<MarketCodeItem> items;
        for (const std::string& key : entry.second) {
            MarketCodeItem item;
            if (only && std::find(only->begin(), only->end(), key) == only->end())
                continue;
            if (FindCode(key, &item))
                items.push_back(item);
        }
        // Also without a code after a reconnect: the answer tells the window that its series are back.
        if (only && items.empty())
            continue;
        const int result = Request(entry.first, 0, items, true);
        if (result == ApiBatch::NO_MEMORY)
            return result;
        if (result != 0)
            failed = result;
    }
    return failed;
}

MinuteSeriesMaintian::~MinuteSeriesMaintian() = default;

bool MinuteSeriesMaintian::MarketHandled(int market) const
{
    return market >= m_profile.firstMarket && market <= m_profile.lastMarket;
}

void MinuteSeriesMaintian::ReadCode(const char* codes, int index, std::string& code, int& market) const
{
    const int width = m_profile.codeWidth > 0 ? m_profile.codeWidth : m_profile.marketOffset;
    seriesfamily::ReadCode(codes, index, m_profile.codeStride, 0, width, m_profile.marketOffset, code, market);
    market = ConvertReqMarket(market);
}

int MinuteSeriesMaintian::Request(HWND hwnd, int start, const std::vector<MarketCodeItem>& items, bool fromTimer)
{
    const char* tag = m_profile.tag;
    const char* line = fromTimer ? m_profile.timerRequestLine : m_profile.requestLine;
    const bool code2 = m_profile.lineShowsCode2;
    ApiBatch::Lines lines{tag, MLOG_TRACE, MLOG_TRACE,
                          [=](const MarketCodeItem& item) {
                              const std::string code = code2 ? recordtext::Of(item.code2) : recordtext::Of(item.code);
                              MARKET_LOG(MLOG_TRACE, tag, line, code.c_str(), item.market, 0, start, 0);
                          },
                          fromTimer ? m_profile.timerOk : m_profile.requestOk,
                          fromTimer ? m_profile.timerFailed : m_profile.requestFailed};
    const ApiBatch::SeriesAsk ask{m_profile.call, m_marketClass, TagOfWindow(hwnd), start, 0, 0};
    return ApiBatch::RequestSeries(m_serviceHandle, ask, items, lines);
}

std::size_t MinuteSeriesMaintian::RequestCodeBytes(const MarketRequestHead& head) const
{
    return RecordBytes(head.codeCount, static_cast<std::size_t>(m_profile.codeStride));
}

bool MinuteSeriesMaintian::NeedsCodeTable() const
{
    return true;
}

int MinuteSeriesMaintian::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*, char*,
                                  char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.notLoggedIn);
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes || head->codeCount <= 0)
        return -1;
    const HWND hwnd = head->replyWindow;
    // A null window would mean every window to the notification: nobody asked for that,
    // unless the cache takes it (no text for it).
    if (hwnd == 0 && m_profile.noWindow) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.noWindow);
        return -1;
    }
    std::vector<SubscriptionEngine::Entry> known;
    for (const SubscriptionEngine::Entry& entry : m_engine.ReadRequestCodes(codes, head->codeCount)) {
        MarketCodeItem item;
        if (FindCode(entry.first, &item))
            known.emplace_back(entry.first, item);
    }
    m_engine.Register(hwnd, known, SubscriptionEngine::WindowMode::ReplaceCodes);
    const bool anyFound = !known.empty();
    std::vector<MarketCodeItem> newItems;
    std::vector<std::pair<MarketCodeItem, int>> refreshes;   // a held code and its first minute
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        for (const SubscriptionEngine::Entry& entry : known) {
            auto it = m_cache.find(entry.first);
            if (it == m_cache.end())
                newItems.push_back(entry.second);
            else
                refreshes.emplace_back(entry.second, it->second.empty() ? 0 : seriesfamily::TimeOf(it->second.front()));
        }
    }
    if (!anyFound)
        return -1;

    // A held code is asked for again from its first minute on, which renews every minute since.
    bool failed = false;
    for (const auto& refresh : refreshes) {
        const int result = Request(hwnd, refresh.second, {refresh.first}, false);
        if (result == ApiBatch::NO_MEMORY)
            return -1;
        failed = failed || (m_profile.failedCallFails && result != 0);
    }
    if (newItems.empty()) {
        NotifyWnd(hwnd);
        return failed ? -1 : 0;
    }
    const int result = Request(hwnd, 0, newItems, false);
    if (result == ApiBatch::NO_MEMORY)
        return -1;
    return (failed || (m_profile.failedCallFails && result != 0)) ? -1 : 0;
}

void MinuteSeriesMaintian::OnTimer(int)
{
    m_engine.OnTimer();
}

void MinuteSeriesMaintian::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                     const char* msg, int)
{
    const AnswerLines lines{m_profile.answerFailed, m_profile.answerOk, m_profile.answerEmpty};
    if (!AnswerCarriesData(m_profile.tag, lines, head, layout, data, [msg] { return MarketLog::Text(msg); }))
        return;
    // One walk over the blocks: repeating it for the head's count would only store the points again.
    std::int64_t lastTag = 0;
    const bool logPoints = MarketLog::Enabled(MLOG_DEBUG);
    std::vector<SubscriptionEngine::Entry> noMinutes;   // asked for, without a minute yet
    MaintianAnswerGroups::ForEachBlock(layout, data, m_profile.tag, [&](const MDAPI_DataBlock& block) {
        lastTag = block.requestId;
        for (std::int32_t i = 0; block.noDataCodes && i < block.noDataCount; ++i) {
            const MDAPI_CodeEntry& entry = block.noDataCodes[i];
            const std::string key = CodeKey(recordtext::Of(entry.code).c_str(), ConvertApiMarket(entry.market));
            MarketCodeItem item;
            if (FindCode(key, &item))
                noMinutes.emplace_back(key, item);
        }
        // One hold of the cache lock per group; StoreAnswer stores through SavePoint.
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_storeSeries = nullptr;
        for (std::uint32_t r = 0; block.records && r < block.recordCount; ++r) {
            const Point point = seriesfamily::CopyRecord<Point>(
                block.records + static_cast<std::size_t>(r) * block.recordStride, block.recordStride,
                m_profile.recordSize);
            if (logPoints)
                LogPoint(point);
            StoreAnswer(point);
        }
        m_storeSeries = nullptr;
    });
    // A code without a minute yet (before its first trade) would otherwise stay empty for the
    // window that asked: it is asked for again at the retry pace until its minutes come.
    if (!noMinutes.empty())
        m_engine.PutRetry(noMinutes);
    // An answer for a window that is gone is for no one; only an untagged one is for all.
    const HWND window = WindowOfTag(lastTag);
    if (window == 0)
        NotifyWnd(0);
    else if (IsWindow(window))
        NotifyWnd(window);
}

void MinuteSeriesMaintian::SavePoint(const Point& point)
{
    const int date = seriesfamily::DateOf(point);
    const int time = seriesfamily::TimeOf(point);
    try {
        seriesfamily::KeyInto(point, m_keyScratch);
        // The points of one code lie together in an answer: the next needs no look-up.
        if (!m_storeSeries || m_keyScratch != m_storeKey) {
            m_storeSeries = nullptr;
            m_storeSeries = &m_cache[m_keyScratch];
            m_storeKey = m_keyScratch;
            m_storeAt = 0;
        }
        Series& series = *m_storeSeries;
        if (m_profile.newDayRestarts && !series.empty()) {
            const int seriesDate = seriesfamily::DateOf(series.front());
            // The minutes of a new day would otherwise overwrite those of the day before.
            if (date > seriesDate)
                series.clear();
            else if (date < seriesDate)
                return;
        }
        // A push renews the latest minute mostly, an answer of the day the minute after the one
        // before it: those two places first, then from the back.
        std::size_t at = series.size();
        if (!series.empty() && seriesfamily::TimeOf(series.back()) == time)
            at = series.size() - 1;
        else if (m_storeAt < series.size() && seriesfamily::TimeOf(series[m_storeAt]) == time)
            at = m_storeAt;
        else {
            for (std::size_t i = series.size(); i-- > 0;) {
                if (seriesfamily::TimeOf(series[i]) == time) {
                    at = i;
                    break;
                }
            }
        }
        if (at < series.size()) {
            series[at] = point;
        } else {
            series.push_back(point);
            at = series.size() - 1;
        }
        m_storeAt = at + 1;
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void MinuteSeriesMaintian::NotifyWnd(HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    for (HWND window : m_engine.LiveWindows())
        PostNotify(window);
}

void MinuteSeriesMaintian::CheckWnd()
{
    // A dead window's codes would otherwise be asked for again after every reconnect.
    m_engine.CheckWindows();
}

void MinuteSeriesMaintian::ClearCache()
{
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        m_cache.clear();
    }
    if (m_profile.clearLine)
        MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.clearLine);
}

void MinuteSeriesMaintian::ReUpdate()
{
    ClearCache();
    m_engine.ResetSubscription();
    if (m_profile.reUpdateLine)
        MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.reUpdateLine);
    NotifyWnd(0);
}

int MinuteSeriesMaintian::GetData(int, char*& out, int& count, int, char* codes, int, TZ_ENUM_TICKDATA)
{
    if (!codes)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    std::string code;
    int market = -1;
    ReadCode(codes, 0, code, market);
    const std::string key = CodeKey(code.c_str(), market);

    // Every point of the series is of the same code: one look-up serves them all.
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    const bool found = FindCode(key, &item);
    return seriesfamily::CopyOutSeries(m_cache, m_cacheLock, key, m_profile.outSize,
                                       m_profile.emptySeriesFails ? -1 : 0, m_profile.tag, "申请内存失败", out, count,
                                       [&](const Point& point, char* record) { FillOut(point, found, item, record); });
}
