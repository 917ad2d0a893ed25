/*
 * Drives the login dialog against a simulated back end and checks which market and trade sites it
 * picks, links, saves as preferred and reports to the user. A test first shapes the site list
 * file, the switches or the logged-in accounts, because the dialog takes its choices from them
 * when it opens. It then moves time on with advanceUntil, or fires one dialog timer by hand with
 * tick, and compares the dialog's state with the site list read back. Preferred sites live in that
 * list, so a choice made by one dialog carries over to the next one opened in the same test.
 */
#include "LoginTestSupport.h"

#include "include/WindowMessageIds.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradelink/TradeLink.h"
#include "platform/tradelink/simulation/TradeLinkSimulation.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "serverpick/TZSiteSetApi.h"
#include "signon/SubsystemNameTable.h"
#include <QComboBox>
#include <array>
#include <QFile>
#include <cstring>
#include <functional>

using namespace logintest;

namespace {

class SiteChoiceTest : public LoginTest
{
protected:
    // Rewrites the installation's site list through edit.
    void editSiteList(const std::function<void(QString&)>& edit)
    {
        // A failed ASSERT returns from this helper alone: it marks the test as failed, but the
        // calling test goes on with the list as it was.
        const QString path = configFolder() + "/TZSiteSet.xml";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString xml = QString::fromUtf8(file.readAll());
        file.close();
        edit(xml);
        // The file is closed after reading so that it can be opened again for writing, and
        // truncated so that no tail of the old text remains when the edited one is shorter.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(xml.toUtf8());
    }

    // The installation's market sites without a preferred one.
    void dropMarketPreference()
    {
        editSiteList([](QString& xml) {
            // The match needs port 7701 with its mark set. If the text differs, replace changes
            // nothing and reports nothing.
            xml.replace("Port=\"7701\" UsingType=\"0\" PreConnect=\"1\"", "Port=\"7701\" UsingType=\"0\" PreConnect=\"0\"");
        });
    }

    // The installation's market sites with the one of this port preferred alone.
    void preferMarketPort(int port)
    {
        editSiteList([port](QString& xml) {
            // Clears the mark throughout the file, whatever kind of site carries it. This has to
            // come first: the text searched for next contains PreConnect="0", so a site that was
            // already preferred would not be found otherwise.
            xml.replace("PreConnect=\"1\"", "PreConnect=\"0\"");
            const QString site = QString("Port=\"%1\" UsingType=\"0\" PreConnect=\"0\"").arg(port);
            ASSERT_TRUE(xml.contains(site));
            xml.replace(site, QString("Port=\"%1\" UsingType=\"0\" PreConnect=\"1\"").arg(port));
        });
    }

    // Speed results of the market sites by port: {port, delay, rating}.
    void giveMarketSpeeds(KZ_QLoginDialog& dialog, const std::vector<std::array<int, 3>>& results)
    {
        // Results of an earlier call are dropped, so that the dialog sees just the sites named in
        // this one.
        market.speedResults.clear();
        for (const auto& r : results) {
            SpeedTestRecord record;
            std::memset(&record, 0, sizeof record);
            // The result carries the dialog's own record of the site, found by port. A port that
            // is not in the stock list leaves the server part zeroed.
            for (const auto& server : dialog.siteChoice().stockList.servers)
                if (server.port == r[0])
                    record.server = server;
            record.delay = r[1];
            record.rating = r[2];
            market.speedResults.push_back(record);
        }
        AnswerHead head;
        std::memset(&head, 0, sizeof head);
        head.size = 237;
        head.id = DATATYPE_MARKET_SPEED;
        // SendMessage returns after the window has handled the message, so the head may live on
        // the stack and the caller can click login straight away.
        SendMessage(win32::handleOf(&dialog), WM_MARKET_SPEED_RESULT, reinterpret_cast<WPARAM>(&head), 0);
    }

    static std::vector<int> preferredMarketPorts()
    {
        std::vector<TZ_MarketInfo> sites;
        TZ_GetMarketSiteInfo(sites);
        std::vector<int> ports;
        for (const auto& site : sites)
            if (site.PreConnect == 1)
                ports.push_back(site.Port);
        return ports;
    }

