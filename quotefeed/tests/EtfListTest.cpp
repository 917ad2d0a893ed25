/*
 * Checks the store of ETF baskets from two sides: through a loaded stock server, and through a
 * bare CMaintianETFList fed with hand-made answers. Expected values come from the baskets of the
 * simulated exchange and are compared with the delivered records by byte offset. For the hand-made
 * cases a basket passes through EtfGroup::add into packed bytes, fill hangs these on an answer,
 * DeliverTo hands the answer to the list, and fundOf reads a fund back. A group has to be filled,
 * and spoiled where a test wants that, before the answer is delivered.
 */
#include "ReferenceFixture.h"

#include "include/ETFRecords.h"
#include "platform/quotewire/simulation/ReferenceRecords.h"
#include "quotefeed/maintain/CMaintianETFList.h"

#include <algorithm>

namespace {

sim::EtfBasket basketOf(const std::string& code, int market)
{
    sim::EtfBasket basket;
    // An unknown code fails the test but does not stop it: a fatal ASSERT cannot be used in a
    // function that returns a value. The caller then goes on with a default basket.
    EXPECT_TRUE(sim::SimExchange::instance().findEtf(code, market, basket)) << code;
    return basket;
}

// One ETF group of hand-made heads and components.
struct EtfGroup
{
    // Records lie end to end without a count or size among them. The market of each added basket
    // picks the record type, so one group must hold baskets of a single market.
    std::vector<char> heads;
    std::vector<char> components;
    // The counts are kept apart from the bytes, so a test can declare a number that the bytes do
    // not back.
    std::uint32_t funds = 0;
    std::uint32_t componentCount = 0;

    // Components follow the order of the heads: adding 510050 and then 510300 puts all components
    // of the first before those of the second.
    void add(const sim::EtfBasket& basket)
    {
        const bool shenzhen = basket.market == 0;
        // Takes the object's bytes as they are, so it suits only plain records without owning
        // members.
        const auto append = [](std::vector<char>& bytes, const auto& record) {
            const char* p = reinterpret_cast<const char*>(&record);
            bytes.insert(bytes.end(), p, p + sizeof(record));
        };
        if (shenzhen)
            append(heads, quotewire::ReferenceRecords::szEtfHead(basket));
        else
            append(heads, quotewire::ReferenceRecords::shEtfHead(basket));
        for (const sim::EtfComponent& component : basket.components) {
            if (shenzhen)
                append(components, quotewire::ReferenceRecords::szEtfComponent(component));
            else
                append(components, quotewire::ReferenceRecords::shEtfComponent(component));
            ++componentCount;
        }
        ++funds;
    }

    // The market must be that of the added baskets: it picks the declared sizes here, while add
    // picked the layout from the basket itself. The group is returned by reference so that a test
    // can change a declared field afterwards.
    MDAPI_AnsETF& fill(HandAnswer<MDAPI_AnsETF>& answer, int market)
    {
        const bool shenzhen = market == 0;
        MDAPI_AnsETF& group = answer.AddGroup();
        group.market = market;
        group.fundCount = funds;
        group.headSize = shenzhen ? sizeof(MDAPI_SZETFHead) : sizeof(MDAPI_SHETFHead);
        group.heads = answer.Block(heads.data(), heads.size());
        group.componentCount = componentCount;
        group.componentSize = shenzhen ? sizeof(MDAPI_SZETFComponent) : sizeof(MDAPI_SHETFComponent);
        group.components = answer.Block(components.data(), components.size());
        return group;
    }
};

// Copies of what one GetETFInfo call handed out, readable after the library's buffers are
// released. The head stays empty if no head came back.
struct FundInfo
{
    int result = -1;
    std::vector<char> head;
    std::vector<CTZMD_struETFRedemptionCodeList> components;
};

FundInfo fundOf(CTZ_MarketMaintian& list, const char* code, int market)
{
    FundInfo info;
    char* head = nullptr;
    char* components = nullptr;
    info.result = list.GetETFInfo(MDAPI_KIND_ETF, head, components, 0, const_cast<char*>(code), market);
    // The pointer decides, not the result code, so a head that came back with a failure would show
    // up too.
    if (head) {
        info.head.assign(head, head + sizeof(CTZMD_struETFRedemptionHead));
        CTZMD_struETFRedemptionHead h;
        // The buffer is a plain char array and the record has fields at odd offsets, so it is
        // copied into a local instead of being read through a cast pointer.
        std::memcpy(&h, head, sizeof(h));
        // The call reports no component count of its own; the head's field is the only bound for
        // the list. A null list ends the loop at once.
        for (int i = 0; components && i < h.componentCount; ++i) {
            CTZMD_struETFRedemptionCodeList c;
            std::memcpy(&c, components + static_cast<std::size_t>(i) * sizeof(c), sizeof(c));
            info.components.push_back(c);
        }
    }
    // The release call takes a void pointer by reference, which a char pointer cannot bind to,
    // hence the extra variable. Null is allowed, so a fund that was not found needs no special
    // path.
    void* p = head;
    TZ_MarketReleaseData(p, true);
    p = components;
    TZ_MarketReleaseData(p, true);
    return info;
}

} // namespace

