/*
 * Runs the reference-data calls of the quote API against a simulated exchange and checks every
 * field the cases care about in the answers. A request travels to a site of the simulator, and its
 * answer comes back through a data callback once simulated time has moved by the site's delay. The
 * callback deep-copies the answer into a global list under a mutex, and the fixture hands copies
 * of that list to the test cases. The cases then read typed records out of the copied bytes and
 * compare them with literals or with the simulator's own instruments, baskets and issues. The
 * order matters: reset the simulator, start the API, connect, send the request, step the time,
 * then read.
 */
#include "EncoderTestKit.h"
#include "include/MarketRecords.h"
#include "include/NewIssueRecords.h"
#include "platform/quotewire/MDApi.h"
#include "platform/quotewire/MDApiReference.h"
#include "platform/quotewire/QuoteWireTesting.h"
#include "platform/simexchange/SimExchange.h"
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// One group of an answer with copies of the blocks its pointers named (the answer's buffer
// lives only during the callback).
struct ReceivedGroup
{
    std::vector<char> group;
    std::vector<char> records;      // list groups, bond group, ETF heads
    std::vector<char> components;   // ETF components
};

// An answer that outlives its callback. The bytes are stored untyped, and the accessors copy them
// into a local of the wanted type, so the buffers need no particular alignment.
struct ReceivedAnswer
{
    MDAPI_AnsHead head{};
    std::vector<ReceivedGroup> groups;

    // Group must be the struct that belongs to the answer's kind. Pointers inside the returned
    // struct still name the callback's buffer, which is gone by now, so reach the records through
    // record() and component() instead.
    template <typename Group>
    Group group(size_t index) const
    {
        Group g;
        std::memcpy(&g, groups.at(index).group.data(), sizeof(g));
        return g;
    }
    // The offset is index times sizeof(Record), so a record of 100 bytes at index 2 is read from
    // byte 200. The group index is checked by at(), but the record index is not: keep it below the
    // group's count.
    template <typename Record>
    Record record(size_t group, size_t index) const
    {
        Record r;
        std::memcpy(&r, groups.at(group).records.data() + index * sizeof(Record), sizeof(r));
        return r;
    }
    // Same reading as record(), but from the second block of an ETF group. The index runs over the
    // components of all funds in the group, not over those of one fund.
    template <typename Record>
    Record component(size_t group, size_t index) const
    {
        Record r;
        std::memcpy(&r, groups.at(group).components.data() + index * sizeof(Record), sizeof(r));
        return r;
    }
};

// Guards g_answers, which the data callback fills and the test body reads and clears. Both sides
// take it, so the callback may run on another thread.
std::mutex g_mutex;
std::vector<ReceivedAnswer> g_answers;

// A null pointer or a zero size gives an empty vector, which is how a group without records ends
// up with an empty records member.
std::vector<char> copyOf(const char* p, size_t size)
{
    return p && size > 0 ? std::vector<char>(p, p + size) : std::vector<char>();
}

// Matches the signature of the data callback. An answer without data or layout is still stored,
// with its head and no groups, so the number of answers stays true.
void onData(const MDAPI_AnsHead* head, const MDAPI_AnsLayout* layout, const char* data, const char*, int, void*)
{
    ReceivedAnswer answer;
    answer.head = *head;
    for (std::uint32_t i = 0; data && layout && i < layout->groupCount; ++i) {
        // Groups lie one stride apart: with a stride of 64 the third group, i = 2, starts at byte
        // 128. The cast makes the product a size_t before it is added to the pointer.
        const char* at = data + static_cast<size_t>(i) * layout->groupStride;
        ReceivedGroup group;
        group.group.assign(at, at + layout->groupStride);
        // The kind decides which struct lies at the start of the group and thus where its record
        // pointers are. These four kinds share one list struct and differ in the type of record it
        // points to.
        switch (head->apiKind) {
        case MDAPI_KIND_CODE_LIST:
        case MDAPI_KIND_BASICINFO:
        case MDAPI_KIND_OPTION_BASICINFO:
        case MDAPI_KIND_NEW_ISSUES: {
            MDAPI_AnsSecurityCode g;
            std::memcpy(&g, at, sizeof(g));
            group.records = copyOf(g.records, static_cast<size_t>(g.count) * g.size);
            break;
        }
        // An ETF group names two separate blocks, each with its own count and record size, so both
        // have to be copied.
        case MDAPI_KIND_ETF: {
            MDAPI_AnsETF g;
            std::memcpy(&g, at, sizeof(g));
            group.records = copyOf(g.heads, static_cast<size_t>(g.fundCount) * g.headSize);
            group.components = copyOf(g.components, static_cast<size_t>(g.componentCount) * g.componentSize);
            break;
        }
        case MDAPI_KIND_CONVERTIBLE_BONDS: {
            MDAPI_AnsCB g;
            std::memcpy(&g, at, sizeof(g));
            group.records = copyOf(g.items, static_cast<size_t>(g.count) * g.size);
            break;
        }
        // Kinds such as the Level 2 entitlement are read from the group bytes alone, so there is
        // no further block to copy.
        default:
            break;
        }
        answer.groups.push_back(std::move(group));
    }
    // The lock is taken after all copying is done and covers just the append.
    std::lock_guard<std::mutex> guard(g_mutex);
    g_answers.push_back(std::move(answer));
}

