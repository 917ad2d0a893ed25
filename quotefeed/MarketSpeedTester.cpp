/*
 * Measures how quickly market sites answer. SpeedServer opens an API service per site and starts a
 * thread whose sweeps send the probes and end those that go unanswered too long. Connection events
 * update a site's record; an answer turns the round trip into a delay and a rating, which is
 * posted to the requesting window, and GetSpeedData hands out copies of the results. The records
 * lock guards the map between the thread, the API's callbacks and the callers, and the thread must
 * be stopped without holding it.
 */
#include "quotefeed/MarketSpeedTester.h"

#include "platform/quotewire/MDApi.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Event.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/LocalAddress.h"
#include "quotefeed/MarketLog.h"
#include "quotefeed/MarketNotifyRecords.h"

#include <QString>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

const char* const TAG = "TZ_DCMarketSpeed";
constexpr int RECONNECT_INTERVAL = 10;
constexpr int RECONNECT_COUNT = 3;
constexpr int PROBE_BUFFER_SIZE = 16;

// When false, StartThread only marks the test as running, and no sweep happens by itself.
std::atomic<bool> g_threadEnabled{true};

std::int64_t now()
{
    return static_cast<std::int64_t>(win32::tickCount64());
}

// Bounded by the field's size, since an address that fills it has no final zero.
std::string addressOf(const CTZDCMarketServerInfo& site)
{
    return std::string(site.address, ::strnlen(site.address, sizeof(site.address)));
}

unsigned portOf(const CTZDCMarketServerInfo& site)
{
    // Keeps the low 16 bits, so a port stored as a negative 16-bit number comes out right: -15536
    // becomes 50000.
    return static_cast<unsigned>(site.port) & 0xFFFF;
}

} // namespace

MarketSpeedTester::MarketSpeedTester() : m_notifyRecord(MarketNotifyRecords::ForDataType(DATATYPE_MARKET_SPEED))
{
}

MarketSpeedTester::~MarketSpeedTester()
{
    End();
}

void MarketSpeedTester::SetThreadEnabled(bool enabled)
{
    g_threadEnabled = enabled;
}

int MarketSpeedTester::RatingOf(std::int64_t delayMs)
{
    // A delay of exactly GOOD_BELOW_MS is already fair, one of exactly FAIR_UP_TO_MS still is.
    if (delayMs < GOOD_BELOW_MS)
        return RATING_GOOD;
    if (delayMs <= FAIR_UP_TO_MS)
        return RATING_FAIR;
    return RATING_BAD;
}

// Returns 0 once the arguments are accepted, even if single sites fail: one without a service is
// left out of the results, one whose connect call fails keeps its record.
int MarketSpeedTester::SpeedServer(const CTZDCMarketServerInfo* infos, int count, const char* head)
{
    if (!infos || count < 1 || !head)
        return -1;
    MarketRequestHead request;
    std::memcpy(&request, head, sizeof(request));
    {
        std::lock_guard<std::recursive_mutex> guard(m_recordsLock);
        // A new test replaces the sites of the one still running; the thread goes on.
        DropRecords();
        const std::string local = LocalAddress::Text();
        for (int i = 0; i < count; ++i) {
            ProbeRecord record;
            std::memset(&record.result, 0, sizeof(record.result));
            record.result.server = infos[i];
            record.result.rating = RATING_CONNECTING;
            record.window = request.replyWindow;
            record.message = request.replyMessage;
            record.service = MDApi_CreateService(nullptr);
            if (record.service == 0) {
                MARKET_LOG(MLOG_ERROR, TAG, "测速:调用API接口函数 MDApi_CreateService() 失败");
                continue;
            }
            MARKET_LOG(MLOG_TRACE, TAG, "测速:调用API接口函数 MDApi_CreateService() 成功");
            // Stored before connecting, so that an event raised by the connect finds its record.
            // The lock is recursive, so this holds even for an event raised on this thread.
            m_records[record.service] = record;
            MDApi_SetReconnect(record.service, RECONNECT_INTERVAL, RECONNECT_COUNT);
            const std::string address = addressOf(infos[i]);
            if (MDApi_ConnectService(record.service, address.c_str(), static_cast<unsigned short>(portOf(infos[i])),
                                     infos[i].domainFlag == 1, local.c_str()))
                MARKET_LOG(MLOG_TRACE, TAG, "测速:调用API接口函数 MDApi_ConnectService() 成功");
            else
                MARKET_LOG(MLOG_ERROR, TAG, "测速:调用API接口函数 MDApi_ConnectService() 失败");
        }
    }
    // Called with the records lock released: StopThread joins the thread while holding the thread
    // lock, and a sweep needs the records lock, so taking the thread lock inside the other could
    // block both for good.
    StartThread();
    return 0;
}