using EtfLists = ReferenceFixture;

TEST_F(EtfLists, AllHeadsComeInKeyOrder)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const int id = server->ServiceHandle();
    char* out = nullptr;
    int count = 0;
    ASSERT_EQ(TZ_DCMarketAllETFInfo(id, out, count, 0), 0);
    const std::vector<sim::EtfBasket> baskets = sim::SimExchange::instance().etfBaskets();
    ASSERT_EQ(count, static_cast<int>(baskets.size()));
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        const char* head = out + static_cast<std::size_t>(i) * sizeof(CTZMD_struETFRedemptionHead);
        // The code is at offset 1 and the market at offset 57. Keys are compared as strings,
        // character by character, not as numbers.
        keys.push_back(CTZ_MarketMaintian::CodeKey(TextAt(head, 1, 24).c_str(), At<std::int32_t>(head, 57)));
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    void* buffer = out;
    TZ_MarketReleaseData(buffer, true);

    // Asking by data type must yield as many heads as the ETF call did.
    const std::vector<CTZMD_struETFRedemptionHead> same = Fetch<CTZMD_struETFRedemptionHead>(server, DATATYPE_ETF_LIST);
    EXPECT_EQ(same.size(), baskets.size());
}

TEST_F(EtfLists, AShanghaiFundFieldByFieldWithItsNameFromTheCodeTable)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const sim::EtfBasket basket = basketOf("510300", 1);
    const FundInfo fund = fundOf(*server->FindMaintian(DATATYPE_ETF_LIST), "510300", 1);
    ASSERT_EQ(fund.result, 0);
    const char* h = fund.head.data();
    // The numbers are byte offsets in a record without padding: the code takes 24 bytes from 1,
    // the name 32 bytes from 25, and 25 + 32 = 57 is where the market starts.
    EXPECT_EQ(At<char>(h, 0), 0);
    EXPECT_EQ(TextAt(h, 1, 24), "510300");
    EXPECT_EQ(TextAt(h, 25, 32), basket.name);
    EXPECT_EQ(At<std::int32_t>(h, 57), 1);
    EXPECT_EQ(At<std::int32_t>(h, 61), basket.fundKind);
    // Here the second code differs from the fund's own; the Shenzhen fund in the next test repeats
    // its code instead.
    EXPECT_EQ(TextAt(h, 65, 16), "510301");
    EXPECT_EQ(At<char>(h, 81), 'Y');
    EXPECT_EQ(At<char>(h, 82), basket.creationOpen ? 'Y' : 'N');
    EXPECT_EQ(At<char>(h, 83), basket.redemptionOpen ? 'Y' : 'N');
    EXPECT_EQ(At<std::int32_t>(h, 84), basket.tradingDay);
    EXPECT_EQ(At<std::int32_t>(h, 88), basket.prevTradingDay);
    EXPECT_EQ(At<std::int32_t>(h, 92), basket.creationUnit);
    EXPECT_DOUBLE_EQ(At<double>(h, 96), basket.maxCashRatio);
    EXPECT_DOUBLE_EQ(At<double>(h, 104), basket.estimatedCash);
    EXPECT_DOUBLE_EQ(At<double>(h, 112), basket.cashComponent);
    EXPECT_DOUBLE_EQ(At<double>(h, 120), basket.navPerUnit);
    EXPECT_DOUBLE_EQ(At<double>(h, 128), basket.navPerShare);
    EXPECT_DOUBLE_EQ(At<double>(h, 136), 0.0);
    EXPECT_EQ(At<std::int32_t>(h, 144), static_cast<int>(basket.components.size()));
    // The two numbers are bounds, with the end left out: bytes 148 to 183 are zero, and the text
    // at 184 already belongs to the Shanghai part.
    EXPECT_TRUE(ZeroBytes(h, 148, 184)) << "Shenzhen fields stay empty";
    EXPECT_EQ(TextAt(h, 184, 8), "2.1");
    EXPECT_EQ(At<char>(h, 192), '1');
    // A Shanghai head carries the value per share at 128 and again at 209, and the name at 25 and
    // again at 218.
    EXPECT_DOUBLE_EQ(At<double>(h, 209), basket.navPerShare);
    EXPECT_EQ(TextAt(h, 218, 32), basket.name);

    // Fatal on purpose, since the loop indexes both lists with the same i.
    ASSERT_EQ(fund.components.size(), basket.components.size());
    for (std::size_t i = 0; i < basket.components.size(); ++i) {
        SCOPED_TRACE(i);
        const sim::EtfComponent& expected = basket.components[i];
        const auto* c = &fund.components[i];
        EXPECT_EQ(TextAt(c, 0, 24), expected.code);
        EXPECT_EQ(TextAt(c, 24, 32), expected.name);
        EXPECT_EQ(At<std::int32_t>(c, 56), expected.quantity);
        EXPECT_EQ(At<char>(c, 60), expected.cashFlag);
        EXPECT_DOUBLE_EQ(At<double>(c, 61), expected.premiumRatio);
        EXPECT_DOUBLE_EQ(At<double>(c, 69), expected.creationAmount);
        EXPECT_DOUBLE_EQ(At<double>(c, 77), expected.redemptionAmount);
        EXPECT_DOUBLE_EQ(At<double>(c, 85), expected.discountRatio);
        // The market is stored as a digit character, so market 1 becomes '1'.
        EXPECT_EQ(At<char>(c, 93), static_cast<char>('0' + expected.market));
        EXPECT_TRUE(ZeroBytes(c, 126, 130));
    }
}

