#include "LiveFixture.h"
#include "Watchdog.h"
#include "platform/quotewire/MDApi.h"
#include "platform/testkit/TestSupport.h"
#include "quotefeed/CMarketServerHKStock.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/maintain/CMaintianServerLogin.h"

#include <atomic>
#include <chrono>
#include <thread>

// The link's own threads really running on the live exchange while another thread does what
// the API's event thread or a caller does at the same time (run under ThreadSanitizer too).
namespace {

// The stock server, counting the login answers it got.
class LoginCountingStockServer : public CMarketServerStock
{
public:
    using CMarketServerStock::CMarketServerStock;
    std::atomic<int> loginAnswers{0};

    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override
    {
        CMarketServerStock::OnRspData(head, layout, data, msg, msgLen);
        if (head && head->apiKind == MDAPI_KIND_LOGIN && head->subKind == 0)
            ++loginAnswers;
    }
};

class LinkThreads : public LiveFixture
{
protected:
    void SetUp() override
    {
        StartLive([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            CTZ_DCMarketServer* server = nullptr;
            if (type == TZDCMARKET_STOCK)
                server = m_stock = new LoginCountingStockServer(type, name);
            else if (type == TZDCMARKET_HKSTOCK)
                server = new CMarketServerHKStock(type, name);
            m_made = server;
            return server;
        });
    }

    std::atomic<LoginCountingStockServer*> m_stock{nullptr};
    std::atomic<CTZ_DCMarketServer*> m_made{nullptr};
};

} // namespace

// A reconnect starts the login over on the event thread while the fast worker paces the
// attempts of the login maintainer.
TEST_F(LinkThreads, ANewLinksLoginRestartsWhileTheFastWorkerAttempts)
{
    Watchdog watchdog("the login restarts", std::chrono::seconds(120));
    CTZDCMarketServerInfo site = SiteOf(TZDCMARKET_STOCK, 7701);
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0), 0);
    LoginCountingStockServer* server = m_stock.load();
    ASSERT_NE(server, nullptr);
    auto* login = static_cast<CMaintianServerLogin*>(server->FindMaintian(DATATYPE_LOGIN));
    ASSERT_NE(login, nullptr);

    std::atomic<bool> stop{false};
    std::thread events([&] {
        while (!stop.load()) {
            login->ReUpdate();
            std::this_thread::yield();
        }
    });
    // Every restarted link logs in at the fast worker's next pass.
    const bool attempted = testkit::processEventsUntil([&] { return server->loginAnswers.load() >= 6; },
                                                       std::chrono::seconds(30));
    stop = true;
    events.join();
    EXPECT_TRUE(attempted) << server->loginAnswers.load() << " login answers";
    EXPECT_TRUE(testkit::processEventsUntil([&] { return login->IsLoggedIn(); }, std::chrono::seconds(20)));
}

// A feed on a site that serves none of its markets leaves it from the fast worker, walking the
// site list, while the site library adds and deletes sites of the same list.
TEST_F(LinkThreads, TheSiteListChangesWhileTheFeedLeavesASiteNotServingIt)
{
    Watchdog watchdog("the site list changes", std::chrono::seconds(120));
    CTZDCMarketServerInfo sites[] = {SiteOf(TZDCMARKET_HKSTOCK, 7705), SiteOf(TZDCMARKET_HKSTOCK, 7701)};
    ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_HKSTOCK, sites, 2, 0), 0);
    CTZ_DCMarketServer* server = m_made.load();
    ASSERT_NE(server, nullptr);

    CTZDCMarketServerInfo extra = SiteOf(TZDCMARKET_HKSTOCK, 7702);
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread siteLibrary([&] {
        while (!stop.load()) {
            TZ_DCMarketAddServerInfo(TZDCMARKET_HKSTOCK, &extra, 1);
            TZ_DCMarketDelServerInfo(TZDCMARKET_HKSTOCK, &extra);
            ++changes;
            std::this_thread::yield();
        }
    });
    const bool moved = testkit::processEventsUntil(
        [&] { return server->CurrentSite().port == 7701 && server->IsLoggedIn(); }, std::chrono::seconds(30));
    stop = true;
    siteLibrary.join();
    EXPECT_TRUE(moved) << "still on port " << server->CurrentSite().port;
    EXPECT_GT(changes.load(), 0);
    EXPECT_EQ(server->SiteCount(), 2) << "every added site was deleted again";
}