// Events are ignored here; connected() asks for the service's status instead of waiting for one.
void onEvent(const MDAPI_ConnectEvent*, const char*, void*, void*) {}

// Turns a fixed-size GBK field into UTF-8 so that it compares equal to the literals in the tests.
// strnlen stops at the field's end, so a name that fills the field without a terminator is not
// read past. A name of four Chinese characters takes 8 bytes in GBK and 12 in UTF-8.
std::string gbkText(const char* field, size_t size)
{
    return win32::gbkToUtf8(std::string(field, strnlen(field, size)));
}

// Sets up two sites that differ in the markets they serve, so a case can pick a port to get a
// served or an unserved market. Time moves by step(), which makes the delays exact and repeatable.
class ReferenceAnswers : public ::testing::Test
{
protected:
    static constexpr int PORT_STOCK = 7931;   // Shenzhen and Shanghai only
    static constexpr int PORT_ALL = 7932;     // every market
    // Both the connection and each answer need this much simulated time, so connected() and
    // answerOf() step by it.
    static constexpr int DELAY_MS = 15;

    // The clock comes first because the simulator's settings are built on it, and both callbacks
    // are in place before the API starts. A failed ASSERT here keeps the test body from running.
    void SetUp() override
    {
        m_scoped = std::make_unique<win32::ScopedClock>(&m_clock);
        sim::SimSettings settings = encodertest::steppedSettings(m_clock);
        settings.sites = {site(PORT_STOCK, {0, 1}), site(PORT_ALL, {0, 1, 2, 3, 4, 5, 6, 7, 8})};
        ASSERT_TRUE(sim::SimExchange::instance().reset(settings));
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, &onData, nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, &onEvent, nullptr);
        ASSERT_EQ(MDApi_Start(), 0);
        // The list is global and outlives the fixture, so answers of an earlier test are dropped
        // here.
        clear();
    }

    // Stops and settles the API while the callbacks are still registered, then removes them, and
    // gives up the clock last.
    void TearDown() override
    {
        MDApi_Stop();
        quotewire::testing::settle();
        // The cast gives the null pointer the type of the data callback, which a bare nullptr does
        // not have.
        MDApi_RegisterCallback(MDAPI_CALLBACK_DATA, static_cast<MDApi_DataCallback>(nullptr), nullptr);
        MDApi_RegisterCallback(MDAPI_CALLBACK_EVENT, static_cast<MDApi_EventCallback>(nullptr), nullptr);
        m_scoped.reset();
    }

    // All sites share the loopback address that connected() uses, so the port is what tells them
    // apart.
    static sim::Site site(int port, std::vector<int> markets)
    {
        sim::Site s;
        s.address = "127.0.0.1";
        s.port = port;
        s.name = "参考" + std::to_string(port);
        s.delayMs = DELAY_MS;
        s.up = true;
        s.markets = std::move(markets);
        return s;
    }

    static void clear()
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        g_answers.clear();
    }

    // Returns a copy made under the lock, so a test can walk the answers without holding it.
    static std::vector<ReceivedAnswer> answers()
    {
        std::lock_guard<std::mutex> guard(g_mutex);
        return g_answers;
    }

    // Moves the simulator on and then waits for the API to work off what that caused; without
    // settle() a check could run ahead of the callback. A failed ASSERT leaves just this helper,
    // and the calling test goes on.
    void step(int ms)
    {
        sim::SimExchange::instance().step(ms);
        ASSERT_TRUE(quotewire::testing::settle());
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. It steps once
    // by the delay to complete the connection and clears the list, so the caller starts with no
    // answers and can count its own from zero.
    int connected(int port)
    {
        const int service = MDApi_CreateService(nullptr);
        EXPECT_TRUE(MDApi_ConnectService(service, "127.0.0.1", static_cast<unsigned short>(port), false, ""));
        EXPECT_TRUE(quotewire::testing::settle());
        step(DELAY_MS);
        EXPECT_EQ(MDApi_GetServiceStatus(service), MDAPI_STATUS_CONNECTED);
        clear();
        return service;
    }

    // The one answer that a request brought, after the site's delay.
    ReceivedAnswer answerOf(int apiKind)
    {
        step(DELAY_MS);
        std::vector<ReceivedAnswer> all = answers();
        EXPECT_EQ(all.size(), 1u);
        // EXPECT does not stop the function, and front() on an empty vector is undefined. The
        // default answer has no groups, so the caller's check of the group count fails instead.
        if (all.empty())
            return ReceivedAnswer{};
        EXPECT_EQ(all.front().head.apiKind, apiKind);
        EXPECT_EQ(all.front().head.subKind, 0);
        EXPECT_EQ(all.front().head.result, 0);
        // This count is not the number of groups: the code list test passes here with four groups
        // in its answer.
        EXPECT_EQ(all.front().head.count, 1u);
        return all.front();
    }

    // Fetches the simulator's own view of a code, which serves as the expected value. If the code
    // is unknown the test is marked as failed and a default instrument comes back.
    static sim::Instrument instrument(const std::string& code, int market)
    {
        sim::Instrument found;
        EXPECT_TRUE(sim::SimExchange::instance().findInstrument(code, market, found)) << code;
        return found;
    }

    // Declared before m_scoped, which keeps a pointer to it. Members are destroyed in reverse
    // order, so the clock outlives its user even when TearDown has not released it.
    win32::ManualClock m_clock{7000000};
    std::unique_ptr<win32::ScopedClock> m_scoped;
};

} // namespace

