#include "SeriesCacheFixture.h"

#include <cstring>

// A site that answers the login of a feed with a table serving none of the feed's markets is
// left as a dead one is, and no later failover chooses it while another site may serve.
namespace {

int linkedPort(CTZ_DCMarketServer* server)
{
    CTZDCMarketServerInfo info;
    std::memset(&info, 0, sizeof(info));
    EXPECT_EQ(TZ_DCMarketGetLinkServer(server->ServiceHandle(), info), 0);
    return info.port;
}

class UnservingSite : public SeriesCacheFixture
{
protected:
    UnservingSite()
    {
        m_siteTable[0].markets = {0, 1};   // Shenzhen and Shanghai only, as 7705
    }

    // Runs the fast passes until the server is logged in on a site (20 s at most).
    bool LoggedInWithin(CTZ_DCMarketServer* server, int ms = 20000)
    {
        for (int passed = 0; passed < ms; passed += 250) {
            if (server->IsLoggedIn() && MDApi_GetServiceStatus(server->ServiceHandle()) == MDAPI_STATUS_CONNECTED)
                return true;
            RunFast(server, 250);
        }
        return server->IsLoggedIn();
    }

    int CountOf(const QByteArray& text, const char* line) { return text.count(QByteArray(line)); }
};

} // namespace

TEST_F(UnservingSite, FeedsOfOtherMarketsMoveOnAndNeverComeBackToIt)
{
    struct Feed
    {
        const char* name;
        TZDCMARKET_TYPE type;
    };
    const Feed feeds[] = {{"futures", TZDCMARKET_FUTURE}, {"options", TZDCMARKET_OPTION},
                          {"Hong Kong", TZDCMARKET_HKSTOCK}};
    for (const Feed& feed : feeds) {
        SCOPED_TRACE(feed.name);
        for (int i = 0; i < 3; ++i)
            SetSiteUp(i, true);
        StartLog();
        std::vector<CTZDCMarketServerInfo> sites = SiteList(feed.type);
        ASSERT_EQ(TZ_DCMarketCreateServer(feed.type, sites.data(), 3, 0), 0);
        CTZ_DCMarketServer* server = m_servers[feed.type];
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(StepUntilConnected(server));
        ASSERT_EQ(linkedPort(server), FIRST_PORT);

        // logged in on the first site, whose table serves none of the feed's markets
        ASSERT_TRUE(LoggedInWithin(server));
        RunFast(server, 1000);
        ASSERT_TRUE(LoggedInWithin(server));
        EXPECT_EQ(linkedPort(server), FIRST_PORT + 1);
        EXPECT_TRUE(server->SiteServesNothing(sites[0]));
        EXPECT_FALSE(server->SiteServesNothing(sites[1]));

        // the second site dies: the failover goes on to the third, then past the first to the second
        SetSiteUp(1, false);
        Step(SITE_DELAY_MS);
        ASSERT_TRUE(StepUntilConnected(server));
        EXPECT_EQ(linkedPort(server), FIRST_PORT + 2);
        SetSiteUp(1, true);
        SetSiteUp(2, false);
        Step(SITE_DELAY_MS);
        ASSERT_TRUE(StepUntilConnected(server));
        EXPECT_EQ(linkedPort(server), FIRST_PORT + 1) << "the site that serves nothing is not chosen";
        ASSERT_TRUE(LoggedInWithin(server));

        const QByteArray log = LoggedText();
        EXPECT_EQ(CountOf(log, "[127.0.0.1:7911]未提供本市场的行情服务"), 1) << "told once per site";
        StopLog();
        ASSERT_EQ(TZ_DCMarketEndServer(-1), 0);
        ASSERT_TRUE(quotewire::testing::settle());
    }
}

// The stock feed is served there: it stays.
TEST_F(UnservingSite, AFeedThatIsServedStays)
{
    CTZ_DCMarketServer* server = LoggedInStockServer();
    ASSERT_NE(server, nullptr);
    RunFast(server, 2000);
    EXPECT_TRUE(server->IsLoggedIn());
    EXPECT_EQ(linkedPort(server), FIRST_PORT);
    EXPECT_FALSE(server->SiteServesNothing(SiteInfo(0)));
}
