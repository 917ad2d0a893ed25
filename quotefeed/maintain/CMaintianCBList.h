#pragma once

#include "include/ConvertibleBondRecords.h"
#include "platform/baseutil/CRWLock.h"
#include "platform/quotewire/MDApiReference.h"
#include "quotefeed/maintain/ListCacheMaintian.h"
#include "quotefeed/maintain/PublishedLists.h"

#include <map>
#include <string>
#include <vector>

// The convertible-bond list of the stock server (data type 1014): asked for until it
// arrives, kept as delivered and published to callers as CTZMD_struCBInfo records, listed
// bonds (kind 1) only. Built like the code lists; it fills no code table.
class CMaintianCBList : public ListCacheMaintian
{
public:
    static constexpr int LISTED_BOND = 1;

    CMaintianCBList();

    void OnTimer(int reserved) override;
    void PublishAnswer() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;
    void ReUpdateCode(int reserved) override;

    // The caller record of a delivered bond.
    static CTZMD_struCBInfo RecordOf(const MDAPI_CBItem& item);

private:
    bool HoldsData() override;
    bool ListMissing();

    std::map<int, std::vector<MDAPI_CBItem>> m_received;   // keys 0 and 1; lock R
    util::CRWLock m_receivedLock;
    std::map<int, std::map<std::string, CTZMD_struCBInfo>> m_index;   // market -> code -> record; lock I
    util::CRWLock m_indexLock;
    PublishedLists<CTZMD_struCBInfo> m_published;                      // markets 0 and 1
};