TEST_F(ReferenceAnswers, RequestsNeedArgumentsAndAConnection)
{
    const std::int32_t markets[] = {0, 1};
    // This service exists but is not connected, so well-formed requests on it are refused at the
    // call.
    const int idle = MDApi_CreateService(nullptr);
    EXPECT_EQ(MDApi_ReqSecurityCode(idle, markets, 2), -1);
    EXPECT_EQ(MDApi_ReqBasicInfoData(idle, markets, 2), -1);
    EXPECT_EQ(MDApi_ReqETF(idle, markets, 2), -1);
    EXPECT_EQ(MDApi_ReqCB(idle, markets, 1), -1);
    EXPECT_EQ(MDApi_ReqIPOCodeInfo(idle, markets, 2), -1);
    Level2AuthPayload payload;
    std::memset(&payload, 0, sizeof(payload));
    // This call reports refusal as false, while the Req calls return -1.
    EXPECT_FALSE(MDApi_Level2AuthService(idle, &payload));

    const int service = connected(PORT_ALL);
    EXPECT_EQ(MDApi_ReqSecurityCode(service, nullptr, 2), -1);
    EXPECT_EQ(MDApi_ReqSecurityCode(service, markets, 0), -1);
    // The array holds two markets, so a count of 33 has to be turned down before the markets are
    // read.
    EXPECT_EQ(MDApi_ReqOptionBasicInfo(service, markets, 33), -1);
    EXPECT_FALSE(MDApi_Level2AuthService(service, nullptr));
    // A refused request must leave nothing on its way: after a full delay the list is still empty.
    step(DELAY_MS);
    EXPECT_TRUE(answers().empty());
}