// The caller holds the records lock. Late answers and events of the dropped services find no
// record and change nothing.
void MarketSpeedTester::DropRecords()
{
    for (const auto& entry : m_records)
        MDApi_DisconnectService(entry.first);
    m_records.clear();
}

// Gives count SpeedTestRecords back to back in a char array that the caller owns and later passes
// in again or releases with delete[]. Without records the result is 0 with a null array.
int MarketSpeedTester::GetSpeedData(char*& out, int& count)
{
    delete[] out;
    out = nullptr;
    count = 0;
    std::lock_guard<std::recursive_mutex> guard(m_recordsLock);
    if (m_records.empty())
        return 0;
    out = new (std::nothrow) char[m_records.size() * sizeof(SpeedTestRecord)];
    if (!out) {
        MARKET_LOG(MLOG_ERROR, TAG, "申请内存失败");
        return -1;
    }
    for (const auto& entry : m_records) {
        std::memcpy(out + static_cast<std::size_t>(count) * sizeof(SpeedTestRecord), &entry.second.result,
                    sizeof(SpeedTestRecord));
        ++count;
    }
    return 0;
}

int MarketSpeedTester::End()
{
    // The thread is joined before the records lock is taken: a sweep under way holds it.
    StopThread();
    std::lock_guard<std::recursive_mutex> guard(m_recordsLock);
    DropRecords();
    return 0;
}

bool MarketSpeedTester::HasService(int service)
{
    std::lock_guard<std::recursive_mutex> guard(m_recordsLock);
    return m_records.count(service) != 0;
}

void MarketSpeedTester::Post(const ProbeRecord& record) const
{
    // Posted, not sent: the callers hold the records lock, and waiting for a window that is itself
    // inside GetSpeedData would never end.
    PostMessageA(record.window, static_cast<UINT>(record.message), reinterpret_cast<WPARAM>(m_notifyRecord), 0);
}

void MarketSpeedTester::Rate(ProbeRecord& record, int rating, std::int64_t delay, const char* utf8Text)
{
    record.result.rating = rating;
    record.result.delay = static_cast<std::int32_t>(delay);
    win32::copyGbk(record.result.ratingText, sizeof(record.result.ratingText), QString::fromUtf8(utf8Text));
    Post(record);
}

void MarketSpeedTester::Sweep()
{
    std::lock_guard<std::recursive_mutex> guard(m_recordsLock);
    for (auto& entry : m_records) {
        ProbeRecord& record = entry.second;
        // Read before the probe goes out, so the time the call takes counts as part of the delay.
        const std::int64_t clock = now();
        // An answer or a timeout clears sent, so the next sweep probes the site again as long as
        // its rating is not negative.
        if (!record.sent && record.result.rating >= 0) {
            char buffer[PROBE_BUFFER_SIZE] = {};
            MDApi_NetworkSpeed(record.service, buffer);
            record.sent = 1;
            record.start = clock;
            record.finished = 0;
        }
        // The probe is given up only when more than PROBE_TIMEOUT_MS has passed; the delay is then
        // reported as -1.
        if (record.sent && !record.finished && clock - record.start > PROBE_TIMEOUT_MS && record.result.rating >= 0) {
            record.sent = 0;
            record.finished = 1;
            Rate(record, RATING_TIMEOUT, -1, "超时");
        }
    }
}

