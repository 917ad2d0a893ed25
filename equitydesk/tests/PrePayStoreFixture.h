#pragma once

#include "EquityDeskFixture.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "platform/testkit/TestSupport.h"
#include <gtest/gtest.h>
#include <memory>

// The demo account logged in on the simulated broker, the stock market server with its code
// tables, and a pre-placed order store of that account in a temporary program folder, its
// paths built and nothing of an earlier run loaded.
class PrePayStoreFixture : public EquityDeskFixture
{
protected:
    void SetUp() override
    {
        EquityDeskFixture::SetUp();
        CTZ_PrePayDataManager::setProgramFolder(data.path());
        login();
        ASSERT_NE(LoggedIn(TZDCMARKET_STOCK), nullptr);
        store = std::make_unique<CTZ_PrePayDataManager>();
        ASSERT_TRUE(store->InitFilePath());
        ASSERT_EQ(store->LoadPrePayData(), 0);
    }

    void TearDown() override
    {
        store.reset();
        CTZ_PrePayDataManager::setProgramFolder(QString());
        EquityDeskFixture::TearDown();
    }

    testkit::TempFolder data;
    std::unique_ptr<CTZ_PrePayDataManager> store;
};
