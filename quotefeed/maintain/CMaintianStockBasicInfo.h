#pragma once

#include "platform/baseutil/CRWLock.h"
#include "quotefeed/maintain/ListCacheMaintian.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// Basic information of the stock server (Shanghai and Shenzhen, data type 1036): once the
// server is logged in it asks for every served market that has not answered yet, keeps the
// answer per market as caller records and hands all of them out. The futures and options
// basic information are the same design with their own markets and records.
class CMaintianStockBasicInfo : public ListCacheMaintian
{
public:
    static constexpr int BACKOFF_STEP_MS = 500;

    // Where the stock, futures and options basic information differ.
    struct BasicInfoKind
    {
        const char* tag;
        int dataType;
        int apiKind;
        int marketClass;
        std::vector<int> markets;                   // in request order
        std::map<int, const char*> marketNames;     // of the request lines
        const char* word;                           // "现货", "期货", "期权"
        const char* noneServed;                     // end of the none-served line
        const char* callName;                       // the API call in its log lines
        int (*request)(int service, const std::int32_t* markets, int count);
        std::size_t apiRecordSize;
        std::size_t callerRecordSize;
        // One API record into one zeroed caller record.
        void (*convert)(const char* apiRecord, char* callerRecord);
        // The log line of one stored caller record.
        void (*logRecord)(const char* tag, const char* callerRecord);
    };

    CMaintianStockBasicInfo();

    void OnTimer(int reserved) override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;
    void ReUpdateBasic(int reserved) override;

    // Converts the API records of each market (market -> records one behind the other), stores
    // them and tells the windows.
    virtual void SaveRecord(const std::map<int, std::vector<char>>& apiRecords);

protected:
    explicit CMaintianStockBasicInfo(const BasicInfoKind& kind);

private:
    bool HoldsData() override;
    bool AnyMarketDue();
    std::vector<int> MarketsToAsk();
    std::size_t CachedCount();

    BasicInfoKind m_kind;
    std::map<int, int> m_counts;                  // market -> records of its last answer; count lock
    util::CRWLock m_countLock;
    std::map<int, std::vector<char>> m_cache;     // market -> caller records; cache lock
    util::CRWLock m_cacheLock;
};
