/*
 * Keeps one small state machine per service and carries its results to the program's callbacks. A
 * connect only marks the service as due; the timer pass makes the attempt over the installed far
 * side, whose later callbacks move the service to connected, lost or idle. Events and log lines
 * leave through one worker queue, data through another, and the callbacks run on those threads.
 * Connect and disconnect raise a service's generation; queued events and data carry the one they
 * belong to and are dropped at delivery if it has moved on. m_mutex guards the services and is
 * released before the far side is called.
 */
#include "platform/quotewire/QuoteWireEngine.h"

#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quotewire {

namespace {

// Upper limit on how long the timer thread sleeps between passes, so a due time is noticed about 5
// ms late at worst when no pass is held up.
constexpr int TIMER_POLL_MS = 5;
constexpr int TENTH_MS = 100;   // the unit of the reconnect and heartbeat intervals
// The delay fills the first four bytes; the rest stay zero.
constexpr int SPEED_ANSWER_SIZE = 16;
const char* const VERSION_TEXT = "quotewire 1.0.0 (simulated exchange)";

// Serves both as the end of the log line and as the message of the connect-failed event.
const char* const NO_FAR_SIDE = "未安装行情服务端连接";

// The installed far side, apart from the engine so that installing one at a library's load
// starts no thread. Never destroyed: the engine's threads may use it while the process ends.
struct FarSide
{
    // Guards link and started together; start and install rely on seeing the two as a pair.
    std::mutex mutex;
    std::shared_ptr<MarketServerLink> link;
    bool started = false;   // the API was started: a far side installed later starts too
};

// A function-local static is built on first use, so a library's static initialiser may install a
// far side before this file's own globals exist.
FarSide& farSideHolder()
{
    static FarSide* holder = new FarSide;
    return *holder;
}

// Marks the API started and returns the far side to start with it.
std::shared_ptr<MarketServerLink> startedFarSide()
{
    // Setting the flag and reading the link under one lock leaves no gap: a far side installed
    // earlier is returned here, one installed later finds started true and is started by
    // installServerLink.
    FarSide& holder = farSideHolder();
    std::lock_guard<std::mutex> guard(holder.mutex);
    holder.started = true;
    return holder.link;
}

} // namespace

void installServerLink(std::shared_ptr<MarketServerLink> link)
{
    FarSide& holder = farSideHolder();
    bool started = false;
    {
        std::lock_guard<std::mutex> guard(holder.mutex);
        holder.link = link;
        started = holder.started;
    }
    // Called after the lock is released, so a start that itself asks for serverLink() does not
    // block on the holder's mutex.
    if (link && started)
        link->start();
}

std::shared_ptr<MarketServerLink> serverLink()
{
    FarSide& holder = farSideHolder();
    std::lock_guard<std::mutex> guard(holder.mutex);
    // The caller gets its own reference, which keeps the far side alive through a call even if
    // another one is installed meanwhile.
    return holder.link;
}

QuoteWireEngine& QuoteWireEngine::instance()
{
    // Left allocated on purpose: the worker and timer threads hold this pointer and may still run
    // while statics are destroyed.
    static QuoteWireEngine* engine = new QuoteWireEngine;
    return *engine;
}

QuoteWireEngine::QuoteWireEngine()
{
    ensureThreads();
}

// Milliseconds. In nextAttempt and nextHeartbeat the value 0 is reserved for "nothing scheduled".
std::int64_t QuoteWireEngine::now()
{
    return static_cast<std::int64_t>(win32::tickCount64());
}

// Does nothing while the threads run, so both the constructor and start() may call it. After
// stopTimers the flag is clear again and the next call brings the timer thread back.
void QuoteWireEngine::ensureThreads()
{
    std::lock_guard<std::mutex> guard(m_wakeMutex);
    if (m_threadsRunning)
        return;
    m_eventThread.start();
    m_dataThread.start();
    // Left true by an earlier stopTimers, this flag would end the new loop before its first pass.
    m_timerStopping = false;
    m_timerThread = std::thread([this] { runTimers(); });
    m_threadsRunning = true;
}

// A slot that does not fit the callback's type gives -1 and leaves the installed callback alone.
// The exclusive lock waits for callbacks in progress, which hold the shared one, so the old
// function is no longer running once this returns. For the same reason it must not be called from
// inside a callback.
int QuoteWireEngine::setCallback(int slot, MDApi_DataCallback callback)
{
    if (slot != MDAPI_CALLBACK_DATA)
        return -1;
    std::unique_lock<std::shared_mutex> guard(m_callbackMutex);
    m_onData = callback;
    return 0;
}

