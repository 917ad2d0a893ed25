/*
 * Checks how EtfListFigures turns raw monitor records, market snapshots and redemption lists into
 * display rows. Small builders make zeroed inputs, the tests pass them through the functions and
 * compare the ETFMonitor fields that come out. Monitor amounts and prices arrive as integers in
 * ten-thousandths; derived figures are doubles in whole units, while lastPrice, iopv and bidPrice1
 * stay raw. The fee test takes a row through fillRows, computeFees and applyEntry in that order,
 * because fees need the filled book values and applyEntry can clear the profits worked out from
 * them.
 */
#include "fundbasket/workers/etflistfigures.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Amounts are in ten-thousandths, so 1010000000 means 101000.0. Clearing the record first makes
// every field not set here read as zero. The code is copied without a length check, so it must fit
// the field with its terminator.
CTZDCM_struETFArbMonitorData monitorRecord(const char* code, int market, std::int64_t premiumEtf,
                                           std::int64_t premiumBasket, std::int64_t discountEtf,
                                           std::int64_t discountBasket, std::int64_t effect = 0)
{
    CTZDCM_struETFArbMonitorData record;
    std::memset(&record, 0, sizeof record);
    record.market = market;
    std::strcpy(record.code, code);
    std::snprintf(record.name, sizeof record.name, "%s name", code);
    record.premiumEtfValue = premiumEtf;
    record.premiumBasketValue = premiumBasket;
    record.discountEtfValue = discountEtf;
    record.discountBasketValue = discountBasket;
    record.ninthFigure = effect;
    return record;
}

// Bid and ask lie 10 units either side of the last price. With last 0 both are set to 0, since
// last - 10 would wrap around in unsigned arithmetic.
CTZDCM_struStockMarketData snapshot(const char* code, std::uint32_t last, std::uint32_t preClose, std::int32_t iopv)
{
    CTZDCM_struStockMarketData record;
    std::memset(&record, 0, sizeof record);
    std::strcpy(record.code, code);
    std::strcpy(record.name, "snapshot name");
    record.last = last;
    record.preClose = preClose;
    record.bidPrice[0] = last ? last - 10 : 0;
    record.askPrice[0] = last ? last + 10 : 0;
    record.totalVolume = 123456;
    // The iopv is placed by byte offset as a signed 32-bit value, and memcpy does this without an
    // aliased or misaligned write. The iopv expectations hold only while applySnapshot reads it
    // from the same place.
    std::memcpy(reinterpret_cast<char*>(&record) + 384, &iopv, sizeof iopv);
    return record;
}

ETFMonitor row(const char* code, int market)
{
    ETFMonitor made;
    std::memset(&made, 0, sizeof made);
    std::strcpy(made.code, code);
    made.market = market;
    return made;
}

} // namespace

