/*
 * Checks the pricing and code conversions of the basket tools on hand-made records, without a
 * window or an exchange. Small builders zero a record and set just the fields a case needs. The
 * price helper then passes items, snapshots, holdings and settings through one pricing call and
 * returns the changed items with the counts. Prices are whole numbers in ten-thousandths of a
 * yuan, so 100000 stands for 10 yuan.
 */
#include "include/SnapshotRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include "platform/tradehub/TradeTypes.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombTools.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>

using namespace comb;

namespace {

// Builds a quote with the best ask and bid 100, one cent, either side of the last price and limits
// ten percent from the previous close: 100000 gives 110000 and 90000.
CTZDCM_struStockMarketData snapshot(const char* code, std::uint32_t preClose, std::uint32_t last)
{
    CTZDCM_struStockMarketData s;
    std::memset(&s, 0, sizeof s);
    std::strcpy(s.code, code);
    s.decimals = 2;
    s.preClose = preClose;
    s.last = last;
    s.askPrice[0] = last + 100;
    s.bidPrice[0] = last - 100;
    s.askVolume[0] = s.bidVolume[0] = 1000000;
    s.limitUp = preClose + preClose / 10;
    s.limitDown = preClose - preClose / 10;
    s.kind = 0x11;   // main-board share
    return s;
}

BasketItemRecord item(const char* code, std::int64_t quantity, int direction)
{
    BasketItemRecord r;
    std::memset(&r, 0, sizeof r);
    r.takePart = 1;
    std::strcpy(r.code, code);
    r.sampleQuantity = quantity;
    r.direction = direction;
    return r;
}

BasketOrderSettings settings(int direction, int priceType, double copies)
{
    BasketOrderSettings s;
    std::memset(&s, 0, sizeof s);
    s.direction = direction;
    s.priceType = priceType;
    s.copies = copies;
    return s;
}

// Keeps the items and the counts of one pricing call together, so a test can check both.
struct Priced
{
    std::vector<BasketItemRecord> items;
    BasketPricingCounts counts;
};

// Takes the items and snapshots by value, since pricing writes into the items and needs a writable
// array. Each call therefore starts from fresh records.
Priced price(std::vector<BasketItemRecord> items, std::vector<CTZDCM_struStockMarketData> books,
             const BasketOrderSettings& orderSettings, const std::vector<CTZStockAnsFun0302>& holdings = {})
{
    Priced result{std::move(items), {}};
    CTZDCM_struStockMarketData* array = books.data();
    // The snapshots go in as the address of a pointer to the array; empty holdings go in as null
    // with a count of 0.
    combTools().priceBasketItems(result.items, &array, int(books.size()), holdings.empty() ? nullptr : holdings.data(),
                                 int(holdings.size()), orderSettings, result.counts);
    return result;
}

} // namespace

TEST(CombTools, ChoiceIndexesGiveTheirCodes)
{
    const CombTools& tools = combTools();
    // Indexes outside the list, such as 25 and -1, fall back to 11, the code that index 13 also
    // gives.
    struct Case { int index, priceType; } priceCases[] = {{0, 25}, {1, 23}, {2, 0}, {3, 1}, {12, 10}, {13, 11},
                                                          {14, 12}, {23, 21}, {24, 22}, {25, 11}, {-1, 11}};
    for (const Case& c : priceCases)
        EXPECT_EQ(tools.priceTypeFromIndex(c.index), c.priceType) << c.index;
    // The offsets run from 20 down to -20 around the middle index 5, which is 0; indexes out of
    // range give 0 as well.
    struct FloatCase { int index, offset; } floatCases[] = {{0, 20}, {4, 1}, {5, 0}, {6, -1}, {10, -20}, {11, 0}, {-3, 0}};
    for (const FloatCase& c : floatCases)
        EXPECT_EQ(tools.floatTypeFromIndex(c.index), c.offset) << c.index;
    EXPECT_EQ(priceKindChoices().size(), 25);
    EXPECT_EQ(priceKindChoices().at(13), QStringLiteral("最新价"));
    EXPECT_EQ(floatChoices().size(), 11);
    EXPECT_EQ(tools.directionFromIndex(0), 1);
    EXPECT_EQ(tools.directionFromIndex(1), 2);
    EXPECT_EQ(tools.directionFromIndex(2), -1);
    // 11 and 12 are a second pair of buy and sell codes; their opposites come back as the plain 2
    // and 1. A code of neither pair gives -1.
    EXPECT_EQ(tools.oppositeDirection(11), 2);
    EXPECT_EQ(tools.oppositeDirection(12), 1);
    EXPECT_EQ(tools.oppositeDirection(3), -1);
    EXPECT_EQ(positionStatusName(6), QStringLiteral("平仓完成"));
    EXPECT_EQ(positionStatusName(7), QStringLiteral("-"));
    // The type is the text "null", not a null pointer.
    EXPECT_STREQ(ARB_POS_TYPE, "null");
}