// The pointer is looked up when a line is delivered, not when it is logged: lines still queued go
// to the new callback, and with none installed they are dropped.
int QuoteWireEngine::setCallback(int slot, MDApi_LogCallback callback)
{
    if (slot != MDAPI_CALLBACK_LOG)
        return -1;
    std::unique_lock<std::shared_mutex> guard(m_callbackMutex);
    m_onLog = callback;
    return 0;
}

int QuoteWireEngine::setCallback(int slot, MDApi_EventCallback callback)
{
    if (slot != MDAPI_CALLBACK_EVENT)
        return -1;
    std::unique_lock<std::shared_mutex> guard(m_callbackMutex);
    m_onEvent = callback;
    return 0;
}

void QuoteWireEngine::version(char* buffer) const
{
    // The caller's buffer must have room for 256 bytes; the text is cut to fit and terminated.
    if (buffer)
        std::snprintf(buffer, 256, "%s", VERSION_TEXT);
}

int QuoteWireEngine::start()
{
    ensureThreads();
    const std::shared_ptr<MarketServerLink> far = startedFarSide();
    // Without a far side the API still runs: the program installs one right after the start,
    // and a connect or request that comes before it says so itself.
    if (!far)
        return 0;
    return far->start() ? 0 : -1;
}

// Logs the failure under the name of the call, in UTF-8, so callers need only test for null and
// return their own error.
std::shared_ptr<MarketServerLink> QuoteWireEngine::farSide(const std::string& call)
{
    std::shared_ptr<MarketServerLink> far = serverLink();
    if (!far)
        log(3, call + "失败，" + NO_FAR_SIDE);
    return far;
}

int QuoteWireEngine::stop()
{
    // Handles are collected first because disconnect takes m_mutex itself. The services stay in
    // the map as idle and can be connected again; the threads keep running.
    std::vector<int> handles;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (const auto& entry : m_services)
            handles.push_back(entry.first);
    }
    for (int handle : handles)
        disconnect(handle);
    return 0;
}

int QuoteWireEngine::createService(void* user)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    // Handles count upwards and are not reused, so an old handle cannot come to mean a newer
    // service.
    const int handle = m_nextHandle++;
    m_services[handle].user = user;
    return handle;
}

int QuoteWireEngine::serviceStatus(int service) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    // An unknown handle reads the same as a service that is not connected.
    return it == m_services.end() ? MDAPI_STATUS_IDLE : it->second.status;
}

void QuoteWireEngine::setReconnect(int service, int intervalTenths, int count)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    if (it == m_services.end())
        return;
    // Tenths of a second to milliseconds: 50 gives 5000. Zero or less becomes 100 ms, so retries
    // cannot follow each other without a pause.
    it->second.reconnectIntervalMs = intervalTenths > 0 ? intervalTenths * TENTH_MS : TENTH_MS;
    // Copied into attemptsLeft at the next connect, successful connection or loss; a retry series
    // already under way keeps its old budget.
    it->second.reconnectCount = count > 0 ? count : 0;
}

// True means the request was accepted, not that a link exists: the outcome comes as events. Only
// an idle service is accepted, so one that is connecting or retrying must be disconnected first.
bool QuoteWireEngine::connect(int service, const char* address, unsigned short port, bool)
{
    if (!address)
        return false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        if (it == m_services.end() || it->second.status != MDAPI_STATUS_IDLE)
            return false;
        Service& s = it->second;
        s.address = address;
        s.port = port;
        s.status = MDAPI_STATUS_CONNECTING;
        // The first attempt is not counted: with a reconnect count of 3, up to four attempts are
        // made.
        s.attemptsLeft = s.reconnectCount;
        // Due at once; the next timer pass picks it up.
        s.nextAttempt = now();
        ++s.generation;
    }
    m_activity.fetch_add(1);
    scheduleChanged();
    return true;
}