TEST_F(EtfLists, AShenzhenFundRepeatsItsCodeAndItsRate)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    const sim::EtfBasket basket = basketOf("159919", 0);
    const FundInfo fund = fundOf(*server->FindMaintian(DATATYPE_ETF_LIST), "159919", 0);
    ASSERT_EQ(fund.result, 0);
    const char* h = fund.head.data();
    EXPECT_EQ(TextAt(h, 25, 32), basket.name);
    EXPECT_EQ(TextAt(h, 65, 16), "159919");
    EXPECT_EQ(At<std::int32_t>(h, 57), 0);
    EXPECT_EQ(TextAt(h, 152, 32), "159919");
    EXPECT_TRUE(ZeroBytes(h, 184, 250)) << "Shanghai fields stay empty";
    // Without this check an empty list would pass the loop below with nothing compared.
    ASSERT_FALSE(fund.components.empty());
    // Offsets 61 and 85 hold the premium and the discount rate; for Shenzhen both carry the same
    // value.
    for (const auto& c : fund.components)
        EXPECT_DOUBLE_EQ(At<double>(&c, 85), At<double>(&c, 61));

    // A market outside 0 to 8 forms its key with -1 and finds nothing.
    EXPECT_EQ(fundOf(*server->FindMaintian(DATATYPE_ETF_LIST), "159919", 9).result, -1);
}

TEST_F(EtfLists, TheListsChangedEventClearsTellsAndAsksAgain)
{
    CTZ_DCMarketServer* server = LoadedServer(TZDCMARKET_STOCK);
    ASSERT_NE(server, nullptr);
    AnswerReceiver window;
    MarketRequestHead head = RequestHead(DATATYPE_ETF_LIST, window.handle());
    ASSERT_EQ(TZ_DCMarketSendReqData(server->ServiceHandle(), reinterpret_cast<char*>(&head), nullptr, nullptr,
                                     nullptr, nullptr, nullptr),
              0);
    testkit::processEvents();
    ASSERT_EQ(window.answers.size(), 1u);

    quotewire::testing::raiseEvent(server->ServiceHandle(), MDAPI_EVENT_ETF_CHANGED);
    ASSERT_TRUE(quotewire::testing::settle());
    testkit::processEvents();
    // The second answer comes from the clearing itself, before any new list is there.
    EXPECT_EQ(window.answers.size(), 2u);
    int result = 0;
    // Between the clearing and the renewal a reader gets -1 and no heads, not the old list.
    EXPECT_TRUE(Fetch<CTZMD_struETFRedemptionHead>(server, DATATYPE_ETF_LIST, &result).empty());
    EXPECT_EQ(result, -1);

    RunFast(server, 500);
    testkit::processEvents();
    // One answer each for the first load, the clearing and the reload.
    EXPECT_EQ(window.answers.size(), 3u);
    EXPECT_EQ(Fetch<CTZMD_struETFRedemptionHead>(server, DATATYPE_ETF_LIST).size(),
              sim::SimExchange::instance().etfBaskets().size());

    // With an empty store the event changes nothing.
    CMaintianETFList empty;
    empty.UpdateETFList();
    char* out = nullptr;
    // An arbitrary value that is neither 0 nor a real count, so a write by the call would show.
    int count = 4;
    EXPECT_EQ(empty.GetData(0, out, count, 0, nullptr, 0, TICKDATA_DEFAULT), -1);
    EXPECT_EQ(count, 4) << "an empty store leaves the outputs alone";
}

