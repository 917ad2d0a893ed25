#pragma once

#include "platform/win32/CriticalSection.h"
#include "serverpick/SiteRecords.h"
#include <string>
#include <vector>

class QWidget;
class TiXmlDocument;

// The process's copy of the site list file "TZSiteSet.xml": the market and trade sites and
// the three switches. Each list is read once, on the first call that finds it empty; the
// updates replace a list in full and rewrite its elements in the file, leaving every
// other element as it was. The file and its top-level elements come with the
// installation: nothing here creates them.
class CSiteSetStore
{
public:
    // The one store of the process, created on first use; null when it cannot be made.
    static CSiteSetStore* Instance();

    int GetMarketSiteInfo(char*& records, int& count, const char* xmlPath, bool release);
    int GetTradeSiteInfo(char*& records, int& count, const char* xmlPath, bool release);
    int AppendMarketSites(std::vector<TZ_MarketInfo>& sites) const;
    int AppendTradeSites(std::vector<TZ_TradeInfo>& sites) const;

    bool MarketFastest() const { return m_marketFastest; }
    bool TradeFastest() const { return m_tradeFastest; }
    bool AutoRouting() const { return m_autoRouting; }

    int UpdateMarketSiteInfo(const char* records, int count);
    int UpdateTradeSiteInfo(const char* records, int count);
    int UpdateMarketSiteConfig(bool chooseFastest);
    int UpdateTradeSiteConfig(bool chooseFastest, bool autoRouting);

    // Runs the communication settings dialog modally and reports what it wrote back.
    int RunSettingsDialog(int accountType, QWidget* parent, bool& tradeChanged, bool& marketChanged,
                          bool& reserved);

    // Forgets the lists, the paths and the switches, as a new process would start.
    void Reset();

    ~CSiteSetStore();

private:
    CSiteSetStore();

    int LoadMarketSites(const char* xmlPath);
    int LoadTradeSites(const char* xmlPath);
    int WriteMarketSites();
    int WriteTradeSites();
    int WriteMarketSwitch();
    int WriteTradeSwitches();

    CRITICAL_SECTION m_loadLock;
    std::vector<TZ_TradeInfo> m_tradeSites;    // load order
    std::vector<TZ_MarketInfo> m_marketSites;  // load order
    std::string m_tradePath;                   // remembered by the first trade load
    std::string m_marketPath;                  // remembered by the first market load
    bool m_marketFastest = true;
    bool m_tradeFastest = true;
    bool m_autoRouting = true;
};
