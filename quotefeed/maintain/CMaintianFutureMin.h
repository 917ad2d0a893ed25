#pragma once

#include "include/FutureRecords.h"
#include "include/SeriesRecords.h"
#include "platform/quotewire/MDApiStreamRecords.h"
#include "quotefeed/CTZ_MarketMaintian.h"
#include "quotefeed/maintain/WindowRegistrations.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// Minute series of futures contracts (data type 1202 on the futures server). Every request
// asks again for the contracts it names, so a window refreshes its series by asking; a point
// of a known minute replaces the stored one.
class CMaintianFutureMin : public CTZ_MarketMaintian
{
public:
    CMaintianFutureMin();
    ~CMaintianFutureMin() override;

    void OnTimer(int reserved) override;
    void NotifyWnd(HWND hwnd) override;
    void CheckWnd() override;
    void ClearCache() override;
    void ReUpdate() override;
    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override;
    int ReqData(int loggedIn, int apiKind, MarketRequestHead* head, char* codes, char* list2, char* list3, char* list4,
                char* list5) override;
    int GetData(int apiKind, char*& out, int& count, int reserved, char* codes, int codeCount,
                TZ_ENUM_TICKDATA tick) override;

    virtual void ConvertRecord(const MDAPI_FutureMin* point, CTZDCM_struFutureMinData* out);
    virtual void SaveAnswer(const MDAPI_FutureMin* point);

private:
    int Request(HWND hwnd, int start, const std::vector<MarketCodeItem>& items);

    WindowRegistrations m_windows;     // window -> known contracts of its last request
    std::map<std::string, std::vector<MDAPI_FutureMin>> m_cache;   // code key -> points in order of first arrival
    mutable std::mutex m_cacheLock;
};
