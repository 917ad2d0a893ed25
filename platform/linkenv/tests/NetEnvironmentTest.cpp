/*
 * Takes the process-wide count from 0 to 2 and back, and checks that a stop at either end is
 * refused.
 */
#include "platform/linkenv/CTZ_NetEnvironment.h"

#include <gtest/gtest.h>

TEST(NetEnvironment, StartsNestAndEachStopMatchesOneStart)
{
    // The count belongs to the process, so this holds only if no earlier test left a start open.
    EXPECT_FALSE(CTZ_NetEnvironment::is_started());
    EXPECT_FALSE(CTZ_NetEnvironment::stop_net_environment());   // nothing to stop
    EXPECT_TRUE(CTZ_NetEnvironment::start_net_environment());
    EXPECT_TRUE(CTZ_NetEnvironment::start_net_environment());
    EXPECT_TRUE(CTZ_NetEnvironment::stop_net_environment());
    EXPECT_TRUE(CTZ_NetEnvironment::is_started());   // one start is still open
    EXPECT_TRUE(CTZ_NetEnvironment::stop_net_environment());
    EXPECT_FALSE(CTZ_NetEnvironment::is_started());
    EXPECT_FALSE(CTZ_NetEnvironment::stop_net_environment());
}
