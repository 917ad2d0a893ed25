#include "SiteTestSupport.h"

#include "include/MarketRecords.h"
#include "include/MarketTypes.h"
#include "include/WindowMessageIds.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include "serverpick/CDlgSiteManager.h"
#include "serverpick/TZSiteSetApi.h"

#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// A window that watches stock snapshots and counts the market answers it hears.
class QuoteWindow : public QWidget
{
public:
    int answers = 0;

protected:
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override
    {
        const MSG* msg = static_cast<const MSG*>(message);
        if (eventType == "windows_generic_MSG" && msg->message == WM_MARKET_ANSWER) {
            ++answers;
            return true;
        }
        return QWidget::nativeEvent(eventType, message, result);
    }
};

class SiteRelink : public sitetest::SiteDialogTest
{
protected:
    void SetUp() override
    {
        SiteDialogTest::SetUp();
        ASSERT_TRUE(TZ_DCMarketStart());
        TZ_GetMarketSiteInfo(marketSites);
    }
    void TearDown() override
    {
        dialog.reset();
        TZ_DCMarketEndServer(-1);
        quotewire::testing::settle();
        SiteDialogTest::TearDown();
    }

    // Moves the exchange and lets the library's threads and the posted messages catch up.
    void run(int ms)
    {
        for (int done = 0; done < ms; done += 250) {
            sim::SimExchange::instance().step(250);
            quotewire::testing::settle();
            testkit::processEventsUntil([] { return false; }, std::chrono::milliseconds(2));
        }
    }
    std::map<int, int> serverIds()   // market type -> server id
    {
        std::map<int, int> ids;
        CTZDCMarketServerAccountInfo* infos = nullptr;
        int count = 0;
        if (TZ_DCMarketGetServerAccoutInfo(infos, count, 0) == 0) {
            for (int i = 0; i < count; ++i)
                ids[infos[i].marketType] = infos[i].serverId;
        }
        void* raw = infos;
        TZ_MarketReleaseData(raw, true);
        return ids;
    }
    // Ports the servers are linked to, when every one of them is usable; empty otherwise.
    std::vector<int> usableLinks()
    {
        std::vector<int> ports;
        CTZDCMarketServerInfo* infos = nullptr;
        int* states = nullptr;
        int count = 0;
        if (TZ_DCMarketGetAllLinkServer(infos, states, count) == 0) {
            for (int i = 0; i < count && states[i] == 1; ++i)
                ports.push_back(infos[i].port);
            if (static_cast<int>(ports.size()) != count)
                ports.clear();
        }
        void* rawInfos = infos;
        void* rawStates = states;
        TZ_MarketReleaseData(rawInfos, true);
        TZ_MarketReleaseData(rawStates, true);
        return ports;
    }
    bool runUntilLinkedTo(int port, int maxMs = 30000)
    {
        for (int done = 0; done < maxMs; done += 250) {
            const auto ports = usableLinks();
            if (ports.size() == 4 && std::all_of(ports.begin(), ports.end(), [port](int p) { return p == port; }))
                return true;
            run(250);
        }
        return false;
    }

    std::vector<TZ_MarketInfo> marketSites;
    std::unique_ptr<CDlgSiteManager> dialog;
};

TEST_F(SiteRelink, ChoosingAnotherMarketSiteRelinksTheServersWithoutEndingThem)
{
    // The login's way: the four servers on the site list, starting at the preferred site.
    std::vector<CTZDCMarketServerInfo> records;
    for (const auto& site : marketSites) {
        CTZDCMarketServerInfo record;
        std::memset(&record, 0, sizeof record);
        std::memcpy(record.address, site.Address, 127);
        std::memcpy(record.name, site.Name, 127);
        record.port = site.Port;
        record.usingType = -1;
        record.preConnect = -1;
        records.push_back(record);
    }
    for (TZDCMARKET_TYPE type : {TZDCMARKET_STOCK, TZDCMARKET_FUTURE, TZDCMARKET_OPTION, TZDCMARKET_HKSTOCK}) {
        for (auto& record : records)
            record.marketType = type;
        TZ_DCMarketCreateServer(type, records.data(), static_cast<int>(records.size()), 0);
    }
    ASSERT_TRUE(runUntilLinkedTo(7701));
    const auto idsBefore = serverIds();
    ASSERT_EQ(idsBefore.size(), 4u);

    // A window watching a stock: its cache must keep serving it across the relink.
    QuoteWindow window;
    MarketRequestHead head;
    std::memset(&head, 0, sizeof head);
    head.size = MARKET_REQUEST_HEAD_SIZE;
    head.dataType = DATATYPE_STOCK_SNAPSHOT;
    head.codeCount = 1;
    head.recordSize = sizeof(STTZ_SecurityCode);
    head.replyWindow = win32::handleOf(&window);
    STTZ_SecurityCode code;
    std::memset(&code, 0, sizeof code);
    std::strcpy(code.code, "600000");
    code.market = TZ_MARKET_SH;
    // a request before the stock code list has arrived is kept and sent once it is there, by
    // the server's own worker on its next pass: wait for the answer, not for a time
    ASSERT_EQ(TZ_DCMarketSendReqData(idsBefore.at(TZDCMARKET_STOCK), reinterpret_cast<char*>(&head),
                                     reinterpret_cast<char*>(&code), nullptr, nullptr, nullptr, nullptr),
              0);
    for (int done = 0; done < 20000 && window.answers == 0; done += 250) {
        run(250);
        testkit::processEventsUntil([&] { return window.answers != 0; }, std::chrono::milliseconds(150));
    }
    EXPECT_GT(window.answers, 0);

    // Opening on the linked site leaves the link as it is.
    dialog = std::make_unique<CDlgSiteManager>(10111, nullptr);
    dialog->show();
    QComboBox* sites = dialog->findChild<QComboBox*>("cmBox_Market");
    EXPECT_EQ(sites->currentIndex(), 0);
    EXPECT_EQ(serverIds(), idsBefore);
    EXPECT_EQ(usableLinks(), std::vector<int>(4, 7701));

    sites->setCurrentIndex(1);
    ASSERT_TRUE(runUntilLinkedTo(7702));
    EXPECT_EQ(serverIds(), idsBefore);   // the same servers, so the same caches

    // the servers' own workers re-subscribe after the reconnect on their next pass (every
    // tenth of a second), the exchange answers on its steps: up to 10 s of the exchange's
    // clock, each step giving the workers their pass
    const int answersBefore = window.answers;
    for (int done = 0; done < 10000 && window.answers == answersBefore; done += 250) {
        run(250);
        testkit::processEventsUntil([&] { return window.answers != answersBefore; }, std::chrono::milliseconds(150));
    }
    EXPECT_GT(window.answers, answersBefore);
}

} // namespace
