#include "platform/adminlink/CTZ_AdminLink.h"

#include <gtest/gtest.h>

// A caller that opens the link for a bad address or port is refused, and the link it already
// had stays where it was: open, for the same address and port.
TEST(AdminLink, ARefusedOpenKeepsTheLinkThatWasOpen)
{
    CTZ_AdminLink& link = CTZ_AdminLink::Instance();
    link.Close();
    ASSERT_TRUE(link.Open("admin.example", 8080));
    struct RefusedCase { const char* address; int port; };
    const RefusedCase refused[] = {{"", 8080}, {"other.example", 0}, {"other.example", 65536}, {"other.example", -1}};
    for (const RefusedCase& c : refused) {
        SCOPED_TRACE(std::string(c.address) + ":" + std::to_string(c.port));
        EXPECT_FALSE(link.Open(c.address, c.port));
        EXPECT_TRUE(link.IsOpen());
        EXPECT_EQ(link.Address(), "admin.example");
        EXPECT_EQ(link.Port(), 8080);
    }
    // the highest port opens, and a new open moves the link there
    EXPECT_TRUE(link.Open("10.0.0.1", 65535));
    EXPECT_EQ(link.Address(), "10.0.0.1");
    EXPECT_EQ(link.Port(), 65535);
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    // a closed link refused an open stays closed
    EXPECT_FALSE(link.Open("", 1));
    EXPECT_FALSE(link.IsOpen());
}
