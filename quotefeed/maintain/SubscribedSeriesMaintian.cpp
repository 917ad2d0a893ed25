#include "quotefeed/maintain/SubscribedSeriesMaintian.h"

#include "platform/quotewire/MDApiDataBlock.h"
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

constexpr std::int64_t RETRY_INTERVAL_MS = 10000;
constexpr int SUBSCRIBE_TIME = -1;   // pushes from now on
constexpr int CODE_OFFSET = 16;
constexpr int CODE_WIDTH = 24;

bool IsStockMarket(int market)
{
    return market == TZ_MARKET_SZ || market == TZ_MARKET_SH;
}

} // namespace

SubscribedSeriesMaintian::SubscribedSeriesMaintian(const Profile& profile) : m_profile(profile)
{
    m_apiKind = profile.apiKind;
    m_marketClass = 0;
    SetDataType(profile.dataType);
}

SubscribedSeriesMaintian::~SubscribedSeriesMaintian() = default;

int SubscribedSeriesMaintian::Subscribe(int subType, std::int64_t identity, int time,
                                        const std::vector<MarketCodeItem>& items, int successLevel, int failureLevel,
                                        const char* successText, const char* failureText, const char* itemLine)
{
    const char* tag = m_profile.tag;
    const int dataKind = m_profile.subDataType;
    ApiBatch::Lines lines{tag, successLevel, failureLevel,
                          [=](const MarketCodeItem& item) {
                              MARKET_LOG(MLOG_TRACE, tag, itemLine, subType, dataKind, time, -1,
                                         recordtext::Of(item.code).c_str());
                          },
                          successText, failureText};
    return ApiBatch::Subscribe(m_serviceHandle, m_marketClass, identity, subType, dataKind, time, items, lines);
}

void SubscribedSeriesMaintian::PutRetry(const std::vector<MarketCodeItem>& items)
{
    m_retrySet.Put(items);
    m_retry.store(1);
}

int SubscribedSeriesMaintian::ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char*, char*,
                                      char*, char*)
{
    if (loggedIn == 0) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.notLoggedIn);
        return -1;
    }
    if (apiKind != m_apiKind || !head || !codes)
        return -1;
    if (MarketSingleton::GetInstance()->GetCodeCount(m_marketClass) <= 0) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.tableEmpty);
        return -1;
    }
    const HWND hwnd = head->replyWindow;
    const int codeCount = head->codeCount;
    const int stride = seriesfamily::CodeStride(*head, m_profile.codeStride);
    m_windows.Add(hwnd);

    bool answerNow = false;
    std::vector<MarketCodeItem> newItems;
    for (int i = 0; i < codeCount; ++i) {
        std::string code;
        int market = -1;
        seriesfamily::ReadCode(codes, i, stride, CODE_OFFSET, CODE_WIDTH, seriesfamily::SERIES_MARKET_OFFSET, code,
                               market);
        market = ConvertReqMarket(market);
        if (!IsStockMarket(market))
            continue;
        const std::string key = CodeKey(code.c_str(), market);
        MarketCodeItem item;
        if (!MarketSingleton::GetInstance()->FindStockCode(key, &item))
            item = recordtext::BareItem(market, code);
        if (m_codes.Register(key, item, hwnd)) {
            answerNow = true;
            continue;
        }
        MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.notRegistered, code.c_str(), market);
        newItems.push_back(item);
    }

    if (!newItems.empty() && SubscribeNewCodes(newItems) != 0)
        return -1;
    if (answerNow) {
        NotifyCodeWnd({}, hwnd);
        MARKET_LOG(MLOG_TRACE, m_profile.tag, m_profile.answeredAtOnce, static_cast<unsigned>(hwnd));
    }
    return 0;
}

int SubscribedSeriesMaintian::SubscribeNewCodes(const std::vector<MarketCodeItem>& items)
{
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    const int result = Subscribe(subType, m_identity.load(), SUBSCRIBE_TIME, items, MLOG_DEBUG, MLOG_FATAL, nullptr,
                                 nullptr, m_profile.subscribeLine);
    if (result == ApiBatch::NO_MEMORY) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.subscribeNoMemory);
        // Registered but unsent: the retry sends them rather than the next reconnect.
        PutRetry(items);
        return -1;
    }
    if (result == 0)
        m_subscribed.store(1);
    else
        PutRetry(items);
    return 0;
}

