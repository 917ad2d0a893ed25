/*
 * Checks how the trade adapter is chosen from an INI file and how it is installed from the program
 * folder. An install is judged by what it leaves in the function router and the venue, which the
 * whole process shares, so its effects outlast the test that ran it. The last test passes names
 * and a library that must be refused with a reason.
 */
#include "frame/startup/TradeBackEndLoader.h"

#include "platform/portfoliostore/CompositionVenue.h"
#include "platform/testkit/TestSupport.h"
#include "platform/tradehub/CTradeFunctionRouter.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/tradehub/TradeHubRecords.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A failed open ends only this helper, because ASSERT_TRUE returns from the function it stands in.
// The file closes on return, so the bytes are written before the loader reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(TradeBackEnd, TheConfigurationNamesTheAdapterAndItsDefaultIsTheSimulatedBroker)
{
    testkit::TempFolder folder;
    const QString config = folder.file("OEMSET.ini");
    writeFile(config, "[BackEnd]\r\nTradeAdapter= libbroker.so \r\n");
    EXPECT_EQ(TradeBackEndLoader::AdapterName(config), "libbroker.so");
    // Opening with WriteOnly truncates the file, so the BackEnd section written above is gone.
    writeFile(config, "[System]\r\nRunCheck=x\r\n");
    EXPECT_EQ(TradeBackEndLoader::AdapterName(config), TradeBackEndLoader::kDefaultAdapter);
    // the shipped configuration names the simulated broker
    EXPECT_EQ(TradeBackEndLoader::AdapterName(testkit::programFolder() + "/config/OEMSET.ini"), "libtradesim.so");
}

TEST(TradeBackEnd, TheShippedAdapterRegistersTheLoginAndTheFunds)
{
    // The venue is cleared first, so that the one found below must come from this install.
    portfoliostore::installVenue(nullptr);
    QString error;
    ASSERT_TRUE(TradeBackEndLoader::Install(testkit::programFolder(), "libtradesim.so", error)) << qPrintable(error);
    EXPECT_TRUE(CTradeFunctionRouter::instance().hasFunction(TRADE_FUNC_LOGIN));
    EXPECT_TRUE(CTradeFunctionRouter::instance().hasFunction(TRADE_FUNC_STOCK_FUNDS));
    EXPECT_NE(portfoliostore::venue(), nullptr) << "the position manager trades on the same broker";
}

TEST(TradeBackEnd, NamesOutsideTheProgramFolderAndLibrariesWithoutTheInstallAreRefused)
{
    const QString folder = testkit::programFolder();
    struct RefusedCase { const char* adapter; const char* reason; };
    const RefusedCase cases[] = {
        {"", "not a file name"},
        {"../bin/libtradesim.so", "not a file name"},
        {"/tmp/libtradesim.so", "not a file name"},
        {"..", "not a file name"},
        {"libnosuchadapter.so", ""},
        {"libwin32.so", "has no InstallTradeBackEnd"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.adapter);
        // A fresh text for each case keeps one refusal's message from passing for the next.
        QString error;
        EXPECT_FALSE(TradeBackEndLoader::Install(folder, c.adapter, error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(error.contains(c.reason)) << qPrintable(error);
    }
}
