#include "platform/portfoliostore/PortfolioStore.h"

#include <gtest/gtest.h>

TEST(PortfolioStore, OpensOnceAndClosesOnlyWhatIsOpen)
{
    EXPECT_FALSE(TZ_COMPOS_IsInit());
    EXPECT_EQ(TZ_COMPOS_UnInit(), -1);
    EXPECT_EQ(TZ_COMPOS_Init(), 0);
    EXPECT_EQ(TZ_COMPOS_Init(), 0);
    EXPECT_TRUE(TZ_COMPOS_IsInit());
    EXPECT_EQ(TZ_COMPOS_UnInit(), 0);
    EXPECT_FALSE(TZ_COMPOS_IsInit());
    EXPECT_EQ(TZ_COMPOS_UnInit(), -1);
}
