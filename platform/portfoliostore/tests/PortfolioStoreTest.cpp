/*
 * Checks the store's open and close results and the login accounts it keeps between calls. Both
 * tests work on state shared by the whole process, so each has to begin from a known state.
 */
#include "platform/portfoliostore/PortfolioStore.h"

#include <gtest/gtest.h>
#include <cstring>
#include <vector>

TEST(PortfolioStore, OpensOnceAndClosesOnlyWhatIsOpen)
{
    EXPECT_FALSE(TZ_COMPOS_IsInit());
    EXPECT_EQ(TZ_COMPOS_UnInit(), -1);
    EXPECT_EQ(TZ_COMPOS_Init(), 0);
    // A second open succeeds without being counted: the single close below is enough to leave the
    // store closed.
    EXPECT_EQ(TZ_COMPOS_Init(), 0);
    EXPECT_TRUE(TZ_COMPOS_IsInit());
    EXPECT_EQ(TZ_COMPOS_UnInit(), 0);
    EXPECT_FALSE(TZ_COMPOS_IsInit());
    EXPECT_EQ(TZ_COMPOS_UnInit(), -1);
}

TEST(PortfolioStore, KeepsTheAccountsOfEachServerAndReplacesThemOnTheNextLogin)
{
    portfoliostore::clearLoginAccounts();
    // Two raw records back to back; the second starts one record size further on.
    std::vector<char> records(2 * TRADE_ACCOUNT_RECORD_SIZE, 0);
    std::strcpy(records.data() + TRADE_ACCOUNT_TEXT_OFFSET, "880001");
    std::strcpy(records.data() + TRADE_ACCOUNT_RECORD_SIZE + TRADE_ACCOUNT_TEXT_OFFSET, "880009");
    CTZDCTradeServerAccountInfo info{};
    info.serverId = 7;
    info.accountType = 10111;
    info.accounts = reinterpret_cast<CTZTradeAccount*>(records.data());
    info.accountCount = 2;

    EXPECT_EQ(TZ_COMPOS_SetLoginAcount(&info), 0);
    info.accountCount = 1;
    EXPECT_EQ(TZ_COMPOS_SetLoginAcount(&info), 0);
    EXPECT_EQ(TZ_COMPOS_SetLoginAcount(nullptr), -1);

    // The second login brought one account for server 7, so it replaced the earlier two. The
    // refused null login left that one in place.
    auto kept = portfoliostore::loginAccounts();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].serverId, 7);
    EXPECT_EQ(kept[0].accountType, 10111);
    EXPECT_EQ(kept[0].account, "880001");
}
