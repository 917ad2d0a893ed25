/*
 * Runs the basket manager on a temporary folder and reads its baskets back through the same calls
 * the combination module uses. The base fixture only sets the folders, so each test calls
 * TZMGR_Init itself, after writing a basket file if it needs one. The second fixture adds a stock
 * server on a simulated exchange and drives it by hand with a manual clock until it is logged in.
 * Teardown removes the window first, then the server, then the clock.
 */
#pragma once

#include "include/MarketTypes.h"
#include "platform/listkeeper/BasketRecords.h"
#include "platform/listkeeper/CBasketKeeper.h"
#include "platform/listkeeper/CBasketManagerDlg.h"
#include "platform/listkeeper/ListKeeper.h"
#include "platform/listkeeper/ListKeeperLog.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/tests/FileBytes.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/MarketSingleton.h"
#include "quotefeed/TZDCMarketApi.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The basket manager on a temporary data folder, with the shipped default baskets.
class BasketFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CBasketKeeper::SetFolders(m_folder.path(), DefaultsFile());
    }

    void TearDown() override
    {
        // The window is held in a static pointer and would otherwise outlive the test. Deleting it
        // sends no close event, so unsaved edits raise no question; null is fine here.
        delete CBasketManagerDlg::OpenManager();
        CBasketKeeper::SetFolders(QString(), QString());
    }

    static QString DefaultsFile() { return testkit::sourceDir() + "/resources/Data/TZBasketDefault.txt"; }
    QString BasketFile() const { return m_folder.file(CBasketKeeper::FILE_NAME); }

    static QByteArray ReadAll(const QString& path) { return readBytes(path); }
    static void WriteAll(const QString& path, const QByteArray& bytes) { writeBytes(path, bytes); }

    // The stored baskets as the combination module reads them.
    struct HandedOut
    {
        // A byte copy, still valid after the list buffer is released.
        BasketEntry entry;
        QString name;
        std::vector<BasketDetailRecord> detail;
        std::vector<int> types;
        int ownDirections = 0;
    };

    // Copies everything out before releasing the buffers, so tests hold plain values. The checks
    // are EXPECT because ASSERT cannot be used in a function that returns a value.
    static std::vector<HandedOut> ReadBaskets()
    {
        std::vector<HandedOut> out;
        BasketEntry* list = nullptr;
        int count = 0;
        EXPECT_EQ(TZMGR_GetBasketList(list, count), 0);
        for (int i = 0; list && i < count; ++i) {
            HandedOut basket;
            // Steps by the fixed stride in bytes, as a reader without the struct would: with a
            // stride of 172 the third entry starts at byte 344. The typed list + i below agrees
            // only while the struct has that size.
            std::memcpy(&basket.entry, reinterpret_cast<const char*>(list) + i * BASKET_ENTRY_SIZE, BASKET_ENTRY_SIZE);
            basket.name = win32::fromGbk(reinterpret_cast<const char*>(list) + i * BASKET_ENTRY_SIZE + 24);
            const BasketEntry* entry = list + i;
            BasketDetailRecord* detail = nullptr;
            int items = 0;
            EXPECT_EQ(TZMGR_GetBasketDetail(entry, detail, items), 0);
            for (int k = 0; detail && k < items; ++k) {
                BasketDetailRecord record;
                std::memcpy(&record, reinterpret_cast<const char*>(detail) + k * BASKET_DETAIL_SIZE, BASKET_DETAIL_SIZE);
                basket.detail.push_back(record);
            }
            TZMGR_ReleasePtr(detail, true);
            int* types = nullptr;
            int typeCount = 0;
            EXPECT_EQ(TZMGR_GetMarketType(entry, types, typeCount), 0);
            // Null with a count of 0 is an empty range.
            basket.types.assign(types, types + typeCount);
            TZMGR_ReleasePtr(types, true);
            basket.ownDirections = TZMGR_IsSetEntrust(entry);
            out.push_back(basket);
        }
        TZMGR_ReleasePtr(list, true);
        return out;
    }

    // The result points into the vector passed in, so that vector must outlive it.
    static const HandedOut* Named(const std::vector<HandedOut>& baskets, const QString& name)
    {
        for (const HandedOut& basket : baskets) {
            if (basket.name == name)
                return &basket;
        }
        return nullptr;
    }

    template <typename Value>
    static Value At(const void* record, std::size_t offset)
    {
        // memcpy because a field may lie unaligned, such as the 64-bit value at offset 60.
        Value value;
        std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(value));
        return value;
    }

    testkit::TempFolder m_folder;
};

// The basket manager beside the market-data library's stock server on the simulated exchange
// in deterministic mode: the server's code list is the code table the manager checks against.
class MarketBasketFixture : public BasketFixture
{
protected:
    void SetUp() override
    {
        BasketFixture::SetUp();
        m_scopedClock = std::make_unique<win32::ScopedClock>(&m_clock);
        // Without worker threads the server moves only when the loop below calls OnFastTimer.
        CTZ_DCMarketServer::SetWorkersEnabled(false);
        sim::SimSettings settings;
        settings.deterministic = true;
        settings.clock = &m_clock;
        settings.log = [](const std::string&) {};
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        ASSERT_TRUE(TZ_DCMarketStart());
        // Set before the server is created, as this is how the fixture gets hold of the server
        // object.
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            m_server = new CMarketServerStock(type, name);
            return m_server;
        });
        CTZDCMarketServerInfo site;
        std::memset(&site, 0, sizeof(site));
        std::strcpy(site.address, "127.0.0.1");
        site.port = 7701;
        site.marketType = TZDCMARKET_STOCK;
        ASSERT_EQ(TZ_DCMarketCreateServer(TZDCMARKET_STOCK, &site, 1, 0), 0);
        ASSERT_NE(m_server, nullptr);
        // the fast worker's passes every 250 ms until the server logged in and its lists came
        for (int passed = 0; passed < 60000 && !(m_server->IsLoggedIn() && passed > 6000); passed += 250) {
            // Time passes only through these steps. The loop ends once the server is logged in and
            // more than 6000 ms have passed, so after 25 passes at the earliest; 60000 ms, or 240
            // passes, is the limit.
            sim::SimExchange::instance().step(250);
            ASSERT_TRUE(quotewire::testing::settle());
            m_server->OnFastTimer();
            ASSERT_TRUE(quotewire::testing::settle());
        }
        ASSERT_TRUE(m_server->IsLoggedIn());
    }

    void TearDown() override
    {
        // The window goes while the server whose code list it checks against still exists.
        BasketFixture::TearDown();
        TZ_DCMarketEndServer(-1);
        quotewire::testing::settle();
        // The factory captures this fixture and must not remain set after it.
        MarketSingleton::SetServerFactory(nullptr);
        CTZ_DCMarketServer::SetWorkersEnabled(true);
        m_scopedClock.reset();
    }

    // Declared before m_scopedClock, which points to it, so it is destroyed after it.
    win32::ManualClock m_clock{1000000};
    std::unique_ptr<win32::ScopedClock> m_scopedClock;
    CTZ_DCMarketServer* m_server = nullptr;
};
