#pragma once

#include "AnswerReceiver.h"
#include "MarketFixture.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/testkit/TestSupport.h"
#include "platform/win32/CodePage.h"
#include "quotefeed/CMarketServerFuture.h"
#include "quotefeed/CMarketServerStock.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The reference lists on the four markets' own servers over the simulated exchange: nothing
// is put into the code tables beforehand, the code lists fill them.
class ReferenceFixture : public MarketFixture
{
protected:
    void SetUp() override
    {
        MarketFixture::SetUp();
        MarketSingleton::SetServerFactory([this](TZDCMARKET_TYPE type, const char* name) -> CTZ_DCMarketServer* {
            CTZ_DCMarketServer* server = nullptr;
            switch (type) {
            case TZDCMARKET_STOCK: server = new CMarketServerStock(type, name); break;
            case TZDCMARKET_FUTURE: server = new CMarketServerFuture(type, name); break;
            case TZDCMARKET_OPTION: server = new CMarketServerOption(type, name); break;
            case TZDCMARKET_HKSTOCK: server = new CMarketServerHKStock(type, name); break;
            }
            m_servers[type] = server;
            return server;
        });
    }

    // Creates the server of a market type on the three sites, logs it in and lets its lists
    // arrive.
    CTZ_DCMarketServer* LoadedServer(TZDCMARKET_TYPE type)
    {
        std::vector<CTZDCMarketServerInfo> sites = SiteList(type);
        EXPECT_EQ(TZ_DCMarketCreateServer(type, sites.data(), 3, 0), 0);
        CTZ_DCMarketServer* server = m_servers[type];
        EXPECT_NE(server, nullptr);
        if (!server)
            return nullptr;
        EXPECT_TRUE(StepUntilConnected(server));
        RunFast(server, 6000);
        EXPECT_TRUE(server->IsLoggedIn());
        return server;
    }

    // A request header of a data type for a window, with no codes.
    static MarketRequestHead RequestHead(int dataType, HWND window)
    {
        MarketRequestHead head;
        std::memset(&head, 0, sizeof(head));
        head.size = MARKET_REQUEST_HEAD_SIZE;
        head.dataType = dataType;
        head.replyWindow = window;
        head.replyMessage = 1925;
        return head;
    }

    // The records of a data type as the export hands them out.
    template <typename Record>
    static std::vector<Record> Fetch(CTZ_DCMarketServer* server, int dataType, int* result = nullptr)
    {
        char* out = nullptr;
        int count = 0;
        const int got = TZ_DCMarketGetMaintianData(server->ServiceHandle(), dataType, out, count, 0, nullptr, 0,
                                                   TICKDATA_DEFAULT);
        if (result)
            *result = got;
        std::vector<Record> records;
        for (int i = 0; out && i < count; ++i) {
            Record record;
            std::memcpy(&record, out + static_cast<std::size_t>(i) * sizeof(Record), sizeof(Record));
            records.push_back(record);
        }
        void* buffer = out;
        TZ_MarketReleaseData(buffer, true);
        return records;
    }

    // Reads a field of a handed-out record at its byte offset.
    template <typename Value>
    static Value At(const void* record, std::size_t offset)
    {
        Value value;
        std::memcpy(&value, static_cast<const char*>(record) + offset, sizeof(value));
        return value;
    }

    static std::string TextAt(const void* record, std::size_t offset, std::size_t width)
    {
        const char* text = static_cast<const char*>(record) + offset;
        return win32::gbkToUtf8(std::string(text, strnlen(text, width)));
    }

    static bool ZeroBytes(const void* record, std::size_t from, std::size_t to)
    {
        const char* bytes = static_cast<const char*>(record);
        for (std::size_t i = from; i < to; ++i) {
            if (bytes[i] != 0)
                return false;
        }
        return true;
    }

    static sim::Instrument InstrumentOf(const std::string& code, int market)
    {
        sim::Instrument instrument;
        EXPECT_TRUE(sim::SimExchange::instance().findInstrument(code, market, instrument)) << code;
        return instrument;
    }
};

// A list answer put together by hand, for the maintainers' OnRspData: groups of one layout,
// each with its own block of records in a heap buffer of exactly the declared size, so that
// a read past a block is caught by the sanitizer.
template <typename Group>
class HandAnswer
{
public:
    MDAPI_AnsHead head{1, 0, 0, 1, 0};

    // Adds a group and returns it for the caller to fill; records are attached with Attach.
    Group& AddGroup()
    {
        Group group;
        std::memset(&group, 0, sizeof(group));
        m_groups.push_back(group);
        return m_groups.back();
    }

    // A block of bytes whose address the caller puts into a group's pointer field.
    const char* Block(const void* bytes, std::size_t size)
    {
        m_blocks.push_back(std::make_unique<char[]>(size > 0 ? size : 1));
        if (size > 0)
            std::memcpy(m_blocks.back().get(), bytes, size);
        return m_blocks.back().get();
    }

    template <typename Record>
    const char* Block(const std::vector<Record>& records)
    {
        return Block(records.data(), records.size() * sizeof(Record));
    }

    // Delivers the answer to a maintainer, groups at the given distance (0: the group size).
    template <typename Maintian>
    void DeliverTo(Maintian& maintian, std::uint32_t stride = 0)
    {
        const std::uint32_t distance = stride ? stride : static_cast<std::uint32_t>(sizeof(Group));
        std::vector<char> data(m_groups.size() * distance + 1, 0);
        for (std::size_t i = 0; i < m_groups.size(); ++i)
            std::memcpy(data.data() + i * distance, &m_groups[i], std::min<std::size_t>(sizeof(Group), distance));
        const MDAPI_AnsLayout layout{static_cast<std::uint32_t>(m_groups.size()), distance};
        maintian.OnRspData(&head, &layout, data.data(), nullptr, 0);
    }

private:
    std::vector<Group> m_groups;
    std::vector<std::unique_ptr<char[]>> m_blocks;
};

// List answers of one API kind that reach the stock server: the markets of each, and a change
// a test makes to the groups of the first one before the server sees it.
struct ListAnswers
{
    std::vector<std::vector<int>> markets;
    std::function<void(MDAPI_AnsSecurityCode&)> tamperFirst;
};

class TamperStockServer : public CMarketServerStock
{
public:
    TamperStockServer(TZDCMARKET_TYPE type, const char* name, int apiKind, std::shared_ptr<ListAnswers> answers)
        : CMarketServerStock(type, name), m_apiKind(apiKind), m_answers(std::move(answers))
    {
    }

    void OnRspData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char* msg,
                   int msgLen) override
    {
        if (!head || head->apiKind != m_apiKind || head->subKind != 0 || !layout || !data) {
            CMarketServerStock::OnRspData(head, layout, data, msg, msgLen);
            return;
        }
        std::vector<char> copy(data, data + static_cast<std::size_t>(layout->groupCount) * layout->groupStride);
        std::vector<int> markets;
        for (std::uint32_t i = 0; i < layout->groupCount; ++i) {
            MDAPI_AnsSecurityCode group;
            std::memcpy(&group, copy.data() + i * layout->groupStride, sizeof(group));
            markets.push_back(group.eMarketType);
            if (m_answers->markets.empty() && m_answers->tamperFirst)
                m_answers->tamperFirst(group);
            std::memcpy(copy.data() + i * layout->groupStride, &group, sizeof(group));
        }
        m_answers->markets.push_back(markets);
        CMarketServerStock::OnRspData(head, layout, copy.data(), msg, msgLen);
    }

private:
    int m_apiKind;
    std::shared_ptr<ListAnswers> m_answers;
};