TEST(CombTools, QuantitiesRoundUpOnlyForBuys)
{
    const auto books = std::vector<CTZDCM_struStockMarketData>{snapshot("600000", 100000, 105000)};
    // 150 x 3 = 450 goes up to 500 for a buy, while the sell below keeps 450.
    EXPECT_EQ(+price({item("600000", 150, 1)}, books, settings(1, 11, 3)).items[0].orderQuantity, 500);
    EXPECT_EQ(+price({item("600000", 150, 2)}, books, settings(2, 11, 3)).items[0].orderQuantity, 450);
    EXPECT_EQ(+price({item("600000", 200, 1)}, books, settings(1, 11, 1)).items[0].orderQuantity, 200);
    // basket-defined directions: the settings may read buy while the item sells
    EXPECT_EQ(+price({item("600000", 150, 2)}, books, settings(1, 11, 1)).items[0].orderQuantity, 150);
    // With 0 in the settings the item's own code decides: 12 sells and keeps 150, 11 buys and
    // becomes 200.
    EXPECT_EQ(+price({item("600000", 150, 12)}, books, settings(0, 11, 1)).items[0].orderQuantity, 150);
    EXPECT_EQ(+price({item("600000", 150, 11)}, books, settings(0, 11, 1)).items[0].orderQuantity, 200);
    // funds and bonds (class 3 and 4) are never rounded
    auto fund = books;
    // The class is in the upper half of the byte: 0x31 is class 3, where the share's 0x11 is class
    // 1.
    fund[0].kind = 0x31;
    EXPECT_EQ(+price({item("600000", 150, 1)}, fund, settings(1, 11, 1)).items[0].orderQuantity, 150);
}

TEST(CombTools, CounterpartyTakesTheOppositeBestAndFallsAreNegative)
{
    const auto books = std::vector<CTZDCM_struStockMarketData>{snapshot("600000", 100000, 95000)};
    Priced priced = price({item("600000", 100, 1), item("600000", 100, 2), item("600000", 100, 0)}, books,
                          settings(0, 25, 1));
    EXPECT_EQ(+priced.items[0].orderPrice, 95100);   // ask one
    EXPECT_EQ(+priced.items[1].orderPrice, 94900);   // bid one
    EXPECT_EQ(+priced.items[2].orderPrice, 0);       // kind -1 has no price
    EXPECT_EQ(+priced.items[0].priceType, 25);
    // (95000 - 100000) / 100000 is a fall of five percent.
    EXPECT_DOUBLE_EQ(+priced.items[0].change, -5.0);
    EXPECT_EQ(+priced.items[0].currentPrice, 95000);
    EXPECT_EQ(+priced.items[0].marketStatus, 4);
    EXPECT_EQ(priced.counts.matched, 3);
    EXPECT_EQ(priced.counts.withQuantity, 3);   // the third has a quantity but no price
    // 100 shares at 9.51 and 100 at 9.49 yuan make 951 + 949; the item without a price adds
    // nothing.
    EXPECT_NEAR(priced.counts.totalAmount, 1900.0, 1e-9);
}