TEST_F(ReferenceAnswers, CodeListAnswersEachAskedMarketAfterTheSiteDelay)
{
    const int service = connected(PORT_STOCK);
    // Deliberately not in ascending order. The groups follow the request, so group 0 is market 1
    // and group 1 is market 0.
    const std::int32_t markets[] = {1, 0, 2, 9};
    ASSERT_EQ(MDApi_ReqSecurityCode(service, markets, 4), 0);
    // Steps 14 of the 15 ms, when nothing may have arrived yet. answerOf() then steps 15 more,
    // which takes the total past the delay.
    step(DELAY_MS - 1);
    EXPECT_TRUE(answers().empty());
    const ReceivedAnswer answer = answerOf(MDAPI_KIND_CODE_LIST);
    ASSERT_EQ(answer.groups.size(), 4u);

    const auto shanghai = answer.group<MDAPI_AnsSecurityCode>(0);
    EXPECT_EQ(shanghai.eMarketType, 1);
    EXPECT_EQ(shanghai.nAnsResult, MDAPI_GROUP_OK);
    EXPECT_EQ(shanghai.size, static_cast<int>(sizeof(MarketCodeItem)));
    // After a market's instruments come its new issues' subscription codes.
    std::size_t issues[2] = {0, 0};
    for (const sim::NewIssue& issue : sim::SimExchange::instance().newIssues())
        if (issue.market == 0 || issue.market == 1)
            ++issues[issue.market];
    // With 40 instruments and 2 new issues in the market, the group would hold 42 records.
    EXPECT_EQ(shanghai.count, static_cast<int>(sim::SimExchange::instance().instruments(1).size() + issues[1]));
    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(1).count,
              static_cast<int>(sim::SimExchange::instance().instruments(0).size() + issues[0]));

    bool found = false;
    for (int i = 0; i < shanghai.count; ++i) {
        const auto item = answer.record<MarketCodeItem>(0, static_cast<size_t>(i));
        if (std::string(item.code) != "600000")
            continue;
        found = true;
        EXPECT_EQ(item.market, 1);
        EXPECT_EQ(gbkText(item.name, sizeof(item.name)), "浦发银行");
        EXPECT_EQ(item.kind, sim::kSecMainBoard);
        EXPECT_EQ(item.decimals, 2);
    }
    EXPECT_TRUE(found);

    // Futures are not served by this site; market 9 does not exist.
    for (size_t g : {2u, 3u}) {
        const auto failed = answer.group<MDAPI_AnsSecurityCode>(g);
        // A market that cannot be answered fails in its own group, with a text in Info and no
        // records. The call still returned 0 and the other groups are filled.
        EXPECT_EQ(failed.nAnsResult, MDAPI_GROUP_FAILED);
        EXPECT_EQ(failed.count, 0);
        EXPECT_FALSE(answer.groups[g].records.size());
        EXPECT_GT(std::strlen(failed.Info), 0u);
    }
}

TEST_F(ReferenceAnswers, OptionCodesCarryTheirTradingCode)
{
    const int service = connected(PORT_ALL);
    const std::int32_t markets[] = {6};
    ASSERT_EQ(MDApi_ReqSecurityCode(service, markets, 1), 0);
    const ReceivedAnswer answer = answerOf(MDAPI_KIND_CODE_LIST);
    ASSERT_EQ(answer.groups.size(), 1u);
    const auto item = answer.record<MarketCodeItem>(0, 0);
    // The contract is looked up by the code just received, so the test does not depend on which
    // option the simulator lists first.
    const sim::Instrument option = instrument(item.code, 6);
    EXPECT_EQ(std::string(item.code2), option.code2);
    // Without this the comparison above would also pass if both codes were empty.
    EXPECT_FALSE(option.code2.empty());
}