bool QuoteWireEngine::disconnect(int service)
{
    LinkId link = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        if (it == m_services.end())
            return false;
        Service& s = it->second;
        // Taken out and zeroed under the lock, so of two disconnects at the same time only one
        // holds the id and closes the link.
        link = s.link;
        s.link = 0;
        s.status = MDAPI_STATUS_IDLE;
        s.nextAttempt = 0;
        s.nextHeartbeat = 0;
        // Whatever the old connection still has queued is dropped.
        ++s.generation;
    }
    // Outside the lock: the far side waits for the link's callbacks, which take it.
    const std::shared_ptr<MarketServerLink> far = link != 0 ? serverLink() : nullptr;
    if (far)
        far->disconnect(link);
    return true;
}

void QuoteWireEngine::setHeartbeat(int service, int intervalTenths)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    if (it == m_services.end())
        return;
    // 300 gives 30000 ms; zero or less switches the heartbeat off.
    it->second.heartbeatMs = intervalTenths > 0 ? intervalTenths * TENTH_MS : 0;
    it->second.nextHeartbeat = it->second.heartbeatMs > 0 ? now() + it->second.heartbeatMs : 0;
}

// Returns whether the request went out. The verdict arrives later through the data callback as an
// MDAPI_KIND_LOGIN answer, with the refusal text as its message.
bool QuoteWireEngine::login(int service, const MarketLoginAccount* account)
{
    if (!account)
        return false;
    LinkId link = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        if (it == m_services.end() || it->second.status != MDAPI_STATUS_CONNECTED)
            return false;
        // Link and generation are copied as a pair and the lock dropped before the far side is
        // called, because the answer callback takes the same lock.
        link = it->second.link;
        generation = it->second.generation;
    }
    const std::shared_ptr<MarketServerLink> far = farSide("发送登录请求");
    if (!far)
        return false;
    // The fields have a fixed size and may be filled to the last byte without a terminator, so the
    // length is bounded by the field.
    const std::string user(account->userId, strnlen(account->userId, sizeof(account->userId)));
    const std::string password(account->password, strnlen(account->password, sizeof(account->password)));
    const bool sent = far->login(link, user, password, [this, service, generation, link](
                                                           bool accepted, const std::vector<int>& servedMarkets,
                                                           const std::string& refusal) {
        MDAPI_AnsLogin answer;
        // Clears padding and the flags of markets the site does not serve.
        std::memset(&answer, 0, sizeof(answer));
        answer.serverNumber = static_cast<std::int32_t>(link);
        for (int market : servedMarkets) {
            // One flag per market number: a site serving 0, 8 and 40 sets entries 0 and 8, and 40
            // is skipped as outside the table.
            if (market >= 0 && market < 32)
                answer.servedMarkets[market] = 1;
        }
        MDAPI_AnsHead head{service, 0, MDAPI_KIND_LOGIN, 1, accepted ? 0 : -1};
        MDAPI_AnsLayout layout{1, sizeof(MDAPI_AnsLogin)};
        std::vector<char> data(sizeof(answer));
        std::memcpy(data.data(), &answer, sizeof(answer));
        std::lock_guard<std::mutex> guard(m_mutex);
        postData(service, generation, head, layout, std::move(data), accepted ? std::string() : refusal);
    });
    log(1, sent ? "发送登录请求，用户[" + user + "]" : "发送登录请求失败，用户[" + user + "]");
    return sent;
}

// 0 means the probe was sent; the measured delay follows as an MDAPI_KIND_NETWORK_SPEED answer.
int QuoteWireEngine::networkSpeed(int service)
{
    LinkId link = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        if (it == m_services.end() || it->second.status != MDAPI_STATUS_CONNECTED)
            return -1;
        link = it->second.link;
        generation = it->second.generation;
    }
    const std::shared_ptr<MarketServerLink> far = farSide("测速");
    if (!far)
        return -1;
    // The answer comes back after the round trip: the site's delay there and back again.
    const int delay = far->linkDelay(link);
    // deliver already waits the one-way delay and the extra delay adds the way back: at 20 ms the
    // answer comes after 40 ms and reports 20. On a dead link the delay is -1, the extra is held
    // at 0, and deliver's false becomes -1.
    const bool sent = far->deliver(
        link,
        [this, service, generation, delay] {
            MDAPI_AnsHead head{service, 0, MDAPI_KIND_NETWORK_SPEED, 1, 0};
            MDAPI_AnsLayout layout{1, SPEED_ANSWER_SIZE};
            std::vector<char> data(SPEED_ANSWER_SIZE, 0);
            std::memcpy(data.data(), &delay, sizeof(delay));
            std::lock_guard<std::mutex> guard(m_mutex);
            postData(service, generation, head, layout, std::move(data), std::string());
        },
        delay > 0 ? delay : 0);
    return sent ? 0 : -1;
}

