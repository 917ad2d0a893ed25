#include "fundbasket/workers/marketoperate.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/logcategories.h"
#include "include/AnswerHead.h"
#include "include/MarketTypes.h"
#include "quotefeed/TZDCMarketApi.h"

MarketOperate::MarketOperate(HWND replyWindow)
    : m_hReplyWnd(replyWindow)
{
}

MarketOperate::~MarketOperate()
{
    qCDebug(logMarket) << "delete MarketOperate";
}

int MarketOperate::marketServerId()
{
    if (m_nStockServerId.load() > 0)
        return m_nStockServerId.load();
    CTZDCMarketServerAccountInfo* list = nullptr;
    int count = 0;
    if (TZ_DCMarketGetServerAccoutInfo(list, count, 0) == 0) {
        for (int i = 0; list && i < count; ++i) {
            if (list[i].marketType == TZDCMARKET_STOCK)
                m_nStockServerId.exchange(list[i].serverId);
            else if (list[i].marketType == TZDCMARKET_HKSTOCK)
                m_nHkServerId.exchange(list[i].serverId);
        }
    }
    void* buffer = list;
    TZ_MarketReleaseData(buffer, true);
    return m_nStockServerId.load();
}

void MarketOperate::registerPanelWindow(HWND panelWindow, int panelIndex)
{
    std::lock_guard<std::mutex> lock(m_mtxPanel);
    m_hPanelWnd = panelWindow;
    m_mapPanelIndex[panelWindow] = panelIndex;
}

HWND MarketOperate::panelWindow() const
{
    std::lock_guard<std::mutex> lock(m_mtxPanel);
    return m_hPanelWnd;
}

int MarketOperate::panelIndexOf(HWND panelWindow) const
{
    std::lock_guard<std::mutex> lock(m_mtxPanel);
    const auto found = m_mapPanelIndex.find(panelWindow);
    return found == m_mapPanelIndex.end() ? -1 : found->second;
}

void MarketOperate::startOperate()
{
    qCDebug(logMarket) << "MarketOperate started, stock server" << marketServerId();
}

void MarketOperate::newMarketMessage(QByteArray msg)
{
    AnswerHead head;
    if (!DataManager::readAnswer(msg, head))
        return;
    ++m_nMarketMessages;
    qCDebug(logMarket) << "[Win Msg] Type" << head.id << "result" << head.result;
}

void MarketOperate::manualGetEtfListData()
{
    qCDebug(logMarket) << "ETF list asked for, stock server" << marketServerId();
}
