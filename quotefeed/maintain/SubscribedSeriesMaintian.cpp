/*
 * Keeps a time-ordered series of records per code and feeds it from a subscription. ReqData
 * registers the window with the engine and subscribes the codes that are new; OnRspData then
 * stores the pushed records through the derived StoreRecord and posts to the windows concerned,
 * which fetch the series with GetData. The policy closes the loop: it reads the last stored time
 * so that a repeated subscription can continue from there. m_cacheLock guards the series map, and
 * the engine is called and windows are posted to without holding it here.
 */
#include "quotefeed/maintain/SubscribedSeriesMaintian.h"

#include "platform/quotewire/MDApiDataBlock.h"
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

constexpr int SUBSCRIBE_TIME = -1;   // pushes from now on
// Requests and GetData read the code text at this place in the caller's code record. Both must use
// the same layout, or a window would ask for one key and read another.
constexpr int CODE_OFFSET = 16;
constexpr int CODE_WIDTH = 24;

SubscriptionPolicy::Texts PolicyTexts(const SubscribedSeriesMaintian::Profile& profile)
{
    // The first five texts are matched by position, so their order must follow the fields of
    // Texts; the rest are set by name.
    SubscriptionPolicy::Texts texts{profile.tag, profile.subscribeLine, profile.cancelLine,
                                    profile.subscribeAnswerLine, profile.failedCodeLine};
    texts.resendSent = profile.resubscribeOk;
    texts.resendRefused = profile.resubscribeFailed;
    texts.retrySent = profile.retryOk;
    texts.retryRefused = profile.retryFailed;
    texts.codeTableMissing = profile.tableEmpty;
    return texts;
}

} // namespace

SubscribedSeriesMaintian::Policy::Policy(const Texts& texts, SubscribedSeriesMaintian& cache)
    : SubscriptionPolicy(texts, 0, cache.m_profile.subDataType), m_cache(cache)
{
}

int SubscribedSeriesMaintian::Policy::StartTime(const MarketCodeItem& item) const
{
    // LastRecordTime takes m_cacheLock, which is not recursive, so engine calls that may ask for a
    // start time must be made without that lock.
    return m_cache.LastRecordTime(recordtext::KeyOf(item));
}

int SubscribedSeriesMaintian::LastRecordTime(const std::string& key) const
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    auto it = m_cache.find(key);
    // An entry can exist with no records, because InsertLatestInTimeOrder creates it before it
    // inserts; back() needs this check.
    if (it == m_cache.end() || it->second.empty())
        return SUBSCRIBE_TIME;
    const int time = seriesfamily::TimeOf(it->second.back());
    // The series is in time order, so its last record has the latest time. A time of 0 or less is
    // no usable start: a last time of 93015 is returned as it is, a last time of 0 gives -1.
    return time > 0 ? time : SUBSCRIBE_TIME;
}

// Members are built in their declared order: the policy's constructor reads m_profile through the
// cache reference, and the engine takes the policy. m_profile must therefore stay declared before
// m_policy, and m_policy before m_engine.
SubscribedSeriesMaintian::SubscribedSeriesMaintian(const Profile& profile)
    : m_profile(profile), m_policy(PolicyTexts(profile), *this), m_engine(*this, m_policy)
{
    m_apiKind = profile.apiKind;
    m_marketClass = 0;
    SetDataType(profile.dataType);
    m_policy.levels = {MLOG_DEBUG, MLOG_FATAL, MLOG_DEBUG, MLOG_ERROR, MLOG_DEBUG,
                       MLOG_DEBUG, MLOG_TRACE, MLOG_TRACE, MLOG_TRACE};
    // The engine reads request codes by this layout; the stride here is the profile's, while
    // ReqData passes the one worked out for its own request.
    m_policy.codeRecord = {static_cast<std::size_t>(profile.codeStride), CODE_OFFSET, CODE_WIDTH,
                           seriesfamily::SERIES_MARKET_OFFSET};
    m_policy.subscribeTime = SUBSCRIBE_TIME;
    m_policy.logsSecondCode = false;
}

SubscribedSeriesMaintian::~SubscribedSeriesMaintian() = default;