    // The account type has to be part of the filter because types share port numbers: 7801 is a
    // preferred port for both 10111 and 10112.
    static std::vector<int> preferredTradePorts(int accountType)
    {
        std::vector<TZ_TradeInfo> sites;
        TZ_GetTradeSiteInfo(sites, 0);
        std::vector<int> ports;
        for (const auto& site : sites)
            if (site.AccountType == accountType && site.PreConnect == 1)
                ports.push_back(site.Port);
        return ports;
    }

    static CTZDCTradeServerInfo linkedSite(KZ_QLoginDialog& dialog)
    {
        CTZDCTradeServerInfo site;
        // Zeroed first, so that port 0 and an empty trading center come back if the call fills in
        // nothing.
        std::memset(&site, 0, sizeof site);
        TZ_DCTradeGetLinkServer(dialog.siteChoice().tradeServerId, site);
        return site;
    }

    // Finds the trade server through the library's own list, so it works before a dialog exists.
    // Gives -1 when no server has the type, and the last one listed when several do.
    static int serverOfType(int accountType)
    {
        CTZDCTradeServerAccountInfo* list = nullptr;
        int count = 0;
        int id = -1;
        TZ_DCTradeGetServerAccoutInfo(list, count, 0, nullptr);
        for (int i = 0; list && i < count; ++i)
            if (list[i].accountType == accountType)
                id = list[i].serverId;
        // The list belongs to the library and is handed back here. The id was copied out before,
        // so nothing refers to the list afterwards.
        TZ_DCTrade_ReleasePointer(list, true);
        return id;
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lets the trade speed test rate the sites.
    void rateTradeSites(KZ_QLoginDialog& dialog)
    {
        // One site with a rating from 1 to 3 is enough to stop; unrated records hold -1. If the
        // limit of 8000 passes first, the method still returns without a failure, and the caller's
        // next checks show it.
        advanceUntil([&] {
            for (const auto& record : dialog.siteChoice().tradeServers)
                if (record.rating >= 1 && record.rating <= 3)
                    return true;
            return false;
        }, 8000);
    }
};

} // namespace

// With a preferred site in the list no speed test is needed, so the servers are created as soon as
// the dialog opens. FastestMarketSiteIsChosenAtTheLoginClick covers the other path, where creation
// waits for the click.
TEST_F(SiteChoiceTest, StartupLoginCreatesTheFourMarketServersOnThePreferredSite)
{
    auto dialog = openDialog(LOGIN_ANY, true);
    ASSERT_EQ(market.created.size(), 4u);
    const int types[] = {10211, 10212, 10213, 10214};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(types[i]);
        const auto& created = market.created[static_cast<std::size_t>(i)];
        EXPECT_EQ(created.type, types[i]);
        EXPECT_EQ(created.start, 0);
        ASSERT_EQ(created.servers.size(), 5u);
        EXPECT_STREQ(created.servers[0].address, "127.0.0.1");
        EXPECT_EQ(created.servers[0].port, 7701);
        // Server records hold their names as GBK bytes, so the expected text is converted before
        // the comparison.
        EXPECT_EQ(std::string(created.servers[0].name), gbk("上海电信行情主站"));
        EXPECT_EQ(created.servers[0].usingType, -1);   // no speed test yet (the record's unset value)
    }
    EXPECT_EQ(market.speedTests, 0);
    // a later login leaves the market servers alone
    market.created.clear();
    auto later = openDialog(LOGIN_ANY, false);
    EXPECT_TRUE(market.created.empty());
}

struct FastestCase
{
    const char* name;
    // Ports left out get no result at all, which differs from a result with rating 0 or delay -1.
    std::vector<std::array<int, 3>> speeds;   // port, delay, rating
    int start;                                // the stock list's start index afterwards
    int preferredPort;
};

