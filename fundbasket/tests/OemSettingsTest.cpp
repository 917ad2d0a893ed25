/*
 * Checks how settings files reach the two settings singletons and the open windows. The first part
 * gives OemSetManager small ini files and compares results, and reads the process-wide instance,
 * transaction id and logger from two threads. The fixture then writes a trade settings file, names
 * it to the settings library and opens real module windows. A change travels from the file through
 * a library reload or a window message to OemSetManager and ConfigManager, and on to the data
 * store of each window, which rebuilds in its worker thread and so has to be waited for.
 */
#include "FundbasketTestSupport.h"

#include "fundbasket/main/fundbasket.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/settings/oemsetmanager.h"
#include "fundbasket/workers/uidatamanager.h"
#include "fundbasket/bridge/datamanager.h"
#include "include/WindowMessageIds.h"
#include "platform/panelhub/PanelHub.h"
#include "platform/prefstore/PrefStore.h"
#include "platform/tracelib/Log4zManager.h"
#include "platform/win32/WindowMessages.h"
#include <QFile>
#include <QTextStream>
#include <memory>
#include <thread>

using namespace fundbaskettest;

namespace {

// Replaces the whole file. A failed open records a fatal failure but returns only from this
// helper, so the calling test runs on.
void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    // The temporary stream flushes at the end of this statement, while the file is still open; the
    // file closes on return, so a reader called next finds the full text.
    QTextStream(&file) << text;
}

} // namespace

TEST(OemSettings, ReEntryComesFromTheOemFileOnly)
{
    testkit::TempFolder folder;
    struct Case
    {
        const char* file;   // null: no file
        int reEntrust;
    };
    // A missing file and a missing key both give -1, while a key whose text is no number gives 0,
    // so "yes" stays distinguishable from an absent setting.
    const Case cases[] = {
        {nullptr, -1},
        {"[System]\nOther=3\n", -1},
        {"[System]\nReEntrust=1\n", 1},
        {"[System]\nReEntrust=2\n", 2},
        {"[System]\nReEntrust=yes\n", 0},
    };
    int fileNo = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        // a file of its own per case: the settings reader caches what it read of a path
        const QString path = folder.file(QStringLiteral("OEMSET%1.ini").arg(++fileNo));
        if (c.file)
            writeText(path, c.file);
        OemSetManager manager;
        manager.load(path);
        EXPECT_EQ(manager.reEntrust(), c.reEntrust);
    }
}

TEST(OemSettings, OneSingletonTransactionAndLoggerForTheProcess)
{
    OemSetManager* fromGui = OemSetManager::instance();
    OemSetManager* fromWorker = nullptr;
    std::string workerTransaction;
    int workerLogger = -1;
    std::thread worker([&] {
        fromWorker = OemSetManager::instance();
        workerTransaction = OemSetManager::etfTransactionId();
        workerLogger = OemSetManager::etfLoggerId();
    });
    // The join orders the worker's writes before the reads below, which is why these variables
    // need no atomics.
    worker.join();
    EXPECT_EQ(fromGui, fromWorker);
    EXPECT_EQ(fromGui->reEntrust(), -1);   // the program folder ships no OEM file
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(OemSetManager::etfTransactionId().rfind("ETF-", 0), 0u);
    EXPECT_EQ(workerTransaction, OemSetManager::etfTransactionId());
    EXPECT_EQ(workerLogger, OemSetManager::etfLoggerId());
    EXPECT_NE(OemSetManager::etfLoggerId(), zsummer::log4z::LOG4Z_INVALID_LOGGER_ID);
    EXPECT_EQ(OemSetManager::etfLoggerId(), zsummer::log4z::ILog4zManager::getInstance()->findLogger("etf"));

    // another reading of a file opens no second transaction
    OemSetManager other;
    other.load(QStringLiteral("/nonexistent/OEMSET.ini"));
    EXPECT_EQ(workerTransaction, OemSetManager::etfTransactionId());
}