std::size_t SubscribedSeriesMaintian::RequestCodeBytes(const MarketRequestHead& head) const
{
    // The size depends on the stride of this request as well as on its code count, so a head that
    // gives its own stride is measured by that one.
    return RecordBytes(head.codeCount, static_cast<std::size_t>(seriesfamily::CodeStrideOf(head, m_profile.codeStride)));
}

bool SubscribedSeriesMaintian::NeedsCodeTable() const
{
    return true;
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
    // Without a loaded code table the request is refused before anything is registered, so it
    // leaves no window or code behind.
    if (MarketSingleton::GetInstance()->GetCodeCount(m_marketClass) <= 0) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.tableEmpty);
        return -1;
    }
    const HWND hwnd = head->replyWindow;
    // A stride of 0 means the request cannot be read and is refused; it is settled before the
    // codes are walked.
    const int stride = seriesfamily::CodeStride(*head, m_profile.codeStride, m_profile.tag);
    if (stride == 0)
        return -1;
    // AddWindow keeps what the window asked for earlier, so several requests of one window add up.
    // Registering comes first because it tells which codes are fresh and still need a
    // subscription.
    const SubscriptionEngine::Registered registered =
        m_engine.Register(hwnd, m_engine.ReadRequestCodes(codes, head->codeCount, static_cast<std::size_t>(stride)),
                          SubscriptionEngine::WindowMode::AddWindow);
    for (const SubscriptionEngine::Entry& entry : registered.fresh)
        MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.notRegistered, recordtext::Of(entry.second.code).c_str(),
                   entry.second.market);
    // Only a lack of memory fails the request. Any other result still returns 0, and the
    // registration made above stays in either case.
    if (m_engine.Subscribe(registered.fresh) == ApiBatch::NO_MEMORY) {
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "%s", m_profile.subscribeNoMemory);
        return -1;
    }
    // The window is told at once here, since it need not wait for a new push to read what is
    // already kept. The empty key list with a window given addresses that window alone.
    if (registered.held) {
        NotifyCodeWnd({}, hwnd);
        MARKET_LOG(MLOG_TRACE, m_profile.tag, m_profile.answeredAtOnce, static_cast<unsigned>(hwnd));
    }
    return 0;
}

void SubscribedSeriesMaintian::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                         const char* msg, int)
{
    const AnswerLines lines{m_profile.answerFailed, m_profile.answerOk, m_profile.answerEmpty};
    if (!AnswerCarriesData(m_profile.tag, lines, head, layout, data, [msg] { return MarketLog::Text(msg); }))
        return;
    // One walk over the blocks: repeating it for the head's count would only store the records again.
    std::vector<std::string> changed;
    MaintianAnswerGroups::ForEachBlock(layout, data, m_profile.tag, [&](const MDAPI_DataBlock& block) {
        for (std::uint32_t r = 0; block.records && r < block.recordCount; ++r) {
            // Records are found by the block's own stride, not by our record size: with a stride
            // of 80, record 3 starts at byte 240.
            const Record record = seriesfamily::CopyRecord<Record>(
                block.records + static_cast<std::size_t>(r) * block.recordStride, block.recordStride,
                m_profile.recordSize);
            const std::string key = seriesfamily::KeyOf(record);
            std::int32_t market = 0;
            // The record begins with a 4-byte market, followed by 16 bytes of code text. The bytes
            // are copied out because a char array gives no alignment for an int.
            std::memcpy(&market, record.data(), sizeof(market));
            MARKET_LOG(MLOG_DEBUG, m_profile.tag, m_profile.recordLine, recordtext::Of(record.data() + 4, 16).c_str(),
                       market);
            // The windows hear of every answer of their codes, also when the rule kept none of it.
            if (std::find(changed.begin(), changed.end(), key) == changed.end())
                changed.push_back(key);
            // Storing takes the cache lock for one record at a time, so a GetData call may run
            // between two records of the same answer.
            StoreRecord(key, record);
        }
    });
    // The check matters: an empty key list would address every live window. Posting after the walk
    // lets a window that reads at once find the whole answer stored.
    if (!changed.empty())
        NotifyCodeWnd(changed, 0);
}

