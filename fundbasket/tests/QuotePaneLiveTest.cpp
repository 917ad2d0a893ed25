/*
 * Drives the quote pane against a simulated exchange and checks that prices, level changes and
 * ticks arrive and that a press on a level offers its price. Time is a manual clock, so nothing
 * moves until step() advances it, and a run does not depend on the machine's speed. SetUp brings
 * clock, exchange, site and server up in that order, and TearDown takes them down after the pane
 * has gone. The test then reads the widgets through their snapshot and through the texts recorded
 * while painting.
 */
#include "FundbasketTestSupport.h"
#include "fundbasket/panes/rightboardarea.h"
#include "fundbasket/panes/stockmarketboard.h"
#include "fundbasket/panes/stockmarketdisplay.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/Clock.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"
#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The quote pane on the market-data library's stock server over the simulated exchange in
// deterministic mode: time moves only when the test steps it.
class QuotePaneLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manual clock goes in before the exchange and the site start, and the exchange
        // settings point to the same object, so that both sides read one time.
        m_scopedClock = std::make_unique<win32::ScopedClock>(&m_clock);
        CTZ_DCMarketServer::SetWorkersEnabled(false);
        sim::SimSettings settings;
        settings.deterministic = true;
        settings.clock = &m_clock;
        settings.log = [](const std::string&) {};
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        ASSERT_TRUE(m_site.start());
        // Up to 240 steps of 250 ms. Being logged in is not enough to stop: passed must also
        // exceed 6000, so at least 25 steps run and the data that follows the login has time to
        // come.
        m_server = m_site.server;
        // until the server logged in and its code list and basic information came
        for (int passed = 0; passed < 60000 && !(m_server->IsLoggedIn() && passed > 6000); passed += 250)
            step(250);
        ASSERT_TRUE(m_server->IsLoggedIn());
    }

    void TearDown() override
    {
        // The pane goes first, while the server it reads from is still there, and the clock last.
        // GoogleTest calls TearDown even when an ASSERT in SetUp failed, so this also has to cope
        // with a start that got only part of the way.
        m_pane.reset();
        m_site.stop();
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        m_scopedClock.reset();
    }

    void step(int ms) { m_site.step(ms); }

    win32::ManualClock m_clock{1000000};
    std::unique_ptr<win32::ScopedClock> m_scopedClock;
    fundbaskettest::StockMarketSite m_site;
    CTZ_DCMarketServer* m_server = nullptr;
    std::unique_ptr<RightBoardArea> m_pane;
};

TEST_F(QuotePaneLiveTest, ACodeShowsTheMovingLevelsAndTicksOfTheSimulatedMarket)
{
    m_pane = std::make_unique<RightBoardArea>();
    m_pane->resize(260, 1100);
    StockMarketBoard* board = m_pane->marketBoard();
    StockMarketDisplay* display = m_pane->marketDisplay();
    m_pane->setStockCode(QByteArray("600000"), 1, false);
    EXPECT_EQ(display->stockCode(), QByteArray("600000"));

    // Zero means that no ask price has been seen yet. The first price that is not zero becomes the
    // reference for the later seconds.
    std::uint32_t firstAsk = 0;
    bool moved = false;
    bool changed = false;
    for (int second = 0; second < 30; ++second) {
        step(1000);
        const CTZDCM_struStockMarketData& now = board->currentSnapshot();
        if (!firstAsk)
            firstAsk = now.askPrice[0];
        else if (now.askPrice[0] != firstAsk)
            moved = true;
        // The list of drawn texts is read after grab(), which makes the widget paint although it
        // was never shown. The size check below keeps a lone "-" from counting as a change.
        board->grab();
        for (const DrawnText& d : board->drawnTexts())
            if (d.text.size() > 1 && (d.text.startsWith('+') || d.text.startsWith('-')))
                changed = true;
    }
    const CTZDCM_struStockMarketData& now = board->currentSnapshot();
    EXPECT_STREQ(now.code, "600000");
    for (int k = 0; k < 10; ++k) {
        EXPECT_GT(now.askPrice[k], 0u) << k;
        EXPECT_GT(now.bidPrice[k], 0u) << k;
    }
    EXPECT_TRUE(moved);
    EXPECT_TRUE(changed);

    int ticks = 0;
    EXPECT_TRUE(display->heldTicks(false, ticks));
    EXPECT_GT(ticks, 0);
    display->grab();
    int timeTexts = 0;
    for (const DrawnText& d : display->drawnTexts())
        if (d.text.size() == 5 && d.text[2] == ':' && d.text.startsWith("09"))
            ++timeTexts;
    EXPECT_GT(timeTexts, 0);

    // A press on "卖一" offers the live snapshot with price kind 10.
    QSignalSpy clicked(board, &StockMarketBoard::stockPriceClicked);
    const int rowH = board->rowHeight();
    // Two pixels of margin and nine ask rows lie above "卖一", and half a row more reaches its
    // middle.
    QTest::mousePress(board, Qt::LeftButton, {}, QPoint(board->width() / 2, 2 + 9 * rowH + rowH / 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toInt(), 10);
    EXPECT_STREQ(clicked.at(0).at(0).toByteArray().constData(), "600000");
}

} // namespace