// Two module windows opened as the frame opens them; the trade settings change on disk and
// the settings library tells every open window.
class TradeSettingsChangeTest : public ModuleWorld
{
protected:
    void SetUp() override
    {
        ModuleWorld::SetUp();
        tradeSet = folder.file("config/TradeSet.ini");
        writeSettings(1, 0.25);
        logInNormalAccount();
    }
    void TearDown() override
    {
        // The windows go first, while the settings file is still set and the base fixture's world
        // still stands.
        windows.clear();
        TZ_TradeSet_SetFile(nullptr);
        ModuleWorld::TearDown();
    }
    // Writes the file and names it to the library again. The Shanghai rates stay at 0.6 and 0.7 so
    // that a test can tell them from the Shenzhen rate it varies.
    void writeSettings(int validPrice, double shenzhenBuyRate)
    {
        writeText(tradeSet, QStringLiteral("[Param]\nValidPrice=%1\n[FeeSZ]\np0=%2\n[FeeSH]\np0=0.6\np2=0.7\n")
                                .arg(validPrice).arg(shenzhenBuyRate));
        TZ_TradeSet_SetFile(tradeSet.toLocal8Bit().constData());
    }
    // The new window is owned by the windows list and the returned pointer only borrows it. The
    // void pointer is taken as a QWidget first, since qobject_cast needs a QObject type; another
    // widget class gives null.
    fundbasket* open()
    {
        void* widget = nullptr;
        bool isNew = false;
        TZ_ActivaQtWidget(0, 20000, 20101, &tabHost, widget, isNew);
        auto* window = qobject_cast<fundbasket*>(static_cast<QWidget*>(widget));
        if (window)
            windows.emplace_back(window);
        return window;
    }

    QString tradeSet;
    QWidget tabHost;
    std::vector<std::unique_ptr<fundbasket>> windows;
};

TEST_F(TradeSettingsChangeTest, EveryWindowReadsThePriceCheckAndTheFeesAgain)
{
    fundbasket* first = open();
    fundbasket* second = open();
    ASSERT_TRUE(first && second);
    // The singletons outlive a single test, so both are loaded explicitly to give the known start
    // of 1 and 0.25 that the later change is measured against.
    OemSetManager::instance()->reloadParams();
    ConfigManager::instance()->reloadFeeRates();
    EXPECT_EQ(OemSetManager::instance()->validPrice(), 1);
    EXPECT_EQ(ConfigManager::instance()->feeRate(0), 0.25);

    // Written without writeSettings, which would name the file again; here the reload call alone
    // has to bring the change in.
    writeText(tradeSet, QStringLiteral("[Param]\nValidPrice=0\n[FeeSZ]\np0=0.4\n[FeeSH]\np0=0.6\np2=0.7\n"));
    EXPECT_GE(TZ_TradeSet_Reload(), 2);
    // Only the price check is waited for. The fee checks follow at once, so the fees must have
    // been read again by the time it turns 0.
    ASSERT_TRUE(testkit::processEventsUntil([] { return OemSetManager::instance()->validPrice() == 0; }));
    EXPECT_EQ(ConfigManager::instance()->feeRate(0), 0.4);
    // Index 0 reads p0 of FeeSZ, while 12 and 13 read p0 and p2 of FeeSH: 0.6 and 0.7.
    EXPECT_EQ(ConfigManager::instance()->feeRate(12), 0.6);
    EXPECT_EQ(ConfigManager::instance()->feeRate(13), 0.7);
    // each window's store, in its worker thread, rebuilt its records
    for (fundbasket* window : {first, second}) {
        UiDataManager* store = window->dataManager().uiDataManager();
        EXPECT_TRUE(testkit::processEventsUntil(
            [&] { return store->feeRates(0).values[FeeRateSet::ComponentBuyRate] == 0.4; }));
        EXPECT_EQ(store->feeRates(1).values[FeeRateSet::ComponentSellRate], 0.7);
    }

    // a window told directly reads them the same way
    writeSettings(1, 0.25);
    // No events are processed before the checks, so the window must have read both settings again
    // by the time SendMessage returns.
    SendMessage(win32::handleOf(second), WM_TRADESET_CHANGED, 0, 0);
    EXPECT_EQ(OemSetManager::instance()->validPrice(), 1);
    EXPECT_EQ(ConfigManager::instance()->feeRate(0), 0.25);
}