TEST_F(SiteChoiceTest, FastestMarketSiteIsChosenAtTheLoginClick)
{
    // Delay decides and the rating does not rank: 12 with rating 3 beats 30 with rating 1. Rating
    // 0 or a negative delay rules a site out, so in the second case 7701 wins with 40 although
    // 7703 shows 5. On a tie at 20 the earlier site stays, 7703 at index 2.
    const FastestCase cases[] = {
        {"12 ms poor beats 30 ms good", {{7701, 30, 1}, {7702, 12, 3}, {7703, 450, 2}}, 1, 7702},
        {"a timed-out site never wins", {{7701, 40, 2}, {7703, 5, 0}, {7705, -1, 1}}, 0, 7701},
        {"equal delays: the first", {{7703, 20, 1}, {7705, 20, 1}}, 2, 7703},
    };
    writeSiteSwitches(true, false, false);
    // A preferred site would be used directly, without the speed test that the cases depend on.
    dropMarketPreference();
    for (const FastestCase& c : cases) {
        SCOPED_TRACE(c.name);
        market.created.clear();
        market.speedTests = 0;
        auto dialog = openDialog(LOGIN_ANY, true);
        EXPECT_EQ(market.speedTests, 1);
        EXPECT_TRUE(market.created.empty());   // no market server before the click
        giveMarketSpeeds(*dialog, c.speeds);
        clickLogin(*dialog);
        ASSERT_EQ(market.created.size(), 4u);
        for (const auto& created : market.created)
            EXPECT_EQ(created.start, c.start);
        // The winner is also saved as the one preferred site, not just used for this login.
        EXPECT_EQ(preferredMarketPorts(), std::vector<int>{c.preferredPort});
        // the next case starts again without a preferred site
        std::vector<TZ_MarketInfo> sites;
        // The click has just marked the winner, and with that mark the next dialog would create
        // its servers at once instead of testing speeds.
        TZ_GetMarketSiteInfo(sites);
        for (auto& site : sites)
            site.PreConnect = 0;
        // The buffer goes in as raw characters, but the second argument counts records, not bytes.
        TZ_UpdateMarketSiteInfo(reinterpret_cast<char*>(sites.data()), static_cast<int>(sites.size()));
    }
}

// Switching the account type replaces the site records, the trade server and the running speed
// test together. The old server may be ended here because no account is logged in on it.
TEST_F(SiteChoiceTest, ChangingTheTypeRebuildsTheTradeSites)
{
    auto dialog = openDialog(LOGIN_ANY);
    CLoginSiteChoice& sites = dialog->siteChoice();
    ASSERT_EQ(sites.tradeServers.size(), 4u);
    // Kept as a number because the type change overwrites tradeServerId, and the old id is needed
    // to show that its server is gone.
    const int normalServer = sites.tradeServerId;
    // A timer id of 0 means that the timer is not running, here and in the other tests.
    EXPECT_NE(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::TradeSpeed), 0);
    EXPECT_EQ(sites.serverRoom, QString::fromUtf8("上海机房"));

    chooseType(*dialog, "信用账户");
    ASSERT_EQ(sites.tradeServers.size(), 4u);
    for (const auto& record : sites.tradeServers) {
        EXPECT_EQ(record.accountType, 10112);
        EXPECT_EQ(std::string(record.tradingCenter), gbk("子系统两融"));
        // Ratings do not carry over from the previous type: the new records stay at -1 until the
        // restarted speed test reaches them.
        EXPECT_EQ(record.rating, -1);
    }
    EXPECT_NE(sites.tradeServerId, normalServer);
    int state = 0;
    EXPECT_EQ(TZ_DCTradeGetServerState(normalServer, state), -1);   // the idle server was ended
    EXPECT_NE(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::TradeSpeed), 0);
    EXPECT_FALSE(sites.futuresLogin);
    chooseType(*dialog, "期货账户");
    EXPECT_TRUE(sites.futuresLogin);
    EXPECT_EQ(sites.tradeServers.size(), 3u);
}

