#include "StreamFixture.h"

#include "include/ETFMonitorRecords.h"
#include "include/FutureRecords.h"

#include <cstring>
#include <string>
#include <vector>

// An answer whose records are shorter than the cache's record: each is read only as far as it
// reaches, and its code key is taken from its zero-filled copy.
namespace {

struct ShortCache
{
    const char* name;
    TZDCMARKET_TYPE server;
    int dataType;
    int apiKind;
    int subKind;
    const char* code;     // a code of two characters: a 6-byte record holds it whole
    int market;
    int codeStride;       // of the caller's code record
};

const ShortCache shortCaches[] = {
    {"ETF arbitrage monitor", TZDCMARKET_STOCK, DATATYPE_ETF_ARBMONITOR, 1, 2, "51", 1, 28},
    {"futures snapshot", TZDCMARKET_FUTURE, DATATYPE_FUTURE_SNAPSHOT, 9, 0, "IF", 2, 136},
};

// Record sizes short of the 20 bytes of market and code.
const std::uint32_t shortStrides[] = {1, 4, 6, 19};

class ShortRecordKeys : public StreamFixture
{
protected:
    std::vector<char> CodesOf(const ShortCache& c)
    {
        return c.codeStride == 28 ? MonitorCodes({{c.code, c.market}}) : SecurityCodes({{c.code, c.market}});
    }

    // What the cache gives out for the code: the code text of its record, or "" when none.
    std::string CopiedCode(CTZ_DCMarketServer* server, const ShortCache& c)
    {
        std::vector<char> codes = CodesOf(c);
        char* out = nullptr;
        int count = 0;
        const int result = TZ_DCMarketGetMaintianData(server->ServiceHandle(), c.dataType, out, count, 0, codes.data(),
                                                      1, TICKDATA_DEFAULT);
        std::string code;
        if (result == 0 && out && count == 1) {
            const char* field = c.dataType == DATATYPE_ETF_ARBMONITOR
                                    ? out + offsetof(CTZDCM_struETFArbMonitorData, code)
                                    : out + offsetof(CTZDCM_struFutureMarketData, code);
            code.assign(field, strnlen(field, 24));
        }
        void* buffer = out;
        TZ_MarketReleaseData(buffer, true);
        return code;
    }
};

} // namespace

TEST_F(ShortRecordKeys, EachShortRecordIsKeyedFromItsPaddedCopy)
{
    for (const ShortCache& c : shortCaches) {
        SCOPED_TRACE(c.name);
        CTZ_DCMarketServer* server = LoggedInServer(c.server);
        ASSERT_NE(server, nullptr);
        AnswerReceiver window;
        std::vector<char> codes = CodesOf(c);
        ASSERT_EQ(Send(server, c.dataType, window.handle(), codes, 1, c.codeStride), 0);
        for (std::uint32_t stride : shortStrides) {
            SCOPED_TRACE(stride);
            // Market and code as they lie in every record of these answers, cut at the stride.
            std::vector<char> full(20, 0);
            const std::int32_t market = c.market;
            std::memcpy(full.data(), &market, sizeof(market));
            std::memcpy(full.data() + 4, c.code, std::strlen(c.code));
            const std::vector<char> records(full.begin(), full.begin() + stride);
            Forget({&window});
            PushRecords(server, c.apiKind, c.subKind, 0, records, stride);
            Deliver();
            // A record that holds the whole code is the code's; a shorter one is another key's.
            const bool whole = stride >= 4 + std::strlen(c.code);
            EXPECT_EQ(!window.answers.empty(), whole);
            EXPECT_EQ(CopiedCode(server, c), whole ? std::string(c.code) : std::string());
        }
        TZ_DCMarketEndServer(server->ServiceHandle());
    }
}
