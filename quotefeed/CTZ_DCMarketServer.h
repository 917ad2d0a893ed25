#pragma once

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/baseutil/CRWLock.h"
#include "platform/quotewire/MDApiRecords.h"
#include "platform/win32/CriticalSection.h"
#include "platform/win32/Win32Types.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CTZ_MarketMaintian;

// One connection of the market-data library to the servers of one market type: its API
// service, its site list, its maintainers and its fast (250 ms) and slow (5 s) workers.
// The server's id is its service handle. Subclasses name the maintainers of their market.
class CTZ_DCMarketServer
{
public:
    CTZ_DCMarketServer(TZDCMARKET_TYPE marketType, const char* serverName);
    virtual ~CTZ_DCMarketServer();
    CTZ_DCMarketServer(const CTZ_DCMarketServer&) = delete;
    CTZ_DCMarketServer& operator=(const CTZ_DCMarketServer&) = delete;

    // Creates the service, the maintainers and the workers; 1 success, 0 no service.
    int Init();
    int SetServerList(const CTZDCMarketServerInfo* infos, int count, int start);
    int AddServerInfo(const CTZDCMarketServerInfo* infos, int count);
    int DelServerInfo(const CTZDCMarketServerInfo* info);

    // A request that comes while the server is not ready for it (the link down or not logged
    // in yet, the market's code table not come) is kept, answered 0, and sent at the first
    // fast pass at which the server is ready; one kept longer than KEPT_REQUEST_MS, or kept
    // when the server ends, is failed to its window.
    int ReqData(MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4, char* list5);
    static constexpr std::int64_t KEPT_REQUEST_MS = 30000;
    std::size_t KeptRequestCount() const;
    int GetData(int dataType, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick);
    int GetETFInfo(char*& head, char*& list, int reserved, char* code, int market);
    int GetAllETFInfo(char*& out, int& count, int reserved);

    // The state code of the service status: 1 usable, 6 connecting, 5 lost. False (state
    // unchanged) for a status that has no code.
    bool GetState(int& state) const;
    // Hands the login answer's table to the maintainers. A site that serves none of this
    // server's markets is left at the next fast pass, as a dead one is, and not chosen again.
    void SetServedMarkets(const std::int32_t* table);
    // Whether a login answer of the site said that it serves none of this server's markets.
    bool SiteServesNothing(const CTZDCMarketServerInfo& site) const;
    // Disconnects, stops the workers and deletes the maintainers; always 0. Not on a worker.
    int End();

    // The slots of the API callbacks.
    virtual void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                           const char* msg, int msgLen);
    virtual void OnRspSubscribe(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* answer,
                                const char* msg, int msgLen);
    virtual void OnEvent(const MDAPI_ConnectEvent* event, const char* msg, void* reserved);
    virtual void CreateMaintian();
    // One pass of the fast worker (at most every 250 ms) and of the slow worker.
    virtual void OnFastTimer();
    virtual void OnSlowTimer();
    virtual void DataTypeToApiKind(int dataType, int& apiKind);
    virtual void ApiKindToDataType(int apiKind, int& dataType, int subKind);

    int ServiceHandle() const { return m_serviceHandle; }
    TZDCMARKET_TYPE MarketType() const { return m_marketType; }
    const std::string& ServerName() const { return m_serverName; }
    // Copy of the site record that the last connect used; all zero before the first.
    CTZDCMarketServerInfo CurrentSite() const;
    int CurrentIndex() const { return m_currentIndex.load(); }
    int SiteCount() const;
    bool IsLoggedIn() const { return m_loggedIn.load() == 1; }
    // The maintainer of a data type, or null. Valid while the server lives and is not ending.
    CTZ_MarketMaintian* FindMaintian(int dataType) const;

    // Whether Init starts the two worker threads; tests switch them off and call the passes.
    static void SetWorkersEnabled(bool enabled);
    // The data type of the code list that the fast worker starts first.
    static int CodeListDataType(TZDCMARKET_TYPE marketType);

protected:
    // For CreateMaintian: files a maintainer under its data type with this server's service.
    void AddMaintian(CTZ_MarketMaintian* maintian);
    void AppendLoginAccountList(const std::vector<int>& dataTypes);
    void AppendWindowCheckList(const std::vector<int>& dataTypes);

private:
    // A caller's request kept until the server is ready: its head, the code bytes its
    // maintainer reads and when it came.
    struct KeptRequest
    {
        MarketRequestHead head;
        std::vector<char> codes;
        std::int64_t since;
    };

    // Whether the link is up and logged in, and whether the market's code table has come.
    bool LinkReady() const;
    bool CodeTableReady() const;
    // Whether a request of a data type waits behind another of the same type; the caller
    // holds m_keptLock.
    bool KeptOfType(int dataType) const;
    // Hands a request to its maintainer; the caller holds the maintainer-map lock.
    int RouteRequest(MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4, char* list5);
    // The fast worker's turn: sends the kept requests once the server is ready, and fails
    // those kept too long.
    void ServeKeptRequests();
    // Tells the request's window that it failed, with the reason in the log.
    void FailRequest(const MarketRequestHead& head, const char* reason);
    int Connect(int next);
    // From index on (inclusive), the first site not known to serve nothing; -1 when all are.
    // The caller holds m_sitesLock.
    int NextServingSite(int index) const;
    bool ServesOwnMarket(const std::int32_t* table) const;
    void LeaveUnservingSite();
    void StartCodeList();
    void RunFastWorker();
    void RunSlowWorker();
    void StartWorkers();
    void StopWorkers();
    void OnLoginAnswer();
    void ReUpdateAll();
    void ClearMaintians();

    int m_serviceHandle = 0;
    TZDCMARKET_TYPE m_marketType;
    std::string m_serverName;
    std::vector<CTZDCMarketServerInfo> m_sites;   // the sites of this market, in list order
    // Guards the site list: the fast worker and the API's threads read it while callers
    // change it. Never held across an API call (a disconnect waits for the event thread).
    mutable std::mutex m_sitesLock;
    std::atomic<int> m_currentIndex{0};
    MarketLoginAccount m_loginAccount;

    std::map<int, std::unique_ptr<CTZ_MarketMaintian>> m_maintians;   // data type -> maintainer
    mutable util::CRWLock m_maintianLock;
    std::vector<int> m_loginAccountList;      // get the login account after each login
    CRITICAL_SECTION m_loginAccountLock;
    std::vector<int> m_windowCheckList;       // CheckWnd every 5 s
    mutable util::CRWLock m_windowCheckLock;

    CTZDCMarketServerInfo m_currentSite;      // guarded by m_currentSiteMutex
    mutable std::mutex m_currentSiteMutex;
    HANDLE m_fastEvent = nullptr;
    std::thread m_fastWorker;
    HANDLE m_slowEvent = nullptr;
    std::thread m_slowWorker;
    std::int64_t m_lastFastTick = 0;
    std::atomic<int> m_firstConnect{1};
    std::atomic<int> m_loggedIn{0};
    std::set<std::string> m_unserving;         // "address:port" of sites serving none of our markets
    mutable std::mutex m_unservingMutex;
    std::atomic<bool> m_leaveSite{false};      // the current site serves nothing: the fast pass moves on
    std::vector<KeptRequest> m_kept;           // oldest first
    mutable std::mutex m_keptLock;             // a leaf: nothing is called while it is held
};
