#include "frame/menu/MenuWindow.h"
#include "frame/status/LibraryLinkStateSource.h"
#include "frame/status/StatusBar.h"
#include "frame/tests/FrameTestSupport.h"
#include "frame/window/deskhost.h"
#include "include/MarketRecords.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/EventCounter.h"
#include "platform/testkit/TestSupport.h"
#include "quotefeed/CTZ_DCMarketServer.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// The status bar as the trader sees it while the stock feed's sites fail under the real
// market-data library and the simulated sites, the frame polling on its own timers.
namespace {

const QColor green(0, 232, 71);

QColor colourOf(QWidget* light)
{
    const QImage image = light->grab().toImage();
    return QColor(image.pixel(image.width() / 2, image.height() / 2));
}

class LinkLights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sim::SimSettings settings;
        settings.log = [](const std::string&) {};
        sim::SimExchange::instance().reset(settings);
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        ASSERT_TRUE(TZ_DCMarketStart());
        std::vector<CTZDCMarketServerInfo> sites;
        for (int port : {7701, 7702, 7703}) {
            CTZDCMarketServerInfo site;
            std::memset(&site, 0, sizeof(site));
            std::strcpy(site.address, "127.0.0.1");
            site.port = port;
            site.marketType = TZDCMARKET_STOCK;
            sites.push_back(site);
        }
        ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, sites.data(), int(sites.size()), 0), 0);
        std::vector<LinkServerEntry> servers;
        ASSERT_TRUE(links.MarketServers(servers));
        serverId = servers.front().serverId;

        menu = std::make_unique<MenuWindow>();
        frame = std::make_unique<deskhost>(links);
        frame->Init();
        frame->resize(1400, 800);
        frame->show();
    }
    void TearDown() override
    {
        frame.reset();
        menu.reset();
        frametest::dismissDesktopTip();
        TZ_DCMarketStop();
        sim::SimExchange::instance().stop();
        testkit::processEvents();
    }

    bool linkUp()
    {
        int state = 0;
        return TZ_DCMarketGetServerState(serverId, state) == 0 && state == 1;
    }
    bool lightGreen() { return colourOf(frame->frameStatusBar()->marketLight()) == green; }

    // Runs the frame's event loop until the link's state is `up` and then the light says so;
    // gives how many of the frame's polls (its timer rounds) ran after the link before the light
    // followed, or -1 when either did not come within the limit. Counted in polls, not in
    // milliseconds: a busy machine delays the rounds, but the light must still follow the first
    // one that sees the link.
    int followed(bool up, std::chrono::seconds limit)
    {
        testkit::EventCounter polls(QEvent::Timer, {frame.get()});
        int pollsAtLink = -1;
        const bool seen = testkit::processEventsUntil(
            [&] {
                if (pollsAtLink < 0 && linkUp() == up)
                    pollsAtLink = polls.count;
                return pollsAtLink >= 0 && lightGreen() == up;
            },
            limit);
        return seen ? polls.count - pollsAtLink : -1;
    }

    LibraryLinkStateSource links;
    int serverId = 0;
    std::unique_ptr<MenuWindow> menu;
    std::unique_ptr<deskhost> frame;
};

} // namespace

TEST_F(LinkLights, LightAndTextFollowASiteTakenDownAndAHungOne)
{
#if defined(__SANITIZE_THREAD__)
    // a timing check: under ThreadSanitizer's slowdown the hung site's outage can be over before
    // one round of this loop has run, so the test would measure the sampler, not the lights
    GTEST_SKIP() << "timing of the lights is checked in the AddressSanitizer run";
#endif
    ASSERT_GE(followed(true, std::chrono::seconds(60)), 0) << "the stock feed links up";
    struct Fault
    {
        const char* what;
        int port;
        std::function<void()> apply;
        const char* nextSite;
    };
    sim::SimExchange& exchange = sim::SimExchange::instance();
    const Fault faults[] = {
        {"7701 taken down", 7701, [&] { exchange.setSiteUp("127.0.0.1", 7701, false); }, "127.0.0.1:7702"},
        {"7702 hung", 7702, [&] { exchange.setSiteSilent("127.0.0.1", 7702, true); }, "127.0.0.1:7703"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        fault.apply();
        const int lost = followed(false, std::chrono::seconds(60));
        ASSERT_GE(lost, 0) << "the link was lost and the light left green";
        EXPECT_LE(lost, 2) << "the light followed the lost link only after " << lost << " polls";
        EXPECT_EQ(frame->frameStatusBar()->linkText(), QStringLiteral("现货行情连接断开，正在重连"));

        const int back = followed(true, std::chrono::seconds(60));
        ASSERT_GE(back, 0) << "the feed came back on another site";
        EXPECT_LE(back, 2) << "the light followed the new link only after " << back << " polls";
        EXPECT_EQ(frame->frameStatusBar()->linkText(), QStringLiteral("现货行情已连接:") + fault.nextSite);
        EXPECT_TRUE(frame->frameStatusBar()->marketLight()->tipText().contains(
            QStringLiteral("现货行情已连接:") + fault.nextSite));
    }
}
