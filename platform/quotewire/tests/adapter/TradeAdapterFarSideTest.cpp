// A program that links the market-data API and the trade connection but neither simulation,
// as the terminal does: the shipped trade adapter, loaded and installed as the frame does it at
// start-up, gives it both simulated far sides.
#include "platform/quotewire/MarketServerLink.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/TradeBackEnd.h"
#include "platform/tradelink/TradeServerLink.h"

#include <QLibrary>
#include <gtest/gtest.h>

TEST(TradeAdapterFarSide, TheShippedAdapterInstalledAtStartUpGivesTheSimulatedMarketAndTradeFarSides)
{
    ASSERT_EQ(quotewire::serverLink(), nullptr);
    ASSERT_EQ(tradelink::serverLink(), nullptr);
    QLibrary adapter(testkit::programFolder() + "/libtradesim.so");
    ASSERT_TRUE(adapter.load()) << qPrintable(adapter.errorString());
    const auto install = reinterpret_cast<InstallTradeBackEndFunction>(adapter.resolve(installTradeBackEndName));
    ASSERT_NE(install, nullptr);
    install();
    EXPECT_NE(quotewire::serverLink(), nullptr);
    EXPECT_NE(tradelink::serverLink(), nullptr);
}
