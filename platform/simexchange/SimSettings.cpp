/*
 * Builds the account and site lists that each default-constructed SimSettings starts with,
 * returned by value so that changing one object's lists leaves later defaults alone.
 */
#include "SimSettings.h"

#include "Account.h"

namespace sim {

std::vector<DemoAccountSetting> SimSettings::defaultAccounts()
{
    // Rows fill the fields by position: reordering account and password in the struct would still
    // compile but swap them.
    return {
        {kAccountNormal, "880001", "111111", "模拟普通客户", 10000000.0},
        {kAccountCredit, "880002", "222222", "模拟信用客户", 5000000.0},
        {kAccountFutures, "880003", "333333", "模拟期货客户", 5000000.0},
        {kAccountOption, "880004", "444444", "模拟期权客户", 2000000.0},
    };
}

std::vector<Site> SimSettings::defaultSites()
{
    // Written out by hand as 0 to kMarketCount - 1, so a new market must be added here too.
    const std::vector<int> all = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    // The false rows, 7704 and 7804, refuse connections until setSiteUp() raises them.
    return {
        {"127.0.0.1", 7701, "模拟行情主站", SiteKind::Market, 5, true, all},
        {"127.0.0.1", 7702, "模拟行情备站", SiteKind::Market, 30, true, all},
        {"127.0.0.1", 7703, "模拟行情慢站", SiteKind::Market, 450, true, all},
        {"127.0.0.1", 7704, "模拟行情断站", SiteKind::Market, 5, false, all},
        {"127.0.0.1", 7705, "模拟沪深行情站", SiteKind::Market, 10, true, {0, 1}},
        {"127.0.0.1", 7801, "模拟交易主站", SiteKind::Trade, 5, true, {}},
        {"127.0.0.1", 7802, "模拟交易备站", SiteKind::Trade, 30, true, {}},
        {"127.0.0.1", 7803, "模拟交易慢站", SiteKind::Trade, 450, true, {}},
        {"127.0.0.1", 7804, "模拟交易断站", SiteKind::Trade, 5, false, {}},
    };
}

} // namespace sim
