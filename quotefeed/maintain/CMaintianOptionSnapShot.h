#pragma once

#include "include/OptionSnapshotRecords.h"
#include "platform/quotewire/MDApiSnapshotRecords.h"
#include "platform/win32/CriticalSection.h"
#include "quotefeed/CTZ_MarketMaintian.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Latest option snapshot per Shanghai and Shenzhen contract (data type 1104), with the windows
// that watch each contract.
class CMaintianOptionSnapShot : public CTZ_MarketMaintian
{
public:
    CMaintianOptionSnapShot();
    ~CMaintianOptionSnapShot() override;

    void OnTimer(int reserved) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    void OnRspSubscribe(const MDAPI_AnsSubscription* answer) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3,
                char* list4, char* list5) override;
    // Drops a window's interest in some or all codes, then cancels what nobody watches.
    int ReSubscribeWnd(HWND hwnd, char* codes, int count) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    virtual void NotifyCodeWnd(const std::vector<std::string>& keys, HWND hwnd);
    virtual void ConvertRecord(const ApiOptionSnapshotRecord& from, OptionSnapshotRecord& to);
    virtual int SendSubscribe();

    std::int64_t SubscriptionIdentity() const { return m_identity.load(); }
    bool IsSubscribed() const { return m_subscribed.load() != 0; }

private:
    struct Registration
    {
        MarketCodeItem item;
        std::vector<HWND> windows;
    };

    int SubscribeNewCodes(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void ReSubscribeAll();
    // Callers that hold the registration lock may call it: the retry lock nests inside.
    void PutIntoRetry(const std::vector<MarketCodeItem>& items, const std::vector<std::string>& keys);
    void LogCodes(int level, const char* format, int subType, const MarketCodeItem* items, int count);
    void LogRecord(const ApiOptionSnapshotRecord& record, const std::string& code);

    std::map<std::string, Registration> m_registrations;
    CRITICAL_SECTION m_registrationLock;
    std::map<HWND, std::vector<std::string>> m_windows;   // window -> keys of its latest request
    CRITICAL_SECTION m_windowLock;
    std::atomic<std::int64_t> m_identity{0};
    std::atomic<int> m_subscribed{0};
    std::atomic<int> m_identityHeard{0};   // the first answer's identity is kept
    std::map<std::string, ApiOptionSnapshotRecord> m_cache;
    CRITICAL_SECTION m_cacheLock;
    std::map<std::string, MarketCodeItem> m_retryList;
    CRITICAL_SECTION m_retryLock;
};