TEST(EtfListFigures, PricesChangeAndPremiumRateWithSignedDifferences)
{
    struct Case
    {
        const char* name;
        std::uint32_t last, preClose;
        std::int32_t iopv;
        std::uint32_t shownPrice;
        double change, changePercent, premiumRate;
    };
    // Premium: 41000 against 40000 gives 1000 / 10000 = 0.1 and 1000 / 40000 = 2.5%. The falling
    // case needs signed differences, as 39000 - 40000 would wrap in uint32. An iopv or previous
    // close of 0 gives a rate of 0 instead of a division by zero, and an ETF without a trade is
    // shown and rated at its previous close.
    const Case cases[] = {
        {"premium", 41000, 40000, 40500, 41000, 0.1, 2.5, (41000.0 - 40500) / 40500 * 100},
        {"discount and fall", 39000, 40000, 40000, 39000, -0.1, -2.5, -2.5},
        {"iopv 0", 41000, 40000, 0, 41000, 0.1, 2.5, 0.0},
        {"never traded", 0, 40000, 40400, 40000, 0.0, 0.0, (40000.0 - 40400) / 40400 * 100},
        {"no previous close", 41000, 0, 41000, 41000, 4.1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ETFMonitor shown = row("510300", 1);
        EtfListFigures::applySnapshot(shown, snapshot("510300", c.last, c.preClose, c.iopv));
        // The unary plus hands the macros a copy of the value, because they take their arguments
        // by reference and would otherwise bind to the struct's field.
        EXPECT_EQ(+shown.lastPrice, c.shownPrice);
        EXPECT_DOUBLE_EQ(+shown.change, c.change);
        EXPECT_DOUBLE_EQ(+shown.changePercent, c.changePercent);
        EXPECT_DOUBLE_EQ(+shown.premiumRate, c.premiumRate);
        EXPECT_EQ(+shown.iopv, c.iopv);
        EXPECT_EQ(+shown.volume, 123456);
        EXPECT_EQ(+shown.bidPrice1, c.last ? std::int32_t(c.last - 10) : 0);
        EXPECT_STREQ(shown.name, "snapshot name");
    }
    // a row that has its name from the monitor keeps it; a missing snapshot shows zeros
    ETFMonitor named = row("510050", 1);
    std::strcpy(named.name, "50ETF");
    CTZDCM_struStockMarketData none;
    std::memset(&none, 0, sizeof none);
    EtfListFigures::applySnapshot(named, none);
    EXPECT_STREQ(named.name, "50ETF");
    EXPECT_EQ(+named.lastPrice, 0u);
    EXPECT_EQ(+named.premiumRate, 0.0);
}

TEST(EtfListFigures, FeesAndProfitsOfBothMarkets)
{
    // Rates are per thousand of the amount. Apart from the two component sell rates, which are
    // added together, a swapped rate or the other market's set changes the expected fees.
    EtfListFigures::MarketFees shenzhen;
    shenzhen.etfSellRate = 0.5;
    shenzhen.componentBuyRate = 0.3;
    shenzhen.etfBuyRate = 0.4;
    shenzhen.componentSellRate = 0.2;
    shenzhen.componentSellRate2 = 1.0;
    EtfListFigures::MarketFees shanghai;
    shanghai.etfSellRate = 0.1;
    shanghai.componentBuyRate = 0.6;
    shanghai.etfBuyRate = 0.7;
    shanghai.componentSellRate = 0.8;
    shanghai.componentSellRate2 = 0.9;

    struct Case
    {
        int market;
        const EtfListFigures::MarketFees* fees;
    };
    for (const Case& c : {Case{0, &shenzhen}, Case{1, &shanghai}}) {
        SCOPED_TRACE(c.market);
        std::vector<ETFMonitor> rows;
        const CTZDCM_struETFArbMonitorData record =
            monitorRecord("159919", c.market, 1010000000, 1000000000, 990000000, 1000000000, 50000);
        EtfListFigures::fillRows(rows, &record, 1);
        ASSERT_EQ(rows.size(), 1u);
        ETFMonitor& r = rows[0];
        EXPECT_DOUBLE_EQ(+r.etfPremiumBookValue, 101000.0);
        EXPECT_DOUBLE_EQ(+r.cashReplaceEffect, 5.0);
        EtfListFigures::computeFees(r, shenzhen, shanghai);
        // Shenzhen, traced: 101000 * 0.5 / 1000 + 100000 * 0.3 / 1000 = 50.5 + 30 = 80.5, leaving
        // a premium profit of 1000 - 80.5 = 919.5. On the discount side both sell rates apply:
        // 39.6 + 120 = 159.6, leaving 840.4.
        const double premiumFee = 101000.0 * c.fees->etfSellRate / 1000 + 100000.0 * c.fees->componentBuyRate / 1000;
        const double discountFee = 99000.0 * c.fees->etfBuyRate / 1000
                                   + 100000.0 * (c.fees->componentSellRate + c.fees->componentSellRate2) / 1000;
        EXPECT_DOUBLE_EQ(+r.premiumFee, premiumFee);
        EXPECT_DOUBLE_EQ(+r.premiumProfit, 101000.0 - 100000.0 - premiumFee);
        EXPECT_DOUBLE_EQ(+r.discountFee, discountFee);
        EXPECT_DOUBLE_EQ(+r.discountProfit, 100000.0 - 99000.0 - discountFee);

        // the day's facts: a creation unit's value, and no profit for a basket not arbitraged
        r.lastPrice = 41000;
        EtfListFigures::EtfEntry entry{};
        std::strcpy(entry.code, "159919");
        entry.creationUnit = 900000;
        entry.arbitrageable = 1;
        EtfListFigures::applyEntry(r, entry);
        EXPECT_DOUBLE_EQ(+r.minCreationValue, 4.1 * 900000);
        EXPECT_NE(+r.premiumProfit, 0.0);
        // Clearing the flag zeroes profits that are already in the row, without another
        // computeFees call.
        entry.arbitrageable = 0;
        EtfListFigures::applyEntry(r, entry);
        EXPECT_EQ(+r.arbitrageable, 0);
        EXPECT_EQ(+r.premiumProfit, 0.0);
        EXPECT_EQ(+r.discountProfit, 0.0);
    }
    // a row of another market keeps its fees
    ETFMonitor other = row("00700", 8);
    other.premiumFee = 7;
    EtfListFigures::computeFees(other, shenzhen, shanghai);
    EXPECT_EQ(+other.premiumFee, 7.0);
}

TEST(EtfListFigures, RowsKeepTheirOrderAndAnEmptyAnswerEmptiesThem)
{
    std::vector<ETFMonitor> rows;
    const CTZDCM_struETFArbMonitorData first[] = {monitorRecord("510300", 1, 1, 2, 3, 4),
                                                  monitorRecord("159919", 0, 5, 6, 7, 8)};
    EtfListFigures::fillRows(rows, first, 2);
    rows[0].lastPrice = 41000;   // figures of the row's own stay
    // Rows are matched by code: 510300 is updated where it stands, 510500 is appended, and 159919
    // stays although this answer leaves it out.
    const CTZDCM_struETFArbMonitorData second[] = {monitorRecord("510500", 1, 9, 9, 9, 9),
                                                   monitorRecord("510300", 1, 20000, 2, 3, 4)};
    EtfListFigures::fillRows(rows, second, 2);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_STREQ(rows[0].code, "510300");
    EXPECT_DOUBLE_EQ(+rows[0].etfPremiumBookValue, 2.0);
    EXPECT_EQ(+rows[0].lastPrice, 41000u);
    EXPECT_STREQ(rows[1].code, "159919");
    EXPECT_STREQ(rows[2].code, "510500");
    EXPECT_STREQ(rows[2].name, "510500 name");
    EtfListFigures::fillRows(rows, second, 0);
    EXPECT_TRUE(rows.empty());
    // A null array adds no rows even when the count says 3.
    EtfListFigures::fillRows(rows, nullptr, 3);
    EXPECT_TRUE(rows.empty());
}

TEST(EtfListFigures, ListsDropTheMoneyFundsAndSplitByMarket)
{
    std::vector<ETFMonitor> rows = {row("510300", 1), row("511990", 1), row("511660", 1), row("511700", 1),
                                    row("159919", 0), row("511880", 1), row("00700", 8)};
    // The list gets a copy with rowFlag reset to 0, whatever the source row held.
    rows[0].rowFlag = 3;
    QList<ETFMonitor> shenzhen;
    QList<ETFMonitor> shanghai;
    // 511990, 511660 and 511700 are dropped by code, whereas 511880 stays. The row of market 8
    // goes into neither list.
    EtfListFigures::splitLists(rows, shenzhen, shanghai);
    ASSERT_EQ(shenzhen.size(), 1);
    EXPECT_STREQ(shenzhen[0].code, "159919");
    ASSERT_EQ(shanghai.size(), 2);
    EXPECT_STREQ(shanghai[0].code, "510300");
    EXPECT_EQ(+shanghai[0].rowFlag, 0);
    EXPECT_STREQ(shanghai[1].code, "511880");
}

TEST(EtfListFigures, OnlyAShenzhenListWithTheCashLineAndNoShanghaiStockIsNotArbitraged)
{
    auto component = [](const char* code) {
        CTZMD_struETFRedemptionCodeList line;
        std::memset(&line, 0, sizeof line);
        std::strcpy(line.code, code);
        return line;
    };
    auto code = [](const char* text, int market) {
        STTZ_SecurityCode record;
        std::memset(&record, 0, sizeof record);
        std::strcpy(record.code, text);
        record.market = market;
        return record;
    };
    const std::map<std::string, STTZ_SecurityCode> codes = {
        {"000001", code("000001", 0)}, {"600519", code("600519", 1)}, {"300750", code("300750", 0)}};
    struct Case
    {
        const char* name;
        int market;
        std::vector<const char*> components;
        bool cross;
    };
    const Case cases[] = {
        {"Shenzhen stocks and the cash line", 0, {"159900", "000001", "300750"}, true},
        {"a Shanghai stock too", 0, {"159900", "000001", "600519"}, false},
        {"no cash line", 0, {"000001", "300750"}, false},
        {"unknown code counts as Shenzhen", 0, {"159900", "002999"}, true},
        {"no constituents", 0, {}, false},
        {"a Shanghai ETF", 1, {"159900", "000001"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EtfFullInfo info;
        info.head.market = c.market;
        for (const char* text : c.components)
            info.components.push_back(component(text));
        EXPECT_EQ(EtfListFigures::isCrossMarketBasket(info, codes), c.cross);
    }
}