TEST_F(EtfLists, GroupsThatDoNotHoldWhatTheyDeclareAreSkipped)
{
    CMaintianETFList list;
    HandAnswer<MDAPI_AnsETF> answer;
    answer.head.apiKind = MDAPI_KIND_ETF;

    // Heads that claim more components than the group holds.
    EtfGroup shortOfComponents;
    shortOfComponents.add(basketOf("510050", 1));
    // The count and the bytes shrink together, so the group's own figures still agree; only the
    // number of components claimed by the head is one too high.
    shortOfComponents.componentCount -= 1;
    shortOfComponents.components.resize(shortOfComponents.components.size() - sizeof(MDAPI_SHETFComponent));
    shortOfComponents.fill(answer, 1);
    // A sound group.
    EtfGroup sound;
    // Stands between the two broken groups, so keeping it shows that a skipped group does not end
    // the reading of the answer.
    sound.add(basketOf("159915", 0));
    sound.fill(answer, 0);
    // Heads declared larger than their block: read as declared they would run past it.
    EtfGroup oversized;
    oversized.add(basketOf("159919", 0));
    // The bytes stay as they were and only the declared size grows, set through the reference that
    // fill returns.
    oversized.fill(answer, 0).headSize = 300;
    answer.DeliverTo(list);

    EXPECT_EQ(fundOf(list, "510050", 1).result, -1);
    EXPECT_EQ(fundOf(list, "159915", 0).result, 0) << "a sound group next to broken ones is kept";
    EXPECT_EQ(fundOf(list, "159919", 0).result, -1);
}

TEST_F(EtfLists, ALaterAnswerReplacesItsFundsAndKeepsTheOthers)
{
    CMaintianETFList list;
    HandAnswer<MDAPI_AnsETF> first;
    first.head.apiKind = MDAPI_KIND_ETF;
    EtfGroup both;
    both.add(basketOf("510050", 1));
    both.add(basketOf("510300", 1));
    both.fill(first, 1);
    first.DeliverTo(list);

    sim::EtfBasket changed = basketOf("510050", 1);
    // Two components and a creation unit of 123 make the new version of the fund easy to tell from
    // the first one.
    changed.components.resize(2);
    changed.creationUnit = 123;
    HandAnswer<MDAPI_AnsETF> second;
    second.head.apiKind = MDAPI_KIND_ETF;
    EtfGroup one;
    one.add(changed);
    one.fill(second, 1);
    second.DeliverTo(list);

    const FundInfo replaced = fundOf(list, "510050", 1);
    ASSERT_EQ(replaced.result, 0);
    EXPECT_EQ(At<std::int32_t>(replaced.head.data(), 92), 123);
    EXPECT_EQ(replaced.components.size(), 2u);
    // This fund was not in the second answer, so it must have outlived the replacement of its
    // neighbour.
    EXPECT_EQ(fundOf(list, "510300", 1).result, 0);

    // A Shanghai fund that the code table does not know gets no name; without components its
    // head comes alone and the list pointer is left as it was.
    sim::EtfBasket unknown = basketOf("510050", 1);
    unknown.code = "599999";
    unknown.components.clear();
    HandAnswer<MDAPI_AnsETF> third;
    third.head.apiKind = MDAPI_KIND_ETF;
    EtfGroup lone;
    lone.add(unknown);
    lone.fill(third, 1);
    third.DeliverTo(list);
    char* head = nullptr;
    char marker = 0;
    // Points at a local so that an untouched pointer can be told from one set to null; fundOf
    // starts with null and could not show the difference.
    char* components = &marker;
    ASSERT_EQ(list.GetETFInfo(MDAPI_KIND_ETF, head, components, 0, const_cast<char*>("599999"), 1), 0);
    EXPECT_EQ(components, &marker);
    EXPECT_EQ(TextAt(head, 25, 32), "");
    // Only the head is released. The components pointer still refers to the local marker, which
    // must not reach the release call.
    void* p = head;
    TZ_MarketReleaseData(p, true);
}