TEST_F(ReferenceAnswers, BasicInformationHasTheRecordOfEachMarket)
{
    const int service = connected(PORT_ALL);
    // The groups follow this order, and each carries a record type of its own. The group struct is
    // the same for all, so its size field is what tells the reader how long a record is.
    const std::int32_t markets[] = {1, 2, 8, 6};
    ASSERT_EQ(MDApi_ReqBasicInfoData(service, markets, 4), 0);
    const ReceivedAnswer answer = answerOf(MDAPI_KIND_BASICINFO);
    ASSERT_EQ(answer.groups.size(), 4u);

    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(0).size, static_cast<int>(sizeof(MDAPI_StockBasicInfo)));
    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(1).size, static_cast<int>(sizeof(MDAPI_FutureBasicInfo)));
    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(2).size, static_cast<int>(sizeof(MDAPI_HKStockBasicInfo)));
    // Options have a call of their own.
    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(3).nAnsResult, MDAPI_GROUP_FAILED);

    const sim::Instrument pufa = instrument("600000", 1);
    const auto stocks = answer.group<MDAPI_AnsSecurityCode>(0);
    // Counts instead of using a flag, so a stock listed twice fails as well as one that is
    // missing.
    int pufaSeen = 0;
    for (int i = 0; i < stocks.count; ++i) {
        const auto record = answer.record<MDAPI_StockBasicInfo>(0, static_cast<size_t>(i));
        if (std::string(record.code) != "600000")
            continue;
        ++pufaSeen;
        EXPECT_EQ(record.market, 1);
        EXPECT_STREQ(record.exchange, "SSE");
        EXPECT_EQ(gbkText(record.name, sizeof(record.name)), "浦发银行");
        EXPECT_EQ(gbkText(record.board, sizeof(record.board)), "主板");
        // The previous close is a plain decimal price, while limitDownX carries the instrument's
        // limitDown value unchanged.
        EXPECT_DOUBLE_EQ(record.prevClose, 7.28);
        EXPECT_EQ(record.limitDownX, pufa.limitDown);
        EXPECT_EQ(record.lotSize, 100);
        EXPECT_EQ(record.minLimitBuyQty, pufa.minQty);
        EXPECT_EQ(record.maxLimitBuyQty, pufa.maxQty);
        EXPECT_EQ(record.maxMarketBuyQty, pufa.maxMarketQty);
        EXPECT_EQ(record.priceLimitFlag, 'N');
        EXPECT_EQ(record.highProtectPrice, static_cast<std::uint32_t>(pufa.limitUp));
        EXPECT_EQ(record.lowProtectPrice, static_cast<std::uint32_t>(pufa.limitDown));
    }
    EXPECT_EQ(pufaSeen, 1);

    // Takes whichever contract comes first and checks it against the simulator's instrument of the
    // same code.
    const auto future = answer.record<MDAPI_FutureBasicInfo>(1, 0);
    const sim::Instrument contract = instrument(future.code, 2);
    EXPECT_EQ(future.market, 2);
    EXPECT_EQ(future.multiplier, contract.multiplier);
    EXPECT_EQ(future.prevSettleX, contract.prevSettle);
    EXPECT_STREQ(future.exchange, "CFFEX");

    const sim::Instrument tencent = instrument("00700", 8);
    const auto hkGroup = answer.group<MDAPI_AnsSecurityCode>(2);
    int seen = 0;
    for (int i = 0; i < hkGroup.count; ++i) {
        const auto hk = answer.record<MDAPI_HKStockBasicInfo>(2, static_cast<size_t>(i));
        if (std::string(hk.code) != "00700")
            continue;
        ++seen;
        EXPECT_EQ(hk.market, 8);
        EXPECT_EQ(hk.roundLot, tencent.lotSize);
        EXPECT_EQ(gbkText(hk.name, sizeof(hk.name)), "腾讯控股");
    }
    EXPECT_EQ(seen, 1);
}

TEST_F(ReferenceAnswers, OptionBasicInformationComesByItsOwnCall)
{
    const int service = connected(PORT_ALL);
    // The reverse of the general call: the option markets belong here, and the stock market 1 gets
    // the failed group.
    const std::int32_t markets[] = {6, 7, 1};
    ASSERT_EQ(MDApi_ReqOptionBasicInfo(service, markets, 3), 0);
    const ReceivedAnswer answer = answerOf(MDAPI_KIND_OPTION_BASICINFO);
    ASSERT_EQ(answer.groups.size(), 3u);
    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(0).size, static_cast<int>(sizeof(MDAPI_OptionBasicInfo)));
    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(2).nAnsResult, MDAPI_GROUP_FAILED);
    const auto record = answer.record<MDAPI_OptionBasicInfo>(0, 0);
    const sim::Instrument option = instrument(record.code, 6);
    // The trading code is the instrument's code2, the same value the code list carries for an
    // option.
    EXPECT_EQ(std::string(record.tradingCode), option.code2);
    EXPECT_EQ(record.strikeX, option.strike);
    EXPECT_EQ(record.callPut, option.callPut);
    EXPECT_EQ(record.limitUpX, option.limitUp);
    EXPECT_EQ(record.expiryDate, option.expiryDate);
}