// A server with a logged-in account must survive, since ending or relinking it would drop that
// account's session. The refusals have to leave the server id, the link and the login as they
// were.
TEST_F(SiteChoiceTest, ServerOfALoggedInAccountIsNeitherEndedNorReplaced)
{
    markLoggedIn(10111, "880001", 7801, "上海电信交易主站");
    auto dialog = openDialog(LOGIN_NORMAL_STRATEGY);
    ASSERT_TRUE(waitTradeLinked(*dialog));
    CLoginSiteChoice& sites = dialog->siteChoice();
    const int server = sites.tradeServerId;
    EXPECT_FALSE(sites.EndTradeServerIfIdle(server));
    // the link that stands is reported as such; another site would need a new server
    EXPECT_TRUE(sites.LinkTradeSite(sites.tradeServers[0], 0));
    EXPECT_FALSE(sites.LinkTradeSite(sites.tradeServers[1], 1));
    EXPECT_EQ(sites.tradeServerId, server);
    EXPECT_EQ(linkedSite(*dialog).port, 7801);
    EXPECT_TRUE(loggedIn(10111, "880001"));
}

TEST_F(SiteChoiceTest, LinkingAnotherSiteMarksItPreferred)
{
    auto dialog = openDialog(LOGIN_ANY);
    ASSERT_TRUE(waitTradeLinked(*dialog));
    EXPECT_EQ(preferredTradePorts(10111), std::vector<int>{7801});
    CLoginSiteChoice& sites = dialog->siteChoice();
    const CTZDCTradeServerInfo second = sites.tradeServers[1];
    // Linking succeeds on the same server here because nobody is logged in on it. The new site
    // takes over the preferred mark from 7801 instead of being added beside it.
    EXPECT_TRUE(sites.LinkTradeSite(second, 1));
    EXPECT_EQ(linkedSite(*dialog).port, 7802);
    EXPECT_EQ(preferredTradePorts(10111), std::vector<int>{7802});
    EXPECT_EQ(preferredTradePorts(10112), std::vector<int>{7801});   // other types keep theirs
}

struct RoutingCase
{
    const char* type;
    const char* account;
    const char* password;
    // Trading center of the site that should be linked right after the click, before the probe has
    // answered.
    const char* center;
};

// Login with routing takes two rounds. The click links a site and enters step '3', the Route timer
// sends a probe that asks for the account's subsystem, and the answer starts the Switch timer and
// sets step '0'. When Switch fires, the real login runs, now with a time limit.
TEST_F(SiteChoiceTest, AutoRoutingLogsInThroughTheAccountsSubsystem)
{
    const RoutingCase cases[] = {
        {"信用账户", "880002", "222222", "子系统两融"},
        {"普通账户", "880001", "111111", "子系统1"},
    };
    writeSiteSwitches(false, true, true);
    for (const RoutingCase& c : cases) {
        SCOPED_TRACE(c.account);
        // Both cases start from a restarted back end, so the login made by the first does not
        // affect the second.
        restartBackEnd();
        auto dialog = openDialog(LOGIN_ANY);
        chooseType(*dialog, c.type);
        ASSERT_TRUE(waitTradeLinked(*dialog));
        // Routing picks among rated sites; without this step the click ends in the message box
        // checked in RoutingFailures.
        rateTradeSites(*dialog);
        enter(*dialog, c.account, c.password);
        clickLogin(*dialog);
        EXPECT_EQ(dialog->loginStepInUse(), '3');
        EXPECT_EQ(std::string(linkedSite(*dialog).tradingCenter), gbk(c.center));
        tick(*dialog, KZ_QLoginDialog::LoginTimer::Route);   // the probe goes out on a linked server
        EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Route), 0);
        EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);   // no time limit on the probe
        // The probe's answer arrives through simulated time, and the started Switch timer is the
        // sign that it was accepted. If that does not happen, the dialog's error line is printed
        // with the failure.
        ASSERT_TRUE(advanceUntil([&] { return dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Switch) != 0; }))
            << errorLine(*dialog).toStdString();
        EXPECT_EQ(dialog->loginStepInUse(), '0');
        tick(*dialog, KZ_QLoginDialog::LoginTimer::Switch);
        EXPECT_NE(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Timeout), 0);
        ASSERT_TRUE(advanceUntil([&] { return dialog->loginResult() == 1; })) << errorLine(*dialog).toStdString();
        EXPECT_TRUE(loggedIn(dialog->accountTypeInUse(), c.account));
    }
}

