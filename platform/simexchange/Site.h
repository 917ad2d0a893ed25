#pragma once

#include "SimTypes.h"
#include <string>
#include <vector>

namespace sim {

enum class SiteKind { Market, Trade };

// One market-data or trade site of the simulation's site table.
struct Site
{
    std::string address;          // "127.0.0.1"
    int port = 0;
    std::string name;             // UTF-8, "模拟行情主站"
    SiteKind kind = SiteKind::Market;
    int delayMs = 0;              // answer delay of the site (connect, login, requests)
    bool up = true;               // a down site refuses connections
    std::vector<int> markets;     // market sites: the TZ_ENUM_MARKET numbers served; trade sites: empty
    bool silent = false;          // a hung site: its links stay open but nothing comes back,
                                  // and a connect to it gets no answer
};

// Result of SimExchange::connect.
struct ConnectResult
{
    bool ok = false;
    LinkId link = 0;              // valid when ok
    int delayMs = 0;              // the site's delay (what a speed test measures)
    std::string text;             // UTF-8 refusal text when not ok
};

enum class LinkEventKind {
    Lost,                         // the site went down or the link was dropped; the link is dead
};

struct LinkEvent
{
    LinkEventKind kind = LinkEventKind::Lost;
    LinkId link = 0;
    std::string text;             // UTF-8, "连接已断开"
};

} // namespace sim
