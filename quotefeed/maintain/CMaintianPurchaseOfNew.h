#pragma once

#include "include/NewIssueRecords.h"
#include "quotefeed/maintain/ListCacheMaintian.h"

#include <atomic>
#include <map>
#include <mutex>
#include <vector>

// The new issues open for subscription in Shenzhen and Shanghai (data type 1033 on the stock
// server). A market is asked for until it has answered, with records or with "no data".
// The list lock guards the market lists, the publish lock the stored and the published copy,
// for the data thread that replaces them and the callers that read them.
class CMaintianPurchaseOfNew : public ListCacheMaintian
{
public:
    static constexpr int FLAG_COUNT = 32;

    CMaintianPurchaseOfNew();

    void OnTimer(int reserved) override;
    void PublishAnswer() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

private:
    bool HoldsData() override;
    using Lists = std::map<int, std::vector<CTZDCM_PurchaseOfNewData>>;

    bool AnyListEmpty();
    void SetAsked(int market, int flag);
    bool StillToAsk(int market);
    Lists ReadGroups(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data);

    Lists m_lists;                                 // list lock
    std::mutex m_listLock;
    std::vector<CTZDCM_PurchaseOfNewData> m_stored;      // publish lock
    std::vector<CTZDCM_PurchaseOfNewData> m_published;   // publish lock
    mutable std::recursive_mutex m_publishLock;
    std::atomic<int> m_toAsk[FLAG_COUNT];          // 1: the market is to be asked; 0: it answered
};