void QuoteWireEngine::log(int level, const std::string& utf8Text)
{
    const std::string text = win32::utf8ToGbk(utf8Text);
    // Counted before the post, so settle cannot see idle queues and an unchanged counter while
    // this item is on its way.
    m_activity.fetch_add(1);
    m_eventThread.post([this, level, text] {
        std::shared_lock<std::shared_mutex> guard(m_callbackMutex);
        if (m_onLog)
            m_onLog(level, text.c_str(), nullptr, nullptr);
    });
}

bool QuoteWireEngine::isCurrent(int service, std::uint64_t generation) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    return it != m_services.end() && it->second.generation == generation;
}

// Checks the generation on the event thread at delivery, which lets a disconnect cancel events
// already queued. m_mutex is free again by then, so the callback may call connect, login or
// disconnect. Callers here post while holding m_mutex, which keeps queue order equal to the order
// of state changes.
void QuoteWireEngine::postEvent(int service, std::uint64_t generation, int code, const std::string& utf8Msg)
{
    const std::string msg = win32::utf8ToGbk(utf8Msg);
    m_activity.fetch_add(1);
    m_eventThread.post([this, service, generation, code, msg] {
        if (!isCurrent(service, generation))
            return;
        MDAPI_ConnectEvent event{service, code};
        std::shared_lock<std::shared_mutex> guard(m_callbackMutex);
        // An empty message is passed as a null pointer.
        if (m_onEvent)
            m_onEvent(&event, msg.empty() ? nullptr : msg.c_str(), nullptr, nullptr);
    });
}

// Works like postEvent, on the data thread. The queued item owns copies of head, layout and
// message and takes over the data buffer, so the pointers the callback gets are valid only until
// it returns. The message length is in GBK bytes, without the terminator.
void QuoteWireEngine::postData(int service, std::uint64_t generation, const MDAPI_AnsHead& head,
                               const MDAPI_AnsLayout& layout, std::vector<char> data, const std::string& utf8Msg)
{
    const std::string msg = win32::utf8ToGbk(utf8Msg);
    m_activity.fetch_add(1);
    m_dataThread.post([this, service, generation, head, layout, data = std::move(data), msg] {
        if (!isCurrent(service, generation))
            return;
        std::shared_lock<std::shared_mutex> guard(m_callbackMutex);
        if (m_onData)
            m_onData(&head, &layout, data.empty() ? nullptr : data.data(), msg.empty() ? nullptr : msg.c_str(),
                     static_cast<int>(msg.size()), nullptr);
    });
}

// Only shortens the timer thread's sleep. A notification that finds nobody waiting costs one poll
// period at most, so no flag goes with it.
void QuoteWireEngine::scheduleChanged()
{
    m_wake.notify_all();
}

// Ends only the timer thread, not the two worker queues. It must not run on the timer thread,
// which cannot join itself.
void QuoteWireEngine::stopTimers()
{
    {
        std::lock_guard<std::mutex> guard(m_wakeMutex);
        if (!m_threadsRunning)
            return;
        m_timerStopping = true;
        m_threadsRunning = false;
    }
    // Notify and join come after the lock is released, since the loop needs m_wakeMutex to see the
    // flag and leave.
    m_wake.notify_all();
    if (m_timerThread.joinable())
        m_timerThread.join();
}

void QuoteWireEngine::runTimers()
{
    std::unique_lock<std::mutex> guard(m_wakeMutex);
    while (!m_timerStopping) {
        // No predicate is needed: a spurious wake-up just runs a pass that finds nothing due.
        m_wake.wait_for(guard, std::chrono::milliseconds(TIMER_POLL_MS));
        // Released for the pass, so a slow connect does not block ensureThreads or stopTimers.
        guard.unlock();
        runDueTimers();
        guard.lock();
    }
}