TEST_F(ReferenceAnswers, EtfListsCarryHeadsAndComponentsInTheLayoutsOfTheirMarket)
{
    const int service = connected(PORT_STOCK);
    const std::int32_t markets[] = {0, 1};
    ASSERT_EQ(MDApi_ReqETF(service, markets, 2), 0);
    const ReceivedAnswer answer = answerOf(MDAPI_KIND_ETF);
    ASSERT_EQ(answer.groups.size(), 2u);

    // The request was {0, 1}, so g is both the group's index and its market number.
    for (size_t g = 0; g < 2; ++g) {
        SCOPED_TRACE(g);
        const auto group = answer.group<MDAPI_AnsETF>(g);
        size_t funds = 0;
        size_t components = 0;
        for (const sim::EtfBasket& basket : sim::SimExchange::instance().etfBaskets()) {
            if (basket.market == static_cast<int>(g)) {
                ++funds;
                // The group's component count is the sum over all its funds. Baskets of 50 and 30
                // components give 80.
                components += basket.components.size();
            }
        }
        EXPECT_EQ(group.market, static_cast<int>(g));
        EXPECT_EQ(group.fundCount, funds);
        EXPECT_EQ(group.componentCount, components);
        // Each market has its own head and component layout, so a reader has to choose the record
        // type by market.
        EXPECT_EQ(group.headSize, g == 0 ? sizeof(MDAPI_SZETFHead) : sizeof(MDAPI_SHETFHead));
        EXPECT_EQ(group.componentSize, g == 0 ? sizeof(MDAPI_SZETFComponent) : sizeof(MDAPI_SHETFComponent));
    }

    sim::EtfBasket basket;
    ASSERT_TRUE(sim::SimExchange::instance().findEtf("510300", 1, basket));
    const auto shanghai = answer.group<MDAPI_AnsETF>(1);
    // Index of the wanted fund's first component. The components of all funds lie in one block in
    // the order of the heads, so the counts of the heads before it are added up: after funds with
    // 50 and 30 components it is 80.
    size_t first = 0;
    for (std::uint32_t i = 0; i < shanghai.fundCount; ++i) {
        const auto head = answer.record<MDAPI_SHETFHead>(1, i);
        if (std::string(head.code) != "510300") {
            first += static_cast<size_t>(head.componentCount);
            continue;
        }
        EXPECT_STREQ(head.creationCode, "510301");
        EXPECT_EQ(head.creationUnit, basket.creationUnit);
        EXPECT_EQ(head.componentCount, static_cast<int>(basket.components.size()));
        EXPECT_DOUBLE_EQ(head.cashComponent, basket.cashComponent);
        EXPECT_EQ(gbkText(head.fundName, sizeof(head.fundName)), basket.name);
        const auto component = answer.component<MDAPI_SHETFComponent>(1, first);
        EXPECT_EQ(std::string(component.code), basket.components.front().code);
        EXPECT_EQ(component.quantity, basket.components.front().quantity);
        EXPECT_EQ(component.cashFlag, basket.components.front().cashFlag);
    }
}