// Routing can fail at two points, and they are told differently: with no rated site the click
// itself fails with a message box, while an unusable probe answer shows up later in the error
// line. Neither may start the next timer.
TEST_F(SiteChoiceTest, RoutingFailures)
{
    writeSiteSwitches(false, false, true);
    auto dialog = openDialog(LOGIN_ANY);
    chooseType(*dialog, "信用账户");
    ASSERT_TRUE(waitTradeLinked(*dialog));
    // before any site is rated there is nothing to route to
    enter(*dialog, "880002", "222222");
    clickLogin(*dialog);
    // Comparing the whole list also proves that exactly one box appeared.
    EXPECT_EQ(boxes.texts(), QStringList(QString::fromUtf8("切换到子系统两融站点失败！")));
    EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Route), 0);

    // a probe answer that names a subsystem nobody knows
    rateTradeSites(*dialog);
    // Replaces the back end's login function with one that answers at once with a route part
    // alone, naming a subsystem that is not in the name table.
    CTradeFunctionRouter::instance().registerFunction(
        TRADE_FUNC_LOGIN, [](const TradeRequest&, CTradeFunctionRouter::Reply reply) {
            TradeAnswer answer;
            LoginRouteAnswer route;
            std::memset(&route, 0, sizeof route);
            std::strcpy(route.subsystem, "ZX9");
            answer.addPart(LOGIN_PART_ROUTE, route);
            reply(answer);
        });
    clickLogin(*dialog);
    tick(*dialog, KZ_QLoginDialog::LoginTimer::Route);
    ASSERT_TRUE(advanceUntil([&] { return !errorLine(*dialog).isEmpty(); }));
    EXPECT_EQ(errorLine(*dialog), QString::fromUtf8("获取账户所属交易中心信息异常，请手动选择站点登录！！"));
    // No switch is pending, so the real login is not attempted on a guessed site.
    EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::Switch), 0);
}

// The names must equal the trading centers in the site list, since routing joins the two by name:
// "Z21" leads to the center that account 880002 is routed to. The table is one shared instance
// that grows on lookup, hence the lower bound on its size.
TEST(SubsystemNameTableTest, DefaultAndCreditSubsystemsMatchTheSiteList)
{
    SubsystemNameTable& table = SubsystemNameTable::instance();
    EXPECT_GE(table.size(), 11);
    EXPECT_EQ(table.nameOf("ZA1"), QString::fromUtf8("子系统1"));
    EXPECT_EQ(table.nameOf("Z21"), QString::fromUtf8("子系统两融"));
    // Has to be asked before nameOf, because that lookup adds the code it does not find.
    EXPECT_FALSE(table.contains("QQ7"));
    EXPECT_TRUE(table.nameOf("QQ7").isEmpty());   // an unlisted code joins with an empty name
    EXPECT_TRUE(table.contains("QQ7"));
}

// The dialog prefers the site marked in the site list (7801); the logged-in server stands on
// another one and keeps it, link and all, in every mode that shows the dialog for its type.
TEST_F(SiteChoiceTest, LoggedInServerKeepsItsSiteWhateverTheDialogPrefers)
{
    // LOGIN_ANY with the normal right alone: no free type, the dialog stays on the normal one
    struct ModeCase { int mode; const char* rights; };
    const ModeCase cases[] = {{LOGIN_NORMAL_STRATEGY, "1111"}, {LOGIN_NORMAL_SERVICE_A, "1111"}, {LOGIN_ANY, "1000"}};
    for (const ModeCase& c : cases) {
        const int mode = c.mode;
        SCOPED_TRACE(mode);
        writeRights(c.rights);
        restartBackEnd();
        // Port 7802 differs from the preferred 7801, so a dialog that followed the site list would
        // visibly move the server.
        markLoggedIn(10111, "880001", 7802, "深圳联通交易主站");
        const int server = serverOfType(10111);
        // The link must be up before the dialog opens; 0 means none, and comparing against that
        // later would prove nothing.
        ASSERT_TRUE(advanceUntil([&] { return tradelink::linkOf(server) != 0; }));
        const sim::LinkId link = tradelink::linkOf(server);
        auto dialog = openDialog(mode);
        ASSERT_TRUE(waitTradeLinked(*dialog));
        EXPECT_EQ(dialog->siteChoice().tradeServerId, server);
        EXPECT_EQ(linkedSite(*dialog).port, 7802);
        // The same link id shows that the connection was never dropped. The port alone would also
        // match after a reconnect to the same site.
        EXPECT_EQ(tradelink::linkOf(server), link);
        EXPECT_TRUE(loggedIn(10111, "880001"));
        EXPECT_EQ(preferredTradePorts(10111), std::vector<int>{7801});   // the file is left alone
    }
}

