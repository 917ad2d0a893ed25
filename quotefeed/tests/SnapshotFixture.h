/*
 * Gives the snapshot cache tests a running setup: market servers over the simulated exchange,
 * filled code tables, and helpers to request, inject and copy out records. A test normally calls
 * LoggedIn, then Request, then Deliver so that the link delay passes and the posted messages are
 * handled, and last CopyOut or SubscribedKeys to see the outcome. SetUp installs a factory that
 * notes each server it makes in m_real, and LoggedIn finds its server there. PushRecords skips the
 * subscription and hands the engine an answer directly.
 */
#pragma once

#include "AnswerReceiver.h"
#include "MarketFixture.h"
#include "platform/quotewire/MDApiDataBlock.h"
#include "platform/quotewire/QuoteWireEngine.h"
#include "platform/quotewire/simulation/SubscriptionService.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/CMarketServerStock.h"
#include "quotefeed/maintain/CMaintianLevel2StkSnapShot.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The snapshot caches on the four markets' own servers over the simulated exchange, with the
// code tables filled from the exchange's reference data and the user configuration in a
// temporary folder.
class SnapshotFixture : public MarketFixture
{
public:
    struct Code
    {
        // Not owned: the text must outlive the Code, which holds for the string literals the tests
        // use.
        const char* code;
        int market;
    };

protected:
    void SetUp() override
    {
        MarketFixture::SetUp();
        // Set after the base set-up, so this factory is the one in force when LoggedIn creates a
        // server. The lambda captures the fixture and may run only while the fixture lives.
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            CTZ_DCMarketServer* server = nullptr;
            switch (type) {
            case TZDCMARKET_STOCK:
                server = new CMarketServerStock(type, name);
                break;
            case TZDCMARKET_OPTION:
                server = new CMarketServerOption(type, name);
                break;
            case TZDCMARKET_HKSTOCK:
                server = new CMarketServerHKStock(type, name);
                break;
            default:
                // A market type without a case of its own also ends up here, as a futures server.
                server = new CMarketServerFuture(type, name);
                break;
            }
            // Borrowed, as the fixture does not delete it. A second server of the same type takes
            // the place of the first in the map.
            m_real[type] = server;
            return server;
        });
        // Points the cache at the temporary folder, so the configuration it reads is the one
        // WriteMarketMode writes there; until that is called the fixture has put no file at this
        // path.
        CMaintianLevel2StkSnapShot::SetConfigFile(m_folder.file("UserConfig.ini").toStdString());
    }

    void TearDown() override
    {
        // The path is a static setting and would otherwise outlast the fixture, still naming a
        // file in its temporary folder.
        CMaintianLevel2StkSnapShot::SetConfigFile(std::string());
        MarketFixture::TearDown();
    }

    // The server of a market type, connected, logged in and with its code table filled.
    CTZ_DCMarketServer* LoggedIn(TZDCMARKET_TYPE type)
    {
        std::vector<CTZDCMarketServerInfo> sites = SiteList(type);
        TZ_DCMarketCreateServer(type, sites.data(), 3, 0);
        // The lookup inserts a null pointer if the factory was not called for this type, which the
        // check below turns into a null return.
        CTZ_DCMarketServer* server = m_real[type];
        EXPECT_NE(server, nullptr);
        if (!server)
            return nullptr;
        // These expectations do not end the function: a server that fails to connect or log in is
        // still returned, with the test marked as failed.
        EXPECT_TRUE(StepUntilConnected(server));
        RunFast(server, 4000);
        EXPECT_TRUE(server->IsLoggedIn());
        LoadCodeTables();
        return server;
    }

    template <class Cache>
    static Cache* CacheOf(CTZ_DCMarketServer* server, int dataType)
    {
        // Null when the cache for this data type is of another class, so callers check the result
        // before use.
        return dynamic_cast<Cache*>(server->FindMaintian(dataType));
    }

    // Every instrument of the exchange in the code tables, names in GBK, whether or not the
    // servers' own code lists have come yet.
    static void LoadCodeTables()
    {
        MarketSingleton::CodeLists stock;
        MarketSingleton::CodeLists option;
        MarketSingleton::CodeLists hk;
        // Sorts by market number: 0 and 1 are stocks, 6 and 7 options, 8 Hong Kong. An instrument
        // of another market, such as 2, goes into none of the tables.
        for (const sim::Instrument& i : sim::SimExchange::instance().instruments()) {
            MarketCodeItem item = ItemOf(i);
            if (i.market == 0 || i.market == 1)
                stock[i.market].push_back(item);
            else if (i.market == 6 || i.market == 7)
                option[i.market].push_back(item);
            else if (i.market == 8)
                hk[i.market].push_back(item);
        }
        MarketSingleton::GetInstance()->SetStockCodeTable(stock);
        MarketSingleton::GetInstance()->SetOptionCodeTable(option);
        MarketSingleton::GetInstance()->SetHKStockCodeTable(hk);
    }

    static MarketCodeItem ItemOf(const sim::Instrument& i)
    {
        MarketCodeItem item;
        std::memset(&item, 0, sizeof(item));
        item.market = i.market;
        std::strncpy(item.code, i.code.c_str(), sizeof(item.code));
        // Falls back to the main code when the instrument has no second one. The last byte stays
        // zero from the memset, so a text that is cut is still terminated.
        std::strncpy(item.code2, i.code2.empty() ? i.code.c_str() : i.code2.c_str(), sizeof(item.code2) - 1);
        std::strncpy(item.name, win32::utf8ToGbk(i.name).c_str(), sizeof(item.name) - 1);
        item.kind = i.securityType;
        item.decimals = i.decimals;
        return item;
    }

    static std::string GbkName(const char* code, int market)
    {
        sim::Instrument i;
        // An unknown code fails the test without stopping it; the name returned is then that of a
        // default instrument.
        EXPECT_TRUE(sim::SimExchange::instance().findInstrument(code, market, i)) << code;
        return win32::utf8ToGbk(i.name);
    }

    static std::vector<STTZ_SecurityCode> Codes(const std::vector<Code>& codes)
    {
        // Order and duplicates are kept, because the tests match the records copied out against
        // the order of the codes asked.
        std::vector<STTZ_SecurityCode> out;
        for (const Code& c : codes) {
            STTZ_SecurityCode record;
            std::memset(&record, 0, sizeof(record));
            std::strncpy(record.code, c.code, sizeof(record.code) - 1);
            record.market = c.market;
            out.push_back(record);
        }
        return out;
    }

    static int Request(CTZ_DCMarketServer* server, int dataType, AnswerReceiver& window, const std::vector<Code>& codes)
    {
        // The code records live only as long as this call. The return value says whether the
        // request was accepted; the answer itself reaches the window later as a message.
        std::vector<STTZ_SecurityCode> records = Codes(codes);
        MarketRequestHead head;
        std::memset(&head, 0, sizeof(head));
        head.size = sizeof(head);
        head.dataType = dataType;
        head.codeCount = static_cast<int>(records.size());
        head.recordSize = sizeof(STTZ_SecurityCode);
        head.replyMessage = WM_MARKET_ANSWER;
        head.replyWindow = window.handle();
        return TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head),
                                      reinterpret_cast<char*>(records.data()), nullptr, nullptr, nullptr, nullptr);
    }

    // Copies out the records of the codes; result gets the call's return value.
    template <class Record>
    static std::vector<Record> CopyOut(CTZ_DCMarketServer* server, int dataType, const std::vector<Code>& codes,
                                       int* result = nullptr)
    {
        std::vector<STTZ_SecurityCode> records = Codes(codes);
        char* out = nullptr;
        // Starts below zero, so a call that leaves count untouched yields no records: the loop
        // ends at once.
        int count = -1;
        const int r = TZ_DCMarketGetMaintianData(server->ServiceHandle(), dataType, out, count, 0,
                                                 reinterpret_cast<char*>(records.data()),
                                                 static_cast<int>(records.size()), TICKDATA_DEFAULT);
        if (result)
            *result = r;
        std::vector<Record> copied;
        for (int i = 0; out && i < count; ++i) {
            Record record;
            // Copied bytewise, as a char buffer promises no alignment for Record. Record must be
            // the very type the cache gives out for dataType, since its size is the step: with
            // 100-byte records, the second would be read at offset 100.
            std::memcpy(&record, out + i * sizeof(Record), sizeof(Record));
            copied.push_back(record);
        }
        void* buffer = out;
        // Released after a failed call too, since a buffer can come back along with -1. The result
        // holds copies and outlives it.
        TZ_MarketReleaseData(buffer, true);
        return copied;
    }

    // The link's delay: answers and the first images arrive, the windows hear of them.
    void Deliver()
    {
        // Time moves first, so messages posted during the step are handled in the same call; the
        // other way round they would wait for the next one.
        Step(SITE_DELAY_MS);
        testkit::processEvents();
    }

    // One push of made-up records on the server's connection, as the exchange would send it.
    template <class Record>
    static void PushRecords(CTZ_DCMarketServer* server, int apiKind, int subKind, const std::vector<Record>& records)
    {
        sim::LinkId link = 0;
        std::uint64_t generation = 0;
        auto& engine = quotewire::QuoteWireEngine::instance();
        // The generation ties the answer to the present connection. A failed assertion leaves only
        // this helper, not the test that called it.
        ASSERT_TRUE(engine.currentLink(server->ServiceHandle(), link, generation));
        // One buffer holds the block and then the records: three records of 100 bytes need the
        // block's size plus 300.
        std::vector<char> data(sizeof(MDAPI_DataBlock) + records.size() * sizeof(Record));
        MDAPI_DataBlock block;
        std::memset(&block, 0, sizeof(block));
        block.recordCount = static_cast<std::uint32_t>(records.size());
        block.recordStride = sizeof(Record);
        // Points into the buffer's own storage. Moving the vector below passes that storage on, so
        // the address stays good; a copy of the vector would leave it pointing at the old one.
        block.records = data.data() + sizeof(MDAPI_DataBlock);
        std::memcpy(data.data(), &block, sizeof(block));
        if (!records.empty())
            std::memcpy(data.data() + sizeof(block), records.data(), records.size() * sizeof(Record));
        MDAPI_AnsHead head{server->ServiceHandle(), subKind, apiKind, 1, 0};
        MDAPI_AnsLayout layout{1, sizeof(MDAPI_DataBlock)};
        engine.postAnswer(server->ServiceHandle(), generation, head, layout, std::move(data));
        // Messages the push causes for a window are not handled here; the caller still has to run
        // processEvents.
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // The code keys of a subscription at the API.
    static std::vector<std::string> SubscribedKeys(CTZ_DCMarketServer* server, std::int64_t identity)
    {
        // A key is the code followed by its market: 600000 of market 1 is "6000001". The tests
        // expect the keys sorted, whatever the order of the request.
        return quotewire::SubscriptionService::instance().codeKeys(server->ServiceHandle(), identity);
    }

    static std::vector<std::int64_t> Subscriptions(CTZ_DCMarketServer* server)
    {
        return quotewire::SubscriptionService::instance().identities(server->ServiceHandle());
    }

    void WriteMarketMode(const char* mode)
    {
        QFile file(m_folder.file("UserConfig.ini"));
        // Truncating replaces the whole file, so the mode is its only entry. The file is closed,
        // and so written out, when the local QFile goes.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("[Market]\r\nMarketMode=") + mode + "\r\n");
    }

    // The size bounds the search for the end, so a field filled to its last byte is read without
    // running into the next one.
    static std::string Text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

    testkit::TempFolder m_folder;
    std::map<int, CTZ_DCMarketServer*> m_real;   // market type -> server the factory made
};
