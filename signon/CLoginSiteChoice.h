#pragma once

#include "include/MarketRecords.h"
#include "platform/tradelink/TradeLinkRecords.h"
#include "platform/win32/Win32Types.h"
#include "serverpick/SiteRecords.h"
#include <QByteArray>
#include <QString>
#include <vector>

// The site choice of the login dialog: the market-data servers of the four markets on the
// preferred or fastest market site, the trade server of the account type on its preferred
// site, the speed tests that rate the sites, and the switch of the trade link to the site
// of an account's back-end subsystem. The preferred sites are written back to the site list.
class CLoginSiteChoice
{
public:
    // The servers of one market: the records handed to the market-data library.
    struct MarketList
    {
        std::vector<CTZDCMarketServerInfo> servers;
        int start = 0;
    };

    CLoginSiteChoice();
    ~CLoginSiteChoice();
    CLoginSiteChoice(const CLoginSiteChoice&) = delete;
    CLoginSiteChoice& operator=(const CLoginSiteChoice&) = delete;

    void LoadMarketSites(const QByteArray& sitePath);
    void BuildMarketLists();
    void CreateMarketServers();
    void SpeedTestMarketSites(HWND window);
    // The market speed answer (message 1036); only a head of result 0 and type 31012 counts.
    void OnMarketSpeedAnswer(const AnswerHead& head);
    bool ChooseFastestMarketSite();
    void SaveMarketPreferred(const CTZDCMarketServerInfo& record);
    // The stock server's link once it is up: on the start site, or on the one the market-data
    // library moved on to when the start site did not answer. Then told names both sites
    // (empty when the start site answered), the site that answered becomes the preferred
    // one, and the result is true; false while the link is not up yet.
    bool CheckMarketStartSite(QString& told);

    void LoadTradeSites(const QByteArray& sitePath);
    // Rebuilds the trade records of the type and creates its trade server; a server of the
    // type with a logged-in account is taken as it stands instead, on its own site. False
    // when the type has no site.
    bool SelectTradeSites(int accountType);
    // True when a trade speed test was started.
    bool SpeedTestTradeSites(HWND window);
    // The trade speed answer (message 1035); only a head of result 0 and type 41000 counts.
    void OnTradeSpeedAnswer(const AnswerHead& head);
    bool EndTradeServerIfIdle(int serverId);
    void SaveTradePreferred(const CTZDCTradeServerInfo& record);
    bool SwitchToSubsystemSite(const QString& code, bool fastest);
    // False also when the server in use keeps a logged-in account and was not replaced.
    bool LinkTradeSite(const CTZDCTradeServerInfo& record, int index);

    // The server room that the trade sites are taken from before a preferred site names one.
    static QString defaultServerRoom();

    std::vector<TZ_MarketInfo> marketSites;
    bool chooseFastestMarket = false;
    bool marketPreferredFound = false;
    MarketList stockList;      // 10211
    MarketList futuresList;    // 10212
    MarketList optionList;     // 10213
    MarketList hongKongList;   // 10214

    char* tradeSiteBuffer = nullptr;   // every trade site, as the site library hands them out
    int tradeSiteCount = 0;
    bool chooseFastestTrade = false;
    bool autoRouting = false;
    std::vector<CTZDCTradeServerInfo> tradeServers;   // the sites of accountType
    QString serverRoom;
    int tradeServerId = -1;
    int accountType = 0;
    bool futuresLogin = false;

private:
    const TZ_TradeInfo* tradeSites() const;
    MarketList* marketLists(int index);
    void releaseTradeSites();
    // A failed write of the site list is shown (once) and logged.
    void TellWriteFailure(int result, const char* what);
    bool writeFailureTold = false;
    // The trade server of the type with a logged-in account; -1 when there is none.
    static int LoggedInServerOfType(int type);
};
