#pragma once

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "platform/baseutil/CRWLock.h"
#include "platform/quotewire/MDApiRecords.h"
#include "quotefeed/MarketSpeedTester.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CTZ_DCMarketServer;

// The market-data library's one object per process: the servers by id, the code tables that
// the caches look codes up in, and the dispatch of the API's callbacks.
// Lock order: server map -> a server's locks -> maintainers' locks -> code tables (leaves).
class MarketSingleton
{
public:
    // code key -> entry; every request looks up each of its codes, so hashed
    using CodeTable = std::unordered_map<std::string, MarketCodeItem>;
    using CodeLists = std::map<int, std::vector<MarketCodeItem>>;    // market number -> list
    using HKBasicRecord = std::array<char, 256>;
    // Makes the server object of a market type (tests put servers of their own together).
    using ServerFactory = std::function<CTZ_DCMarketServer*(TZDCMARKET_TYPE type, const char* serverName)>;

    static constexpr int STATE_NOT_SET_UP = -1;
    static constexpr int STATE_CALLBACKS = 1;
    static constexpr int STATE_STARTED = 2;

    static MarketSingleton* GetInstance();
    ~MarketSingleton();
    MarketSingleton(const MarketSingleton&) = delete;
    MarketSingleton& operator=(const MarketSingleton&) = delete;

    // The exports' bodies.
    bool Start();
    void Stop();
    int CreateServer(TZDCMARKET_TYPE type, const CTZDCMarketServerInfo* infos, int count, int start);
    int EndServer(int id);
    int GetLinkServer(int id, CTZDCMarketServerInfo& info);
    int GetAllLinkServer(CTZDCMarketServerInfo*& infos, int*& states, int& count);
    int GetServerState(int id, int& state);
    int GetServerAccoutInfo(CTZDCMarketServerAccountInfo*& infos, int& count, int id);
    int SendReqData(int id, char* head, char* codes, char* list2, char* list3, char* list4, char* list5);
    int GetMaintianData(int id, int dataType, char*& out, int& count, int reserved, char* codes, int codeCount,
                        TZ_ENUM_TICKDATA tick);
    int ETFInfo(int id, char* code, int market, char*& head, char*& list, int reserved);
    int AllETFInfo(int id, char*& out, int& count, int reserved);
    int AddServerInfo(TZDCMARKET_TYPE type, const CTZDCMarketServerInfo* infos, int count);
    int DelServerInfo(TZDCMARKET_TYPE type, const CTZDCMarketServerInfo* info);
    int GetHKStockRoundLot(int market, const std::string& code);

    // Code tables, read by the caches.
    bool FindStockCode(const std::string& key, MarketCodeItem* out);
    bool FindFutureCode(const std::string& key, MarketCodeItem* out);
    bool FindOptionCode(const std::string& key, MarketCodeItem* out);
    bool FindHKStockCode(const std::string& key, MarketCodeItem* out);
    // Entries of a table: 1 futures, 2 options, 3 Hong Kong, any other value the stock table.
    int GetCodeCount(int marketClass);
    void SetStockCodeTable(const CodeLists& lists);
    void SetFutureCodeTable(const CodeLists& lists);
    void SetOptionCodeTable(const CodeLists& lists);
    void SetHKStockCodeTable(const CodeLists& lists);
    void SetHKStockBasicTable(const char* records, int count);
    // Empties the four code tables, as before the first code list (the library's end; tests).
    void ClearCodeTables();
    // A login answer's served-market table for every maintainer of the server of that id.
    void SetServedMarkets(int serviceHandle, const std::int32_t* table);

    int State() const { return m_state; }
    // The site speed test behind the three speed exports.
    MarketSpeedTester& SpeedTester() { return m_speedTester; }
    // Null goes back to the servers of the four markets.
    static void SetServerFactory(ServerFactory factory);
    // The server name of a market type ("现货行情" ...), or null for an unknown type.
    static const char* ServerNameOf(int type);

    // The API's callbacks.
    static void OnApiData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data,
                          const char* msg, int msgLen, void* reserved);
    static void OnApiLog(int type, const char* text, void* spare1, void* spare2);
    static void OnApiEvent(const MDAPI_ConnectEvent* event, const char* msg, void* a3, void* a4);

private:
    struct LockedTable
    {
        CodeTable entries;
        util::CRWLock lock;
    };

    MarketSingleton() = default;
    static CTZ_DCMarketServer* MakeServer(TZDCMARKET_TYPE type, const char* serverName);
    CTZ_DCMarketServer* FindServer(int id) const;          // caller holds the server-map lock
    CTZ_DCMarketServer* FindServerOfType(int type) const;  // caller holds the server-map lock
    void EndAllServers();
    static bool FindIn(LockedTable& table, const std::string& key, MarketCodeItem* out);
    static void StoreIn(LockedTable& table, const CodeLists& lists, bool replace);

    std::map<int, std::unique_ptr<CTZ_DCMarketServer>> m_servers;   // server id -> server
    mutable util::CRWLock m_serverLock;
    std::atomic<int> m_state{STATE_NOT_SET_UP};
    LockedTable m_stockCodes;
    LockedTable m_futureCodes;
    LockedTable m_optionCodes;
    LockedTable m_hkCodes;
    std::map<std::string, HKBasicRecord> m_hkBasic;
    util::CRWLock m_hkBasicLock;
    MarketSpeedTester m_speedTester;
};