void SubscribedSeriesMaintian::InsertLatestInTimeOrder(const std::string& key, const Record& record)
{
    std::lock_guard<std::mutex> guard(m_cacheLock);
    try {
        Series& series = m_cache[key];
        // Trimming is needed only after a real insert. With a limit of 3, a fourth record makes
        // the series 4 long and the oldest one is then dropped; a rejected repeat leaves it as it
        // was.
        if (seriesfamily::InsertInTimeOrder(series, record))
            seriesfamily::KeepLatest(series, m_profile.recordLimit);
    } catch (const std::bad_alloc&) {
        // Running out of memory loses this record only: the exception ends here and the walk
        // through the answer goes on.
        MARKET_LOG(MLOG_ERROR, m_profile.tag, "申请内存失败");
    }
}

void SubscribedSeriesMaintian::NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd)
{
    for (HWND window : m_engine.NotifyTargets(keys, hwnd))
        PostNotify(window);
}

void SubscribedSeriesMaintian::OnRspSubscribe(const MDAPI_AnsSubscription* answer)
{
    m_engine.OnAnswer(answer);
}

void SubscribedSeriesMaintian::OnTimer(int)
{
    m_engine.OnTimer();
}

void SubscribedSeriesMaintian::RetrySubscribe()
{
    m_engine.SendRetry();
}

void SubscribedSeriesMaintian::CheckWnd()
{
    // A failed cancel is not repeated: the codes are unregistered already.
    const std::vector<std::string> cancelled = m_engine.CheckWindows();
    // The lock is taken after the engine has finished. Erasing the series also erases its last
    // time, so a code asked for again later starts from now on instead of from an old record.
    std::lock_guard<std::mutex> guard(m_cacheLock);
    for (const std::string& key : cancelled)
        m_cache.erase(key);
}

// Hands out the series of the first code only; further codes in the list are not read. The caller
// owns the buffer and must pass null or an array from an earlier call.
int SubscribedSeriesMaintian::GetData(int, char*& out, int& count, int, char* codes, int codeCount, TZ_ENUM_TICKDATA)
{
    if (!codes || codeCount < 1)
        return -1;
    // Bad arguments return above and leave the old buffer alone. From here it is gone, and the
    // pointer is cleared so that a failure below leaves nothing dangling.
    delete[] out;
    out = nullptr;
    count = 0;
    std::string code;
    int market = -1;
    seriesfamily::ReadCode(codes, 0, m_profile.codeStride, CODE_OFFSET, CODE_WIDTH,
                           seriesfamily::SERIES_MARKET_OFFSET, code, market);
    const std::string key = CodeKey(code.c_str(), ConvertReqMarket(market));

    // Every record of the series is of the same code: one look-up serves them all.
    MarketCodeItem item;
    // Zeroed so that FillOut gets a defined item even when the code table does not know the code.
    std::memset(&item, 0, sizeof(item));
    const bool found = MarketSingleton::GetInstance()->FindStockCode(key, &item);
    return seriesfamily::CopyOutSeries(m_cache, m_cacheLock, key, m_profile.outSize, -1, m_profile.tag,
                                       m_profile.copyNoMemory, out, count,
                                       [&](const Record& record, char* at) { FillOut(record, found, item, at); });
}

void SubscribedSeriesMaintian::ClearCache()
{
    // The codes stay registered and only waiting retries are dropped. With the series gone, a
    // later subscription of these codes starts from now on.
    m_engine.ClearRetry();
    std::lock_guard<std::mutex> guard(m_cacheLock);
    m_cache.clear();
    MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.clearLine);
}

void SubscribedSeriesMaintian::ReUpdate()
{
    // The records stay: the re-subscription goes on from each code's last one.
    m_engine.ClearRetry();
    // Waiting retries are dropped first, as the reset covers the registered codes anyway. The
    // cache must not be cleared here, because the start times come from it.
    m_engine.ResetSubscription();
    MARKET_LOG(MLOG_TRACE, m_profile.tag, "%s", m_profile.reUpdateLine);
    // No keys and no window addresses every live window that asked.
    NotifyCodeWnd({}, 0);
}
