#pragma once

#include "quotefeed/maintain/ListCacheMaintian.h"

#include <mutex>
#include <vector>

// Basic information of the Hong Kong server (data type 1035). Keeps the API records of the
// last answer, whose round lots also fill MarketSingleton's Hong Kong table, and a published
// copy of caller records. The answer lock guards both, for the data thread that replaces them
// and for the callers that read them.
class CMaintianHKStockBasicInfo : public ListCacheMaintian
{
public:
    static constexpr int BACKOFF_STEP_MS = 500;
    static constexpr int HK_MARKET = 8;

    CMaintianHKStockBasicInfo();

    void OnTimer(int reserved) override;
    void PublishAnswer() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;
    void ReUpdateBasic(int reserved) override;

private:
    bool HoldsData() override;
    std::size_t HeldCount() const;
    std::vector<char> ReadRecords(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data);

    mutable std::recursive_mutex m_answerLock;
    std::vector<char> m_records;     // API records of the last answer, 256 bytes each
    std::vector<char> m_published;   // caller records, 240 bytes each
};