TEST_F(SiteChoiceTest, ReadOnlySiteListIsToldAndKeptAsItIs)
{
    const QString path = configFolder() + "/TZSiteSet.xml";
    // Takes away the write permission before the dialog opens, so that already its first attempt
    // to save the preferred site fails.
    QFile::setPermissions(path, QFile::ReadOwner);
    const QByteArray before = fileBytes(path);
    auto dialog = openDialog(LOGIN_ANY);
    ASSERT_TRUE(waitTradeLinked(*dialog));
    chooseType(*dialog, "信用账户");   // writes the preferred site again: told once per dialog
    EXPECT_EQ(boxes.texts(), QStringList(QString::fromUtf8("站点文件无法写入，首选交易站点未能保存！")));
    EXPECT_EQ(fileBytes(path), before);
    // Makes the list writable again, so that whatever handles the folder next can change it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// The chosen start site does not answer: the library moves the link on by itself while the
// login dialog is up. The dialog says which site did not answer and which one is used, and the
// one that answered is the preferred site from then on.
TEST_F(SiteChoiceTest, AStartSiteThatDoesNotAnswerIsToldWithTheOneUsed)
{
    struct StartCase
    {
        const char* what;
        // Port of the site the library reports as linked. As no site has port 0, that value leaves
        // the linked list empty.
        int linkedPort;   // 0: no link up yet
        QString told;
        std::vector<int> preferredAfter;
    };
    const StartCase cases[] = {
        {"not up yet", 0, QString(), {7704}},
        {"the start site answered", 7704, QString(), {7704}},
        {"moved on", 7705, QString::fromUtf8("行情站点%1(127.0.0.1:7704)无应答，已改用%2(127.0.0.1:7705)"), {7705}},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for every case, since a start that has moved on leaves 7705 as the preferred
        // site.
        preferMarketPort(7704);
        market.linked.clear();
        market.linkedStates.clear();
        auto dialog = openDialog(LOGIN_ANY, true);
        const auto& stock = dialog->siteChoice().stockList;
        ASSERT_EQ(stock.servers[static_cast<std::size_t>(stock.start)].port, 7704);
        QString deadName, usedName;
        for (const auto& server : stock.servers) {
            if (server.port == c.linkedPort) {
                market.linked.push_back(server);
                market.linked.back().marketType = TZDCMARKET_STOCK;
                // Runs parallel to market.linked: the state at an index belongs to the server at
                // the same index, so both are filled together.
                market.linkedStates.push_back(1);
            }
            if (server.port == 7704)
                deadName = win32::fromGbk(server.name, sizeof server.name);
            if (server.port == 7705)
                usedName = win32::fromGbk(server.name, sizeof server.name);
        }
        // Fires the check by hand once. It compares the linked site with the chosen start: none
        // linked keeps waiting, 7704 ends the watch silently, and 7705 ends it with the message
        // and a new preferred site.
        tick(*dialog, KZ_QLoginDialog::LoginTimer::MarketStart);
        // The two-argument form of arg fills %1 and %2 in one pass, so a percent sign inside the
        // first name cannot be taken for a placeholder.
        const QString expected = c.told.isEmpty() ? QString() : c.told.arg(deadName, usedName);
        EXPECT_EQ(errorLine(*dialog), expected);
        EXPECT_EQ(preferredMarketPorts(), c.preferredAfter);
        // a decided start is watched no more; one not up yet still is
        EXPECT_EQ(dialog->timerIdOf(KZ_QLoginDialog::LoginTimer::MarketStart) != 0, c.linkedPort == 0);
    }
}
