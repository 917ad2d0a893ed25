/*
 * Adds to the base market object a snapshot request that sends both request lists in one call, and
 * a kept array of basic information.
 */
#include "platform/tradehub/CTZMarketOption.h"

#include "quotefeed/TZDCMarketApi.h"

CTZMarketOption::CTZMarketOption()
    : CTZMarketBase(TZDCMARKET_OPTION, DATATYPE_OPTION_CODELIST, DATATYPE_OPTION_SNAPSHOT,
                    static_cast<int>(sizeof(OptionSnapshotRecord)))
{
}

CTZMarketOption::~CTZMarketOption()
{
    void* raw = m_pOptionBasicInfo;
    TZ_MarketReleaseData(raw, true);
}

int CTZMarketOption::ReqMarketSnapShot(HWND window)
{
    return sendSnapshotRequest(window, m_pReqList, m_nReqListCount, m_pReqList2, m_nReqList2Count);
}

int CTZMarketOption::GetMarketBasicInfo()
{
    // load may replace the block through its reference, so the pointer is written back whatever
    // the result.
    char* block = reinterpret_cast<char*>(m_pOptionBasicInfo);
    const int got = load(DATATYPE_OPTION_BASICINFO, block, m_nOptionBasicInfoCount, nullptr, 0);
    m_pOptionBasicInfo = reinterpret_cast<CTZDCM_OptionBasicInfoData*>(block);
    return got;
}
