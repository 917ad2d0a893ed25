#pragma once

#include "include/MarketRecords.h"
#include "platform/quotewire/CallbackDispatcher.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MarketServerLink.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace quotewire {

// The market-data API: its services, their connections with reconnect and heartbeat, the
// login and the speed probe over the installed far side (MarketServerLink), and the two
// callback threads (events and log lines on one, data on the other).
class QuoteWireEngine
{
public:
    // The process's engine; never destroyed, so that its threads may outlive static objects.
    static QuoteWireEngine& instance();

    // Sets or (null) clears the callback of a slot; clearing waits for a call under way.
    // -1 when the slot does not fit the callback.
    int setCallback(int slot, MDApi_DataCallback callback);
    int setCallback(int slot, MDApi_LogCallback callback);
    int setCallback(int slot, MDApi_EventCallback callback);
    void version(char* buffer) const;
    int start();
    int stop();

    int createService(void* user);
    int serviceStatus(int service) const;
    void setReconnect(int service, int intervalTenths, int count);
    bool connect(int service, const char* address, unsigned short port, bool byName);
    bool disconnect(int service);
    void setHeartbeat(int service, int intervalTenths);
    bool login(int service, const MarketLoginAccount* account);
    int networkSpeed(int service);
    // Ends the timer thread (at process exit); the callback threads go on.
    void stopTimers();
    // A log line of the API (GBK) through the log callback; levels 0 debug to 4 fatal.
    void log(int level, const std::string& utf8Text);

    // Tests: runs due timers and waits until both callback threads are idle and nothing new
    // came up; false when that did not happen within the time.
    bool settle(int timeoutMs);
    // Tests: an answer or push as the exchange would send it, on the data thread.
    void pushData(int service, const MDAPI_AnsHead& head, const MDAPI_AnsLayout& layout,
                  const std::vector<char>& data, const std::string& msg);
    // Tests: a connection event on the event thread.
    void raiseEvent(int service, int code, const std::string& msg);

    // The far side's link of a service's connection and that connection's generation; false
    // while the service is not connected. The far side keeps its state per link.
    bool currentLink(int service, LinkId& link, std::uint64_t& generation) const;
    // An answer or push of the connection of that generation, on the data thread; dropped when
    // that connection has ended before delivery. The buffer is moved, never copied, so
    // pointers inside it (data blocks, failed-code arrays) stay valid for the callback.
    void postAnswer(int service, std::uint64_t generation, const MDAPI_AnsHead& head, const MDAPI_AnsLayout& layout,
                    std::vector<char> data);

    // The far side in use (see installServerLink); null, with a log line naming the call,
    // while none is installed.
    std::shared_ptr<MarketServerLink> farSide(const std::string& call);

private:
    struct Service
    {
        void* user = nullptr;
        int status = MDAPI_STATUS_IDLE;
        LinkId link = 0;
        std::string address;
        int port = 0;
        int reconnectIntervalMs = 1000;
        int reconnectCount = 3;
        int attemptsLeft = 0;            // retries left after the attempt under way
        std::int64_t nextAttempt = 0;    // clock of the next connect attempt; 0 none
        int heartbeatMs = 0;
        std::int64_t nextHeartbeat = 0;
        std::uint64_t generation = 0;    // changes with every connect and disconnect
    };

    QuoteWireEngine();
    void ensureThreads();
    void runTimers();
    bool runDueTimers();
    void attemptConnect(int service);
    void onConnectRefused(int service, std::uint64_t generation, const std::string& text);
    void onConnected(int service, std::uint64_t generation);
    void onLinkLost(int service, std::uint64_t generation, const std::string& text);
    bool isCurrent(int service, std::uint64_t generation) const;
    // Callers hold m_mutex.
    void postEvent(int service, std::uint64_t generation, int code, const std::string& utf8Msg);
    void postData(int service, std::uint64_t generation, const MDAPI_AnsHead& head, const MDAPI_AnsLayout& layout,
                  std::vector<char> data, const std::string& utf8Msg);
    void scheduleChanged();
    static std::int64_t now();

    mutable std::mutex m_mutex;
    std::map<int, Service> m_services;
    int m_nextHandle = 1;
    std::atomic<std::uint64_t> m_activity{0};   // counts every posted call and fired timer

    std::shared_mutex m_callbackMutex;          // held shared while a callback runs
    MDApi_DataCallback m_onData = nullptr;
    MDApi_LogCallback m_onLog = nullptr;
    MDApi_EventCallback m_onEvent = nullptr;

    CallbackDispatcher m_eventThread;
    CallbackDispatcher m_dataThread;
    std::thread m_timerThread;
    std::mutex m_timerMutex;                    // one timer pass at a time
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_timerStopping = false;
    bool m_threadsRunning = false;
};

} // namespace quotewire
