/*
 * Collects the ticker's index codes in the order they are added.
 */
#include "frame/TZ_QMarketData.h"

#include <cstring>

TZ_QMarketData::TZ_QMarketData() : QWidget(nullptr)
{
}

void TZ_QMarketData::AddIndexCode(const char* code, int market)
{
    IndexCode entry{};
    // The zeroed entry and the size less one keep the code terminated: longer codes are cut, and a
    // null code leaves it empty.
    if (code)
        std::strncpy(entry.code, code, sizeof(entry.code) - 1);
    entry.market = market;
    m_codes.append(entry);
}

bool TZ_QMarketData::UpdateServerId()
{
    // no stock market-data server is known to the ticker yet
    m_serverId = -1;
    return false;
}

void TZ_QMarketData::ReqIndexData()
{
    if (m_serverId == -1 && !UpdateServerId())
        return;
    ++m_requests;
}