TEST_F(ReferenceAnswers, BondListIsOneGroupWithPrefixedCodesAndUtf8Names)
{
    const int service = connected(PORT_STOCK);
    const std::int32_t markets[] = {1};
    ASSERT_EQ(MDApi_ReqCB(service, markets, 1), 0);
    const ReceivedAnswer answer = answerOf(MDAPI_KIND_CONVERTIBLE_BONDS);
    ASSERT_EQ(answer.groups.size(), 1u);
    const auto group = answer.group<MDAPI_AnsCB>(0);
    // The count is compared with the simulator's whole bond list, not with a share per market.
    EXPECT_EQ(group.count, static_cast<int>(sim::SimExchange::instance().convertibleBonds().size()));
    EXPECT_EQ(group.size, static_cast<int>(sizeof(MDAPI_CBItem)));
    const auto first = answer.record<MDAPI_CBItem>(0, 0);
    EXPECT_STREQ(first.code, "SH113050");
    // Compared directly, without gbkText(), because the names in this record are UTF-8, unlike
    // those in the other lists.
    EXPECT_STREQ(first.name, "南银转债");
    EXPECT_STREQ(first.stockCode, "SH601009");
    EXPECT_DOUBLE_EQ(first.conversionPrice, 9.68);
    EXPECT_EQ(first.kind, 1);
}

TEST_F(ReferenceAnswers, NewIssuesPerMarket)
{
    const int service = connected(PORT_ALL);
    const std::int32_t markets[] = {0, 1, 3};
    ASSERT_EQ(MDApi_ReqIPOCodeInfo(service, markets, 3), 0);
    const ReceivedAnswer answer = answerOf(MDAPI_KIND_NEW_ISSUES);
    ASSERT_EQ(answer.groups.size(), 3u);
    const auto shanghai = answer.group<MDAPI_AnsSecurityCode>(1);
    EXPECT_EQ(shanghai.size, static_cast<int>(sizeof(CTZDCM_PurchaseOfNewData)));
    // record() does not check its index, so at least one issue must be present before record 0 is
    // read.
    ASSERT_GE(shanghai.count, 1);
    const auto issue = answer.record<CTZDCM_PurchaseOfNewData>(1, 0);
    EXPECT_EQ(issue.market, 1);
    EXPECT_STREQ(issue.purchaseCode, "787231");
    EXPECT_EQ(gbkText(issue.purchaseName, sizeof(issue.purchaseName)), "华辰申购");
    EXPECT_EQ(issue.priceHigh, 283600);
    EXPECT_EQ(issue.priceLow, 283600);
    EXPECT_EQ(issue.maxQty, 12500);
    EXPECT_EQ(issue.minQty, 500);
    EXPECT_EQ(answer.group<MDAPI_AnsSecurityCode>(2).nAnsResult, MDAPI_GROUP_FAILED);
}

TEST_F(ReferenceAnswers, Level2EntitlementGrantsAnAccountAndNamesIt)
{
    const int service = connected(PORT_STOCK);
    struct Case
    {
        const char* account;
        int result;
    };
    for (const Case& c : {Case{"13800138000", 0}, Case{"", 1}}) {
        SCOPED_TRACE(c.account);
        // answerOf() expects exactly one answer, so the one from the previous pass has to go
        // first.
        clear();
        Level2AuthPayload payload;
        std::memset(&payload, 0, sizeof(payload));
        std::strcpy(payload.account, c.account);
        // The call returns true in both cases. A refusal shows in the group's own result, while
        // answerOf() wants the head's result to be 0 each time.
        ASSERT_TRUE(MDApi_Level2AuthService(service, &payload));
        const ReceivedAnswer answer = answerOf(MDAPI_KIND_LEVEL2_AUTH);
        ASSERT_EQ(answer.groups.size(), 1u);
        MDAPI_AnsLevel2Auth result;
        // The whole result lies in the group bytes, with no record block behind it.
        std::memcpy(&result, answer.groups[0].group.data(), sizeof(result));
        EXPECT_EQ(result.result, c.result);
        EXPECT_STREQ(result.account, c.account);
    }
}

TEST_F(ReferenceAnswers, AnswersOfAConnectionThatEndedAreDropped)
{
    const int service = connected(PORT_ALL);
    const std::int32_t markets[] = {0};
    ASSERT_EQ(MDApi_ReqSecurityCode(service, markets, 1), 0);
    // The request was accepted, but the connection ends before any time has passed, so its answer
    // is still under way. Stepping over the delay must not deliver it.
    ASSERT_TRUE(MDApi_DisconnectService(service));
    step(DELAY_MS);
    EXPECT_TRUE(answers().empty());
}
