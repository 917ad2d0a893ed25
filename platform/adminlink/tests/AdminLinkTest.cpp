#include "platform/adminlink/CTZ_AdminLink.h"

#include <gtest/gtest.h>

TEST(AdminLink, OpensOnlyForAnAddressAndAPort)
{
    CTZ_AdminLink& link = CTZ_AdminLink::Instance();
    struct OpenCase { const char* address; int port; bool opens; };
    const OpenCase cases[] = {
        {"", 8080, false}, {"admin.example", 0, false}, {"admin.example", 65536, false},
        {"admin.example", -1, false}, {"admin.example", 8080, true}, {"10.0.0.1", 65535, true},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(std::string(c.address) + ":" + std::to_string(c.port));
        link.Close();
        EXPECT_EQ(link.Open(c.address, c.port), c.opens);
        EXPECT_EQ(link.IsOpen(), c.opens);
        if (c.opens) {
            EXPECT_EQ(link.Address(), c.address);
            EXPECT_EQ(link.Port(), c.port);
        }
    }
    link.Close();
    EXPECT_FALSE(link.IsOpen());
}