void SubscribedSeriesMaintian::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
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
    // One walk over the blocks: repeating it for the head's count would only store the records again.
    std::vector<std::string> changed;
    for (std::uint32_t b = 0; b < layout->groupCount; ++b) {
        MDAPI_DataBlock block;
        std::memcpy(&block, data + static_cast<std::size_t>(b) * layout->groupStride, sizeof(block));
        for (std::uint32_t r = 0; block.records && r < block.recordCount; ++r) {
            const Record record = seriesfamily::CopyRecord<Record>(
                block.records + static_cast<std::size_t>(r) * block.recordStride, block.recordStride,
                m_profile.recordSize);
            const std::string key = seriesfamily::KeyOf(record);
            std::int32_t market = 0;
            std::memcpy(&market, record.data(), sizeof(market));
            MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.recordLine, recordtext::Of(record.data() + 4, 16).c_str(),
                       market);
            // The windows hear of every answer of their codes, also when the rule kept none of it.
            if (std::find(changed.begin(), changed.end(), key) == changed.end())
                changed.push_back(key);
            StoreRecord(key, record);
        }
    }
    if (!changed.empty())
        NotifyCodeWnd(changed, 0);
}

void SubscribedSeriesMaintian::AppendLatest(const std::string& key, const Record& record)
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    try {
        Series& series = m_cache[key];
        series.push_back(record);
        seriesfamily::KeepLatest(series, m_profile.recordLimit);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void SubscribedSeriesMaintian::InsertLatestInTimeOrder(const std::string& key, const Record& record)
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    try {
        Series& series = m_cache[key];
        if (seriesfamily::InsertInTimeOrder(series, record))
            seriesfamily::KeepLatest(series, m_profile.recordLimit);
    } catch (const std::bad_alloc&) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void SubscribedSeriesMaintian::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    if (hwnd != 0) {
        PostNotify(hwnd);
        return;
    }
    const std::vector<HWND> windows = keys.empty() ? m_windows.LiveWindows() : m_codes.WindowsOf(keys);
    for (HWND window : windows) {
        if (IsWindow(window))
            PostNotify(window);
    }
}

void SubscribedSeriesMaintian::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    if (!answer)
        return;
    if (answer->subType == MDAPI_SUB_REMOVE && answer->identity == 0) {
        m_identity.store(0);
        m_identityKnown.store(0);
        MARKET_LOG(MLOG_TRACE, m_profile.tag, "删除订阅号");
        ReUpdate();
    } else if (answer->subType != MDAPI_SUB_REMOVE && m_identityKnown.exchange(1) == 0) {
        // The accepted call set the flag before its answer came: the first answer names the subscription.
        m_identity.store(answer->identity);
        m_subscribed.store(1);
    }
    MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.subscribeAnswerLine, answer->marketType,
               static_cast<long long>(answer->identity), answer->subType, answer->subDataType, answer->failedCount);
    // A count without its array names no code.
    if (!answer->failedCodes || answer->failedCount <= 0)
        return;
    // The items are looked up first: the retry lock is never held while the registrations' is taken.
    std::vector<std::pair<std::string, MarketCodeItem>> failed;
    for (int i = 0; i < answer->failedCount; ++i) {
        const MDAPI_CodeEntry& entry = answer->failedCodes[i];
        const std::string code = recordtext::Of(entry.code, sizeof(entry.code));
        if (code.empty())
            continue;
        MARKET_LOG(MLOG_ERROR, m_profile.tag, m_profile.failedCodeLine, code.c_str(), answer->marketType);
        const std::string key = CodeKey(code.c_str(), entry.market);
        MarketCodeItem item;
        if (!m_codes.Find(key, &item))
            item = recordtext::BareItem(entry.market, code);
        failed.emplace_back(key, item);
    }
    std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
    for (const auto& entry : failed)
        m_retrySet.Put(entry.first, entry.second);
    m_retry.store(1);
}

void SubscribedSeriesMaintian::OnTimer(int)
{
    if (m_reUpdate.load() == 0) {
        RetrySubscribe();
        return;
    }
    if (m_codes.Empty())
        return;
    if (MarketSingleton::GetInstance()->GetCodeCount(m_marketClass) <= 0) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.tableEmpty);
        return;
    }
    ResubscribeAll();
}

