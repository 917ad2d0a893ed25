#pragma once

#include "include/ETFRecords.h"
#include "platform/baseutil/CRWLock.h"
#include "quotefeed/maintain/ListCacheMaintian.h"

#include <map>
#include <string>
#include <vector>

struct MDAPI_AnsETF;

// The creation/redemption lists of the Shenzhen and Shanghai ETFs (data type 1031 on the
// stock server): every fund's head and components as the library's records, by code key.
// Asked for while the store is empty, and again after a reconnect or when the server reports
// that the lists changed.
class CMaintianETFList : public ListCacheMaintian
{
public:
    static constexpr int START_INTERVAL_MS = 1000;

    // One fund as the API delivered it: its head record and its component records.
    struct DeliveredFund
    {
        std::vector<char> head;
        std::vector<std::vector<char>> components;
    };
    using DeliveredFunds = std::map<std::string, DeliveredFund>;   // code key -> fund

    CMaintianETFList();

    void OnTimer(int reserved) override;
    void ClearCache() override;
    void ReUpdate() override;
    void UpdateETFList() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;
    int GetETFInfo(int apiKind, char*& head, char*& list, int reserved, char* code, int market) override;

    // Stores the funds of one answer, replacing the funds it carries, and tells the windows.
    virtual void SaveAnswer(const DeliveredFunds& shenzhen, const DeliveredFunds& shanghai);

    // The library's records of a delivered head or component (Shenzhen or Shanghai layout).
    static CTZMD_struETFRedemptionHead HeadOfShenzhen(const char* apiHead);
    static CTZMD_struETFRedemptionHead HeadOfShanghai(const char* apiHead, const char* name);
    static CTZMD_struETFRedemptionCodeList ComponentOfShenzhen(const char* apiComponent);
    static CTZMD_struETFRedemptionCodeList ComponentOfShanghai(const char* apiComponent);

private:
    bool HoldsData() override;
    struct Fund
    {
        CTZMD_struETFRedemptionHead head;
        std::vector<CTZMD_struETFRedemptionCodeList> components;
    };

    bool StoreEmpty();
    // The funds of one group into the map of its market; false (logged) when the group does
    // not hold what it declares.
    bool ReadGroup(const MDAPI_AnsETF& group, DeliveredFunds& funds);
    void Store(const std::string& key, Fund fund, const char* replacedLine);

    std::map<std::string, Fund> m_store;   // code key -> fund; store lock
    util::CRWLock m_storeLock;
};