void MarketSpeedTester::OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                                  const char* msg, int msgLen)
{
    if (!head)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_recordsLock);
    auto it = m_records.find(head->service);
    // A site answers a probe about every 3 s while the dialogs are open: only a change of
    // its answers is news for the log.
    const int answered = head->result == 0 ? 1 : -1;
    const bool news = it == m_records.end() || it->second.logged != answered;
    if (it != m_records.end())
        it->second.logged = answered;
    if (head->result != 0) {
        if (news)
            MARKET_LOG(MLOG_INFO, TAG, "获取测速数据失败,msg=%s",
                       MarketLog::Text(msg, msgLen > 0 ? std::min(msgLen - 1, 254) : 0).c_str());
        return;
    }
    if (news)
        MARKET_LOG(MLOG_INFO, TAG, "获取测速数据成功!");
    if (!layout || !data) {
        MARKET_LOG(MLOG_INFO, TAG, "获取测速数据pHead和pData数据为空");
        return;
    }
    if (head->count == 0 || layout->groupCount == 0)
        return;
    const std::int64_t clock = now();
    if (it == m_records.end())
        return;
    ProbeRecord& record = it->second;
    // Drops an answer that comes after its timeout, as sent is 0 by then, and a second answer to
    // the same probe.
    if (!record.sent || record.finished || record.result.rating < 0)
        return;
    record.finished = 1;
    record.sent = 0;
    // Half the round trip: sent at 1000 and answered at 1090 gives 45 ms. An answer within the
    // same clock tick gives 0.
    const std::int64_t delay = clock > record.start ? (clock - record.start) / 2 : 0;
    const int rating = RatingOf(delay);
    Rate(record, rating, delay, rating == RATING_GOOD ? "良好" : rating == RATING_FAIR ? "一般" : "差");
}

// Changes only the record and posts nothing; the window sees the new state at its next
// GetSpeedData.
void MarketSpeedTester::OnEvent(const MDAPI_ConnectEvent* event)
{
    if (!event)
        return;
    std::lock_guard<std::recursive_mutex> guard(m_recordsLock);
    auto it = m_records.find(event->service);
    if (it == m_records.end())
        return;
    SpeedTestRecord& result = it->second.result;
    const std::string address = addressOf(result.server);
    const unsigned port = portOf(result.server);
    switch (event->code) {
    case MDAPI_EVENT_CONNECTING:
        MARKET_LOG(MLOG_INFO, TAG, "测速:正在连接服务器[%s:%u]...", address.c_str(), port);
        result.rating = RATING_CONNECTING;
        result.delay = 0;
        break;
    case MDAPI_EVENT_CONNECTED:
        MARKET_LOG(MLOG_INFO, TAG, "测速:成功连接服务器[%s:%u]...", address.c_str(), port);
        result.rating = RATING_CONNECTED;
        result.delay = 0;
        break;
    case MDAPI_EVENT_CONNECT_FAILED:
        MARKET_LOG(MLOG_FATAL, TAG, "测速:连接服务器失败[%s:%u]...", address.c_str(), port);
        result.rating = RATING_FAILED;
        result.delay = -1;
        break;
    case MDAPI_EVENT_DISCONNECTED:
        MARKET_LOG(MLOG_FATAL, TAG, "测速:服务器链接断开[%s:%u]...", address.c_str(), port);
        result.rating = RATING_FAILED;
        result.delay = -1;
        break;
    case MDAPI_EVENT_RECONNECT_FAILED:
        MARKET_LOG(MLOG_FATAL, TAG, "测速:重连失败[%s:%u]...", address.c_str(), port);
        result.rating = RATING_FAILED;
        result.delay = -1;
        break;
    default:
        break;
    }
}

void MarketSpeedTester::StartThread()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_running.load() == 1)
        return;
    m_running = 1;
    if (!g_threadEnabled.load())
        return;
    // Manual reset and not set at first: once StopThread sets it, it stays set, so the thread sees
    // it even if it is in a sweep at that moment.
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_thread = std::thread([this] { RunThread(); });
}

// The order matters: set the event, join, and close the handle last, because the thread waits on
// it. The caller must not hold the records lock, or a sweep waiting for it would never let the
// join finish. With no thread or event the steps are skipped, so a second call does no harm.
void MarketSpeedTester::StopThread()
{
    std::lock_guard<std::mutex> guard(m_threadLock);
    if (m_stopEvent)
        SetEvent(m_stopEvent);
    if (m_thread.joinable())
        m_thread.join();
    if (m_stopEvent)
        CloseHandle(m_stopEvent);
    m_stopEvent = nullptr;
    m_running = 0;
}

void MarketSpeedTester::RunThread()
{
    for (;;) {
        try {
            Sweep();
        } catch (...) {
            // A failed sweep must not end the test; the next one tries again.
        }
        // The pause between sweeps is a wait on the stop event, so a stop need not sit out the
        // interval. Anything but a timeout ends the thread, a failed wait included, which would
        // otherwise loop without a pause.
        if (WaitForSingleObject(m_stopEvent, SWEEP_INTERVAL_MS) != WAIT_TIMEOUT)
            return;
    }
}