// Collects what is due under m_mutex, then acts without it, because the far side's callbacks need
// that lock. Returns whether anything was due. Both the timer thread and settle call it.
bool QuoteWireEngine::runDueTimers()
{
    // One pass at a time: a second caller waits until the first has finished its attempts and
    // beats.
    std::lock_guard<std::mutex> pass(m_timerMutex);
    const std::int64_t clock = now();
    std::vector<int> attempts;
    struct Beat
    {
        int service;
        std::uint64_t generation;
        LinkId link;
    };
    std::vector<Beat> beats;
    bool fired = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        for (auto& entry : m_services) {
            Service& s = entry.second;
            if (s.nextAttempt != 0 && clock >= s.nextAttempt) {
                // Cleared before the attempt, so one due time starts one attempt; a failure sets
                // the next.
                s.nextAttempt = 0;
                attempts.push_back(entry.first);
            }
            if (s.status == MDAPI_STATUS_CONNECTED && s.nextHeartbeat != 0 && clock >= s.nextHeartbeat) {
                // Counted from this pass, not from the missed due time, so a late pass causes no
                // burst: with 1000 ms, due at 5000 and run at 5300, the next beat is at 6300.
                s.nextHeartbeat = clock + s.heartbeatMs;
                beats.push_back(Beat{entry.first, s.generation, s.link});
            }
        }
    }
    // A heartbeat the server does not answer within its interval means a dead link, even one
    // whose end never said so: it is closed and reconnected like a lost one.
    const std::shared_ptr<MarketServerLink> far = beats.empty() ? nullptr : serverLink();
    for (const Beat& beat : beats) {
        fired = true;
        // With no far side installed there is nobody to ask, and the beat counts as answered.
        if (!far || far->linkAnswers(beat.link)) {
            std::lock_guard<std::mutex> guard(m_mutex);
            postEvent(beat.service, beat.generation, MDAPI_EVENT_HEARTBEAT, std::string());
            continue;
        }
        // Before the close, so that the service's link is already 0: a loss report caused by the
        // close is then ignored, and the timeout stays the reason given.
        onLinkLost(beat.service, beat.generation, "心跳超时");
        far->disconnect(beat.link);
    }
    // Uses the list gathered at the top of the pass; a retry scheduled by a heartbeat loss above
    // waits for a later pass.
    for (int service : attempts)
        attemptConnect(service);
    if (!attempts.empty())
        fired = true;
    if (fired)
        m_activity.fetch_add(1);
    return fired;
}

// One attempt, from the connecting event to the request for the site's confirmation. The
// generation read at the start ties the later steps to this connect, so a disconnect in between
// makes them do nothing.
void QuoteWireEngine::attemptConnect(int service)
{
    std::string address;
    int port = 0;
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        if (it == m_services.end())
            return;
        address = it->second.address;
        port = it->second.port;
        generation = it->second.generation;
        postEvent(service, generation, MDAPI_EVENT_CONNECTING, std::string());
    }
    const std::shared_ptr<MarketServerLink> far = farSide("连接行情服务器[" + address + ":" + std::to_string(port) + "]");
    if (!far) {
        onConnectRefused(service, generation, NO_FAR_SIDE);
        return;
    }
    const MarketConnectOutcome result =
        far->connect(address, port, [this, service, generation](LinkId, const std::string& text) {
            onLinkLost(service, generation, text);
        });
    if (!result.ok) {
        onConnectRefused(service, generation, result.text.empty() ? "连接被拒绝" : result.text);
        return;
    }
    bool current = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        // The lock was free during the connect, so the service may have been disconnected, or even
        // connected elsewhere, in the meantime.
        current = it != m_services.end() && it->second.generation == generation;
        if (current)
            it->second.link = result.link;
    }
    if (!current) {
        // Disconnected while the connect was under way.
        far->disconnect(result.link);
        return;
    }
    // The service counts as connected only once this comes back after the link's delay. It also
    // catches a link that died before it was recorded above: onLinkLost saw link 0 and returned,
    // and deliver's false now turns it into a failed attempt.
    if (!far->deliver(result.link, [this, service, generation] { onConnected(service, generation); }))
        onConnectRefused(service, generation, "连接已断开");
}

// Each failure posts the connect-failed event, then spends one retry or gives up. With a reconnect
// count of 2, the first failure leaves 1, the second leaves 0, and the third sets the service idle
// and adds the reconnect-failed event.
void QuoteWireEngine::onConnectRefused(int service, std::uint64_t generation, const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        if (it == m_services.end() || it->second.generation != generation)
            return;
        Service& s = it->second;
        s.link = 0;
        postEvent(service, generation, MDAPI_EVENT_CONNECT_FAILED, text);
        if (s.attemptsLeft > 0) {
            --s.attemptsLeft;
            s.status = MDAPI_STATUS_RECONNECTING;
            s.nextAttempt = now() + s.reconnectIntervalMs;
        } else {
            // Given up: the owner decides where to connect next.
            s.status = MDAPI_STATUS_IDLE;
            s.nextAttempt = 0;
            postEvent(service, generation, MDAPI_EVENT_RECONNECT_FAILED, std::string());
        }
    }
    scheduleChanged();
}