TEST(CombTools, UnmatchedItemsKeepTheirFieldsAndStatesAreCounted)
{
    // The last prices lie exactly on the limits that snapshot works out, which is enough to count
    // as limit-up and limit-down.
    auto up = snapshot("600001", 100000, 110000);
    auto down = snapshot("600002", 100000, 90000);
    auto halted = snapshot("600003", 100000, 0);
    halted.status = SNAPSHOT_PHASE_SUSPENDED;
    BasketItemRecord unmatched = item("000001", 100, 1);
    // Odd values set beforehand show whether pricing touches an item that has no snapshot.
    unmatched.orderPrice = 777;
    unmatched.orderQuantity = 300;
    BasketItemRecord off = item("600001", 100, 1);
    // An item that takes no part gets no price or quantity, but its market state is still set and
    // counted.
    off.takePart = 0;
    CTZStockAnsFun0302 hold;
    std::memset(&hold, 0, sizeof hold);
    std::strcpy(hold.code, "600002");
    hold.holding = 1200;
    hold.sellable = 800;
    BasketOrderSettings fixed = settings(1, 24, 2);
    // The fraction is cut off, not rounded: the order price becomes 123456.
    fixed.fixedPrice = 123456.7;
    Priced priced = price({unmatched, off, item("600002", 100, 1), item("600003", 100, 1)}, {up, down, halted}, fixed,
                          {hold});
    EXPECT_EQ(+priced.items[0].orderPrice, 777);
    EXPECT_EQ(+priced.items[0].orderQuantity, 300);
    EXPECT_EQ(+priced.items[1].orderQuantity, 0);
    EXPECT_EQ(+priced.items[1].orderPrice, 0);
    EXPECT_EQ(+priced.items[1].marketStatus, 1);
    EXPECT_EQ(+priced.items[2].marketStatus, 2);
    EXPECT_EQ(+priced.items[2].holding, 1200);
    EXPECT_EQ(+priced.items[2].sellable, 800);
    EXPECT_EQ(+priced.items[2].orderPrice, 123456);
    EXPECT_EQ(+priced.items[3].marketStatus, 3);
    EXPECT_EQ(+priced.items[3].currentPrice, 100000);   // no last price: the previous close
    EXPECT_DOUBLE_EQ(+priced.items[3].change, 0.0);
    EXPECT_EQ(priced.counts.matched, 3);
    EXPECT_EQ(priced.counts.limitUp, 1);
    EXPECT_EQ(priced.counts.limitDown, 1);
    EXPECT_EQ(priced.counts.suspended, 1);
    // Only 600002 and 600003 count. The item switched off has 0, and the 300 left in the unmatched
    // one is not looked at.
    EXPECT_EQ(priced.counts.withQuantity, 2);
    // nothing is priced without snapshots
    std::vector<BasketItemRecord> items{item("600000", 100, 1)};
    BasketPricingCounts counts;
    // A null snapshot array returns 1 even though the count says 1, and the items keep their zero
    // price type.
    EXPECT_EQ(combTools().priceBasketItems(items, nullptr, 1, nullptr, 0, fixed, counts), 1);
    EXPECT_EQ(+items[0].priceType, 0);
}

TEST(CombTools, BasketWithADirectionAboveSellIsUnorderable)
{
    // Three records of 256 bytes, each with its direction as a four-byte number at byte 80. Here 0
    // buys and 1 sells, one lower than in the item records.
    std::vector<char> details(3 * 256, 0);
    const CombTools& tools = combTools();
    EXPECT_FALSE(tools.basketHasUnorderableItem(nullptr, 3));
    std::int32_t sell = 1;
    std::memcpy(details.data() + 256 + 80, &sell, 4);
    EXPECT_FALSE(tools.basketHasUnorderableItem(details.data(), 3));
    std::int32_t other = 2;
    std::memcpy(details.data() + 512 + 80, &other, 4);
    EXPECT_TRUE(tools.basketHasUnorderableItem(details.data(), 3));
    // The bad direction is in the third record, so a count of 2 must end the search before it.
    EXPECT_FALSE(tools.basketHasUnorderableItem(details.data(), 2));
}

TEST(CombTools, TheFirstSnapshotAndHoldingOfACodeCount)
{
    CTZStockAnsFun0302 first;
    std::memset(&first, 0, sizeof first);
    std::strcpy(first.code, "600001");
    first.holding = 500;
    first.sellable = 300;
    CTZStockAnsFun0302 second = first;
    second.holding = 9000;
    second.sellable = 9000;
    CTZStockAnsFun0302 other = first;
    std::strcpy(other.code, "600002");
    other.holding = 0;
    // 600001 has two snapshots and two holdings that differ widely, so using the later one would
    // show at once: 202000 for 101000, or 9000 for 500.
    Priced priced = price({item("600001", 100, 1), item("600002", 100, 1), item("600003", 100, 1)},
                          {snapshot("600001", 100000, 101000), snapshot("600001", 200000, 202000),
                           snapshot("600002", 50000, 51000)},
                          settings(1, 11, 1), {first, second, other});
    EXPECT_EQ(+priced.items[0].currentPrice, 101000);
    EXPECT_EQ(+priced.items[0].holding, 500);
    EXPECT_EQ(+priced.items[0].sellable, 300);
    EXPECT_EQ(+priced.items[1].currentPrice, 51000);
    EXPECT_EQ(+priced.items[1].holding, 0);
    EXPECT_EQ(+priced.items[2].currentPrice, 0);   // no snapshot: untouched
    // Items are counted, not snapshots: the second quote of 600001 does not raise the number to 3.
    EXPECT_EQ(priced.counts.matched, 2);
}
