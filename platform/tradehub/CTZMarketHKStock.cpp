/*
 * Adds basic information with its own kept array to the base market object, and refuses snapshot
 * requests that name no window. GetHKStockBasioInfo fills the array and basicInfo searches it, so
 * the load has to come first.
 */
#include "platform/tradehub/CTZMarketHKStock.h"

#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "quotefeed/TZDCMarketApi.h"
#include <cstring>

CTZMarketHKStock::CTZMarketHKStock()
    : CTZMarketBase(TZDCMARKET_HKSTOCK, DATATYPE_HKSTOCK_CODELIST, DATATYPE_HKSTOCK_SNAPSHOT,
                    static_cast<int>(sizeof(CTZDCM_struHKStockMarketData)))
{
}

CTZMarketHKStock::~CTZMarketHKStock()
{
    void* raw = m_pHKStockBasicInfo;
    TZ_MarketReleaseData(raw, true);
}

int CTZMarketHKStock::GetHKStockBasioInfo(int serverId)
{
    // load takes no server id, so the given one is lent through m_nMarketServerId. With own 3 and
    // serverId 7 the load runs under 7 and 3 is put back; with own -1 the 7 stays.
    const int own = m_nMarketServerId;
    if (serverId > 0)
        m_nMarketServerId = serverId;
    char* block = reinterpret_cast<char*>(m_pHKStockBasicInfo);
    const int got = load(DATATYPE_HKSTOCK_BASICINFO, block, m_nHKStockBasicInfoCount, nullptr, 0);
    m_pHKStockBasicInfo = reinterpret_cast<CTZDCM_HKStockBasicInfoData*>(block);
    if (serverId > 0 && own >= 0)
        m_nMarketServerId = own;
    return got;
}

const CTZDCM_HKStockBasicInfoData* CTZMarketHKStock::basicInfo(const char* code) const
{
    // A null code or an unloaded array ends the loop at once. The result points into the array, so
    // it must not be held across another load.
    for (int i = 0; code && m_pHKStockBasicInfo && i < m_nHKStockBasicInfoCount; ++i)
        if (std::strncmp(m_pHKStockBasicInfo[i].code, code, sizeof m_pHKStockBasicInfo[i].code) == 0)
            return &m_pHKStockBasicInfo[i];
    return nullptr;
}

int CTZMarketHKStock::ReqMarketSnapShot(HWND window, const char* code, int market, int reserved)
{
    return window ? CTZMarketBase::ReqMarketSnapShot(window, code, market, reserved) : -1;
}

int CTZMarketHKStock::ReqMarketSnapShot(HWND window)
{
    return window ? CTZMarketBase::ReqMarketSnapShot(window) : -1;
}