void QuoteWireEngine::onConnected(int service, std::uint64_t generation)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    if (it == m_services.end() || it->second.generation != generation)
        return;
    Service& s = it->second;
    // Set before the event is posted, so a handler that logs in straight away passes login's
    // status check.
    s.status = MDAPI_STATUS_CONNECTED;
    // A successful connection restores the full retry budget.
    s.attemptsLeft = s.reconnectCount;
    s.nextHeartbeat = s.heartbeatMs > 0 ? now() + s.heartbeatMs : 0;
    postEvent(service, generation, MDAPI_EVENT_CONNECTED, std::string());
}

void QuoteWireEngine::onLinkLost(int service, std::uint64_t generation, const std::string& text)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        auto it = m_services.find(service);
        // A loss can be reported twice, by the heartbeat and by the far side; the zeroed link
        // makes the second report do nothing.
        if (it == m_services.end() || it->second.generation != generation || it->second.link == 0)
            return;
        Service& s = it->second;
        s.link = 0;
        s.status = MDAPI_STATUS_LOST;
        s.nextHeartbeat = 0;
        // The attempt scheduled below already uses one: with a count of 3, this leaves 2 and three
        // attempts are made in all.
        s.attemptsLeft = s.reconnectCount > 0 ? s.reconnectCount - 1 : 0;
        postEvent(service, generation, MDAPI_EVENT_DISCONNECTED, text);
        if (s.reconnectCount > 0) {
            s.nextAttempt = now() + s.reconnectIntervalMs;
        } else {
            // Without reconnecting, the service goes straight to idle, the state in which connect
            // accepts it again.
            s.status = MDAPI_STATUS_IDLE;
            postEvent(service, generation, MDAPI_EVENT_RECONNECT_FAILED, std::string());
        }
    }
    scheduleChanged();
}

// Repeats rounds of due timers and queue draining until one round passes with no new activity.
// Timers not yet due are not waited for, so a retry set for five seconds ahead does not hold it
// up. False means time ran out; with a timeout of 0 one timer pass still runs.
bool QuoteWireEngine::settle(int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const std::uint64_t before = m_activity.load();
        runDueTimers();
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0)
            return false;
        if (!m_eventThread.waitIdle(left) || !m_dataThread.waitIdle(left))
            return false;
        // Idle queues alone prove little: a data callback may have posted a log line after the
        // event queue was found empty. The counter shows that, and another round follows.
        if (m_activity.load() == before)
            return true;
    }
}

// Stamps the data with the generation of this moment and does not look at the status, so a service
// without a link can receive it too. An unknown service is ignored.
void QuoteWireEngine::pushData(int service, const MDAPI_AnsHead& head, const MDAPI_AnsLayout& layout,
                               const std::vector<char>& data, const std::string& msg)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    if (it == m_services.end())
        return;
    postData(service, it->second.generation, head, layout, data, msg);
}

// Gives link and generation as a matching pair for a request and its later postAnswer. On false,
// both outputs are left untouched.
bool QuoteWireEngine::currentLink(int service, LinkId& link, std::uint64_t& generation) const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    if (it == m_services.end() || it->second.status != MDAPI_STATUS_CONNECTED || it->second.link == 0)
        return false;
    link = it->second.link;
    generation = it->second.generation;
    return true;
}

// Takes the generation from the caller, unlike pushData, so an answer to a request made before a
// disconnect is dropped. An unknown service is dropped by the same check at delivery.
void QuoteWireEngine::postAnswer(int service, std::uint64_t generation, const MDAPI_AnsHead& head,
                                 const MDAPI_AnsLayout& layout, std::vector<char> data)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    postData(service, generation, head, layout, std::move(data), std::string());
}

// Only reports: the service's status, link and timers stay as they are.
void QuoteWireEngine::raiseEvent(int service, int code, const std::string& msg)
{
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_services.find(service);
    if (it == m_services.end())
        return;
    postEvent(service, it->second.generation, code, msg);
}

} // namespace quotewire
