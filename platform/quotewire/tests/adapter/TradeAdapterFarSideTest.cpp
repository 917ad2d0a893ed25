// A program that links the market-data API and the trade connection but neither simulation,
// as the terminal does: loading the shipped trade adapter gives it both simulated far sides.
#include "platform/quotewire/MarketServerLink.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradelink/TradeServerLink.h"

#include <QLibrary>
#include <gtest/gtest.h>

TEST(TradeAdapterFarSide, LoadingTheShippedAdapterInstallsTheSimulatedMarketAndTradeFarSides)
{
    ASSERT_EQ(quotewire::serverLink(), nullptr);
    ASSERT_EQ(tradelink::serverLink(), nullptr);
    QLibrary adapter(testkit::programFolder() + "/libtradesim.so");
    ASSERT_TRUE(adapter.load()) << qPrintable(adapter.errorString());
    EXPECT_NE(quotewire::serverLink(), nullptr);
    EXPECT_NE(tradelink::serverLink(), nullptr);
}
