/*
 * Forwards each exported call to the single site store, which holds the cached site lists and the
 * settings. Every function asks for the store anew and answers -1 when there is none, so callers
 * need no set-up call of their own. The getters of the settings read the store's values directly;
 * the other functions hand back the store's own result code unchanged.
 */
#include "serverpick/TZSiteSetApi.h"

#include "serverpick/CSiteSetStore.h"

#include <QWidget>

int TZ_GetMarketSiteConfig(bool& chooseFastest)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    // Without a store the output argument is left as the caller set it, so it means something only
    // after a result of 0.
    if (!store)
        return -1;
    chooseFastest = store->MarketFastest();
    return 0;
}

int TZ_GetMarketSiteInfo(char*& records, int& count, const char* xmlPath, bool release)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->GetMarketSiteInfo(records, count, xmlPath, release) : -1;
}

int TZ_GetMarketSiteInfo(std::vector<TZ_MarketInfo>& sites)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->AppendMarketSites(sites) : -1;
}

int TZ_GetTradeSiteConfig(bool& chooseFastest, bool& autoRouting)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    // Both flags are written or neither is: the check comes before the first assignment.
    if (!store)
        return -1;
    chooseFastest = store->TradeFastest();
    autoRouting = store->AutoRouting();
    return 0;
}

int TZ_GetTradeSiteInfo(char*& records, int& count, const char* xmlPath, bool release)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->GetTradeSiteInfo(records, count, xmlPath, release) : -1;
}

int TZ_GetTradeSiteInfo(std::vector<TZ_TradeInfo>& sites, int)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->AppendTradeSites(sites) : -1;
}

int TZ_UpdateMarketSiteConfig(bool chooseFastest)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->UpdateMarketSiteConfig(chooseFastest) : -1;
}

int TZ_UpdateMarketSiteInfo(char* records, int count)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->UpdateMarketSiteInfo(records, count) : -1;
}

int TZ_UpdateTradeSiteConfig(bool chooseFastest, bool autoRouting)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->UpdateTradeSiteConfig(chooseFastest, autoRouting) : -1;
}

int TZ_UpdateTradeSiteInfo(char* records, int count)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    return store ? store->UpdateTradeSiteInfo(records, count) : -1;
}

int DoModalSetSiteWnd(int accountType, int, bool& tradeChanged, bool& marketChanged, bool& reserved,
                      void* parent, bool)
{
    CSiteSetStore* store = CSiteSetStore::Instance();
    if (!store)
        return -1;
    // The cast from void* is unchecked, so parent must have been a QWidget pointer when it was
    // passed in. The dialog's change flags are filled by the store; on the -1 path above they are
    // not touched.
    return store->RunSettingsDialog(accountType, static_cast<QWidget*>(parent), tradeChanged, marketChanged,
                                    reserved);
}
