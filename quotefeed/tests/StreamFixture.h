/*
 * Runs real market servers against the simulated exchange and lets a test play both sides of them.
 * SetUp installs a factory that notes each server it creates in m_servers, and LoggedInServer
 * creates one through the public call, connects it and logs it in. As the client, a test packs
 * codes into bytes, asks with Send and reads with Get. As the data source, it delivers answers of
 * its own with PushRecords and PushSubscriptionAnswer. Messages to windows stay posted until
 * Deliver or Forget processes them.
 */
#pragma once

#include "AnswerReceiver.h"
#include "MarketFixture.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/MDApiSeries.h"
#include "platform/quotewire/simulation/SeriesRequests.h"
#include "platform/quotewire/simulation/SubscriptionService.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "include/ETFMonitorRecords.h"
#include "include/SeriesRecords.h"
#include "quotefeed/CMarketServerFuture.h"
#include "quotefeed/CMarketServerHKStock.h"
#include "quotefeed/CMarketServerStock.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

// The streaming caches on the four markets' own servers, on the simulated exchange in
// deterministic mode; the servers' code lists fill the code tables once they are logged in.
class StreamFixture : public MarketFixture
{
public:
    using Code = std::pair<const char*, int>;   // code text, market

protected:
    // The factory holds a pointer to this fixture, so it may be called only while the fixture is
    // alive.
    void SetUp() override
    {
        MarketFixture::SetUp();
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            // Stays null for a type outside the four cases; that null is then stored and returned.
            CTZ_DCMarketServer* server = nullptr;
            switch (type) {
            case TZDCMARKET_STOCK: server = new CMarketServerStock(type, name); break;
            case TZDCMARKET_FUTURE: server = new CMarketServerFuture(type, name); break;
            case TZDCMARKET_OPTION: server = new CMarketServerOption(type, name); break;
            case TZDCMARKET_HKSTOCK: server = new CMarketServerHKStock(type, name); break;
            }
            // The create call gives back just a result code, so this entry is how LoggedInServer
            // gets hold of the server object.
            m_servers[type] = server;
            return server;
        });
        // The request record is one object for the whole process. Without clearing it, requests of
        // an earlier test could be counted in this one.
        quotewire::SeriesRequests::instance().clearReceived();
    }

    // The code item of an instrument, as the code lists give it.
    static MarketCodeItem ItemOf(const sim::Instrument& instrument)
    {
        MarketCodeItem item;
        // Zeroing first gives the shorter texts their end and leaves the fields not set below at
        // zero.
        std::memset(&item, 0, sizeof(item));
        item.market = instrument.market;
        // The code may fill its whole field and then has no closing zero, so a reader must limit
        // the length. The two copies below keep the last byte zero.
        std::strncpy(item.code, instrument.code.c_str(), sizeof(item.code));
        std::strncpy(item.code2, instrument.code2.c_str(), sizeof(item.code2) - 1);
        // Names are held in GBK, which is why tests turn them back with gbkToUtf8 before
        // comparing. The converted string is a temporary that lives until the end of this
        // statement, long enough for the copy.
        std::strncpy(item.name, win32::utf8ToGbk(instrument.name).c_str(), sizeof(item.name) - 1);
        item.kind = instrument.securityType;
        item.decimals = instrument.decimals;
        return item;
    }

    // Gives the number GetCodeCount expects for a market. Stock has no case of its own and gets 0
    // from the default, as would an unlisted type.
    static int MarketClassOf(TZDCMARKET_TYPE type)
    {
        switch (type) {
        case TZDCMARKET_FUTURE: return 1;
        case TZDCMARKET_OPTION: return 2;
        case TZDCMARKET_HKSTOCK: return 3;
        default: return 0;
        }
    }

    // Creates the server of a market type on the three sites, connects and logs it in.
    CTZ_DCMarketServer* LoggedInServer(TZDCMARKET_TYPE type)
    {
        // The checks are EXPECT and not ASSERT because googletest's fatal checks work only in
        // functions returning void. A failed check therefore does not stop this function, and the
        // caller must test for null.
        std::vector<CTZDCMarketServerInfo> sites = SiteList(type);
        EXPECT_EQ(TZ_DCMarketCreateServer(type, sites.data(), 3, 0), 0);
        CTZ_DCMarketServer* server = m_servers[type];
        EXPECT_NE(server, nullptr);
        if (!server)
            return nullptr;
        EXPECT_TRUE(StepUntilConnected(server));
        // Login and the code lists that follow it take some time. The code count is checked
        // afterwards because the caches take names and markets from that table.
        RunFast(server, 4000);
        EXPECT_TRUE(server->IsLoggedIn());
        EXPECT_GT(MarketSingleton::GetInstance()->GetCodeCount(MarketClassOf(type)), 0);
        return server;
    }

    // Loses the server's link and lets it connect again; it is not logged in yet, so the caches
    // have been told of the reconnect and asked for nothing.
    void Relink(CTZ_DCMarketServer* server)
    {
        // Read before the link is cut, so that the same site is taken down and brought up again
        // even if the server moves to another one.
        const int index = server->CurrentIndex();
        SetSiteUp(index, false);
        // Lets the loss be handled before the site returns, without moving the simulated clock
        // forward.
        Step(0);
        SetSiteUp(index, true);
        ASSERT_TRUE(StepUntilConnected(server));
        ASSERT_FALSE(server->IsLoggedIn());
    }

    void LogIn(CTZ_DCMarketServer* server)
    {
        RunFast(server, 4000);
        ASSERT_TRUE(server->IsLoggedIn());
    }

    // A fatal check that fails inside Relink ends Relink alone; LogIn still runs and may report a
    // second failure.
    void Reconnect(CTZ_DCMarketServer* server)
    {
        Relink(server);
        LogIn(server);
    }

    // Packs the codes one after another as the byte list the API takes. Each text is cut to leave
    // a closing zero, and an empty list gives an empty buffer. The caller must announce
    // sizeof(STTZ_SecurityCode) as the record size, since the spacing follows from the type.
    static std::vector<char> SecurityCodes(const std::vector<Code>& codes)
    {
        std::vector<char> bytes(codes.size() * sizeof(STTZ_SecurityCode), 0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            STTZ_SecurityCode record;
            std::memset(&record, 0, sizeof(record));
            std::strncpy(record.code, codes[i].first, sizeof(record.code) - 1);
            record.market = codes[i].second;
            std::memcpy(bytes.data() + i * sizeof(record), &record, sizeof(record));
        }
        return bytes;
    }

    // The same packing with TickCodeRecord, so the spacing, and with it the record size to
    // announce, is that of this type.
    static std::vector<char> TickCodes(const std::vector<Code>& codes)
    {
        std::vector<char> bytes(codes.size() * sizeof(TickCodeRecord), 0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            TickCodeRecord record;
            std::memset(&record, 0, sizeof(record));
            std::strncpy(record.code, codes[i].first, sizeof(record.code) - 1);
            record.market = codes[i].second;
            std::memcpy(bytes.data() + i * sizeof(record), &record, sizeof(record));
        }
        return bytes;
    }

    // Here the spacing is sizeof(MinCodeRecord). The builders differ in nothing but the record
    // type, so picking the wrong one makes the server read codes at wrong offsets.
    static std::vector<char> MinCodes(const std::vector<Code>& codes)
    {
        std::vector<char> bytes(codes.size() * sizeof(MinCodeRecord), 0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            MinCodeRecord record;
            std::memset(&record, 0, sizeof(record));
            std::strncpy(record.code, codes[i].first, sizeof(record.code) - 1);
            record.market = codes[i].second;
            std::memcpy(bytes.data() + i * sizeof(record), &record, sizeof(record));
        }
        return bytes;
    }

    // Spaced by sizeof(MonitorCodeRecord). The order of the two assignments has no effect, because
    // the fields are set by name in a zeroed record.
    static std::vector<char> MonitorCodes(const std::vector<Code>& codes)
    {
        std::vector<char> bytes(codes.size() * sizeof(MonitorCodeRecord), 0);
        for (std::size_t i = 0; i < codes.size(); ++i) {
            MonitorCodeRecord record;
            std::memset(&record, 0, sizeof(record));
            record.market = codes[i].second;
            std::strncpy(record.code, codes[i].first, sizeof(record.code) - 1);
            std::memcpy(bytes.data() + i * sizeof(record), &record, sizeof(record));
        }
        return bytes;
    }

    // TZ_DCMarketSendReqData with a head of that data type, window and code count.
    static int Send(CTZ_DCMarketServer* server, int dataType, HWND hwnd, std::vector<char>& codes, int count,
                    int recordSize)
    {
        // Count and record size go into the head as given and are not compared with the bytes in
        // codes. This lets a test announce a size that does not fit its list and see whether it is
        // refused.
        MarketRequestHead head;
        std::memset(&head, 0, sizeof(head));
        head.size = MARKET_REQUEST_HEAD_SIZE;
        head.dataType = dataType;
        head.codeCount = count;
        head.recordSize = recordSize;
        head.replyWindow = hwnd;
        return TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), codes.data(), nullptr,
                                      nullptr, nullptr, nullptr);
    }

    // TZ_DCMarketGetMaintianData into records; the result in result.
    template <class Record>
    static std::vector<Record> Get(CTZ_DCMarketServer* server, int dataType, std::vector<char>& codes, int n,
                                   int* result = nullptr)
    {
        // The call fills in both the pointer and the count. The starting values keep the test
        // below false if it fails without touching them.
        char* out = nullptr;
        int count = 0;
        const int r = TZ_DCMarketGetMaintianData(server->ServiceHandle(), dataType, out, count, 0, codes.data(), n,
                                                 TICKDATA_DEFAULT);
        if (result)
            *result = r;
        std::vector<Record> records;
        // Records are copied only on result 0 with a buffer and a positive count; otherwise the
        // vector stays empty. The byte count rests on sizeof(Record), so a wrong Record type would
        // read wrong data or run past the buffer.
        if (r == 0 && out && count > 0) {
            records.resize(static_cast<std::size_t>(count));
            std::memcpy(records.data(), out, records.size() * sizeof(Record));
        }
        // The buffer is released after the copy, since the records are read out of it. This runs
        // after a failed call as well, when the pointer may still be null.
        void* buffer = out;
        TZ_MarketReleaseData(buffer, true);
        return records;
    }

    // The codes of each of the service's subscriptions.
    static std::vector<std::vector<std::string>> Subscriptions(CTZ_DCMarketServer* server)
    {
        // Each identity gives one inner list, so the size of the result is the number of
        // subscriptions and not of codes.
        auto& service = quotewire::SubscriptionService::instance();
        std::vector<std::vector<std::string>> subscriptions;
        for (std::int64_t identity : service.identities(server->ServiceHandle()))
            subscriptions.push_back(service.codeKeys(server->ServiceHandle(), identity));
        return subscriptions;
    }

    // Covers what this server has asked for since SetUp cleared the record.
    static std::vector<quotewire::SeriesRequests::Received> SeriesRequestsOf(CTZ_DCMarketServer* server)
    {
        return quotewire::SeriesRequests::instance().received(server->ServiceHandle());
    }

    // An answer or push of one group of records, delivered on the API's data thread; the
    // buffer the group points into lives until the delivery is over.
    static void PushRecords(CTZ_DCMarketServer* server, int apiKind, int subKind, std::int64_t tag,
                            const std::vector<char>& records, std::uint32_t stride,
                            const std::vector<MDAPI_CodeEntry>& noData = {})
    {
        // One buffer holds the block, then the codes without data, then the records. The block's
        // pointers lead into this same buffer, so it must be full size from the start: growing it
        // later could move it and leave them dangling.
        std::vector<char> data(sizeof(MDAPI_DataBlock) + noData.size() * sizeof(MDAPI_CodeEntry) + records.size());
        MDAPI_DataBlock block;
        std::memset(&block, 0, sizeof(block));
        block.requestId = tag;
        char* entries = data.data() + sizeof(block);
        char* firstRecord = entries + noData.size() * sizeof(MDAPI_CodeEntry);
        block.noDataCodes = noData.empty() ? nullptr : reinterpret_cast<const MDAPI_CodeEntry*>(entries);
        block.noDataCount = static_cast<std::int32_t>(noData.size());
        // The count is rounded down, so 250 bytes at a stride of 100 make 2 records. A stride of 0
        // gives no records instead of a division by zero.
        block.recordCount = static_cast<std::uint32_t>(stride ? records.size() / stride : 0);
        block.recordStride = stride;
        block.records = records.empty() ? nullptr : firstRecord;
        // The block is copied in last of its fields' setting, so the buffer gets the finished
        // pointers and counts.
        std::memcpy(data.data(), &block, sizeof(block));
        if (!noData.empty())
            std::memcpy(entries, noData.data(), noData.size() * sizeof(MDAPI_CodeEntry));
        if (!records.empty())
            std::memcpy(firstRecord, records.data(), records.size());
        // The engine copies the bytes; the pointers inside still name this buffer.
        quotewire::testing::pushData(server->ServiceHandle(), MDAPI_AnsHead{server->ServiceHandle(), subKind, apiKind, 1, 0},
                                     MDAPI_AnsLayout{1, sizeof(MDAPI_DataBlock)}, data);
        // Waiting here keeps the buffer alive until the delivery is done, and lets a test read the
        // result right after the push.
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // A subscription answer naming failed codes, as the API sends it.
    static void PushSubscriptionAnswer(CTZ_DCMarketServer* server, int subDataType, std::int64_t identity, int subType,
                                       const std::vector<Code>& failed)
    {
        // The answer comes first and the failed codes directly behind it. Code i starts at
        // sizeof(answer) + i * sizeof(entry), which matches the array that failedCodes points to.
        std::vector<char> data(sizeof(MDAPI_AnsSubscription) + failed.size() * sizeof(MDAPI_CodeEntry));
        MDAPI_AnsSubscription answer;
        std::memset(&answer, 0, sizeof(answer));
        answer.identity = identity;
        answer.subType = subType;
        answer.subDataType = subDataType;
        answer.failedCount = static_cast<std::int32_t>(failed.size());
        // With no failed codes the pointer is null and the count 0, so it never points just past
        // the end of the buffer.
        answer.failedCodes =
            failed.empty() ? nullptr : reinterpret_cast<const MDAPI_CodeEntry*>(data.data() + sizeof(answer));
        std::memcpy(data.data(), &answer, sizeof(answer));
        for (std::size_t i = 0; i < failed.size(); ++i) {
            MDAPI_CodeEntry entry;
            std::memset(&entry, 0, sizeof(entry));
            entry.market = failed[i].second;
            std::strncpy(entry.code, failed[i].first, sizeof(entry.code) - 1);
            std::memcpy(data.data() + sizeof(answer) + i * sizeof(entry), &entry, sizeof(entry));
        }
        quotewire::testing::pushData(server->ServiceHandle(),
                                     MDAPI_AnsHead{server->ServiceHandle(), 0, MDAPI_KIND_SUBSCRIBE, 1, 0},
                                     MDAPI_AnsLayout{1, sizeof(MDAPI_AnsSubscription)}, data);
        // As with the records, data must outlive the delivery, because failedCodes points into it.
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Delivers the posted WM_MARKET_ANSWER messages and forgets what the windows had heard.
    static void Deliver() { testkit::processEvents(); }
    // Posted messages are processed before the lists are cleared. The other way round, an answer
    // still waiting would arrive later and be counted as new.
    static void Forget(std::initializer_list<AnswerReceiver*> receivers)
    {
        testkit::processEvents();
        for (AnswerReceiver* receiver : receivers)
            receiver->answers.clear();
    }
};