void SubscribedSeriesMaintian::ResubscribeAll()
{
    m_identity.store(0);
    m_identityKnown.store(0);
    std::vector<MarketCodeItem> items;
    for (const auto& entry : m_codes.Entries())
        items.push_back(entry.second);
    m_reUpdate.store(0);
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    const int result = Subscribe(subType, 0, SUBSCRIBE_TIME, items, MLOG_DEBUG, MLOG_FATAL, m_profile.resubscribeOk,
                                 m_profile.resubscribeFailed, m_profile.subscribeLine);
    if (result == ApiBatch::NO_MEMORY) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.resubscribeNoMemory);
        // Nothing went out: the next fast tick tries again.
        m_reUpdate.store(1);
        return;
    }
    if (result == 0)
        m_subscribed.store(1);
    else
        PutRetry(items);
}

void SubscribedSeriesMaintian::RetrySubscribe()
{
    if (m_retry.load() == 0)
        return;
    const std::int64_t now = ClockNow();
    const std::int64_t passed = now - m_clockStamp;
    if (passed <= RETRY_INTERVAL_MS)
        return;
    const std::vector<MarketCodeItem> items = m_retrySet.Items();
    if (items.empty())
        return;
    const int subType = m_subscribed.load() ? MDAPI_SUB_ADD : MDAPI_SUB_NEW;
    const int result = Subscribe(subType, m_identity.load(), SUBSCRIBE_TIME, items, MLOG_DEBUG, MLOG_ERROR,
                                 m_profile.retryOk, m_profile.retryFailed, m_profile.subscribeLine);
    if (result == ApiBatch::NO_MEMORY) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.subscribeNoMemory);
        return;
    }
    if (result == 0) {
        m_subscribed.store(1);
        // Only what was sent: codes that failed meanwhile wait for the next retry.
        std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
        for (const MarketCodeItem& item : items)
            m_retrySet.Remove(recordtext::KeyOf(item));
    }
    m_clockStamp = now;
}

void SubscribedSeriesMaintian::CheckWnd()
{
    std::vector<CodeRegistrations::Entry> cancelled;
    {
        std::lock_guard<std::recursive_mutex> guard(m_codes.Lock());
        cancelled = m_codes.DropDeadWindows();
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
    // A failed cancel is not repeated: the codes are unregistered already.
    const int result = Subscribe(MDAPI_SUB_REMOVE, m_identity.load(), 0, items, MLOG_DEBUG, MLOG_FATAL, nullptr,
                                 nullptr, m_profile.cancelLine);
    if (result == ApiBatch::NO_MEMORY)
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.cancelNoMemory);
}

int SubscribedSeriesMaintian::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes || codeCount < 1)
        return -1;
    delete[] out;
    out = nullptr;
    count = 0;
    std::string code;
    int market = -1;
    seriesfamily::ReadCode(codes, 0, m_profile.codeStride, CODE_OFFSET, CODE_WIDTH,
                           seriesfamily::SERIES_MARKET_OFFSET, code, market);
    const std::string key = CodeKey(code.c_str(), ConvertReqMarket(market));

    // One short hold of the cache lock; the records are converted outside it.
    Series series;
    {
        std::lock_guard<std::mutex> guard(m_cacheLock);
        auto it = m_cache.find(key);
        if (it == m_cache.end() || it->second.empty())
            return -1;
        series = it->second;
    }
    const std::size_t outSize = m_profile.outSize;
    char* buffer = new (std::nothrow) char[series.size() * outSize];
    if (!buffer) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.copyNoMemory);
        return -1;
    }
    std::memset(buffer, 0, series.size() * outSize);
    // Every record of the series is of the same code: one look-up serves them all.
    MarketCodeItem item;
    std::memset(&item, 0, sizeof(item));
    const bool found = MarketSingleton::GetInstance()->FindStockCode(key, &item);
    for (const Record& record : series) {
        FillOut(record, found, item, buffer + static_cast<std::size_t>(count) * outSize);
        ++count;
    }
    out = buffer;
    return 0;
}

void SubscribedSeriesMaintian::ClearCache()
{
    {
        std::lock_guard<std::recursive_mutex> guard(m_retrySet.Lock());
        m_retrySet.Clear();
        m_retry.store(0);
    }
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
    MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.clearLine);
}

void SubscribedSeriesMaintian::ReUpdate()
{
    ClearCache();
    m_reUpdate.store(1);
    m_subscribed.store(0);
    MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.reUpdateLine);
    NotifyCodeWnd({}, 0);
}
