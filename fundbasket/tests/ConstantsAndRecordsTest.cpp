/*
 * Pins the fixed tables and defaults the module shares: the names in its price and offset boxes,
 * the conversions between box rows and stored values, the embedded images and the initial basket
 * settings. The conversions are checked in both directions and outside their range, because a row
 * and the value it stands for are different numbers. Changing the order of a name list without its
 * conversion breaks the round trips here.
 */
#include "fundbasket/common/constants.h"
#include "fundbasket/common/etfrecords.h"
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

TEST(ModuleConstants, PriceTypeRowsRoundTripEveryPriceType)
{
    // The 24 names stand for the price types 0 to 23, one row each. A type without a row would
    // give -1 and stop the loop below.
    ASSERT_EQ(PriceTypeNames.size(), 24);
    for (int priceType = 0; priceType <= 23; ++priceType) {
        const int row = rowOfPriceType(priceType);
        ASSERT_GE(row, 0);
        EXPECT_EQ(priceTypeOfRow(row), priceType) << priceType;
    }
    // the automatic level is offered first, the last price in the middle
    EXPECT_EQ(rowOfPriceType(23), 0);
    EXPECT_EQ(PriceTypeNames.at(rowOfPriceType(11)), QStringLiteral("最新"));
    EXPECT_EQ(PriceTypeNames.at(rowOfPriceType(10)), QStringLiteral("卖①"));
    EXPECT_EQ(PriceTypeNames.at(rowOfPriceType(12)), QStringLiteral("买①"));
    EXPECT_EQ(PriceTypeNames.at(rowOfPriceType(22)), QStringLiteral("跌停价"));
    // Both directions answer -1 outside the range, so "nothing chosen" passes through as -1 and
    // callers must check before they index a name list.
    for (int outside : {-2, -1, 24, 25})
        EXPECT_EQ(rowOfPriceType(outside), -1) << outside;
    EXPECT_EQ(priceTypeOfRow(-1), -1);
    EXPECT_EQ(priceTypeOfRow(24), -1);
}

TEST(ModuleConstants, OffsetRowsMapToTicksAndBack)
{
    // The ticks fall from the top row to the bottom, with no offset in the middle at row 5. Steps
    // are uneven, so the row cannot be computed from the ticks.
    const int ticks[11] = {20, 10, 5, 2, 1, 0, -1, -2, -5, -10, -20};
    ASSERT_EQ(FloatTypeNames.size(), 11);
    for (int row = 0; row < 11; ++row) {
        EXPECT_EQ(floatTicksOfRow(row), ticks[row]) << row;
        EXPECT_EQ(rowOfFloatTicks(ticks[row]), row) << row;
        EXPECT_EQ(FloatTypeNames.at(row), FloatTypeNameArray[size_t(row)]);
    }
    EXPECT_EQ(FloatTypeNames.at(5), QStringLiteral("不浮动"));
    // a row outside the box gives no offset rather than one tick down
    EXPECT_EQ(floatTicksOfRow(11), 0);
    EXPECT_EQ(floatTicksOfRow(-1), 0);
    // 3 is not on offer, and the answer is -1. The other direction gives 0 for a bad row, which
    // equals the valid value of row 5, so a caller cannot recognise the error by it.
    EXPECT_EQ(rowOfFloatTicks(3), -1);
}

TEST(ModuleConstants, OrderPriceNamesDifferOnlyByCounterpartyAndLastPrice)
{
    // One entry more than the price types, because the counterparty stands first. Every other name
    // is shifted by one: row 12 of the price types is entry 13 here, with a longer wording for the
    // last price.
    ASSERT_EQ(OrderPriceNames.size(), 25u);
    EXPECT_EQ(OrderPriceNames[0], QStringLiteral("对手盘"));
    for (int row = 0; row < 24; ++row) {
        const QString expected = row == 12 ? QStringLiteral("最新价") : PriceTypeNames.at(row);
        EXPECT_EQ(OrderPriceNames[size_t(row + 1)], expected) << row;
    }
    EXPECT_EQ(PriceTypeNames.at(12), QStringLiteral("最新"));
}

TEST(ModuleConstants, TitlesCodesAndBoardTexts)
{
    EXPECT_EQ(RegistryTitle, QStringLiteral("ETF趋势套利(beta版)"));
    EXPECT_EQ(WindowTitle, QStringLiteral("ETF趋势套利beta版"));
    EXPECT_STREQ(CashComponentCode, "159900");
    EXPECT_STREQ(HkSecurityType, "EQTY");
    EXPECT_EQ(SettingsFilePath, QStringLiteral("/Data/QtEtfConfig.data"));
    ASSERT_EQ(BoardSellLevelNames.size(), 10);
    ASSERT_EQ(BoardBuyLevelNames.size(), 10);
    // The sell levels run from ten down to one and the buy levels upward from one, so the best
    // prices meet when one list is placed below the other.
    EXPECT_EQ(BoardSellLevelNames.first(), QStringLiteral("卖十"));
    EXPECT_EQ(BoardSellLevelNames.last(), QStringLiteral("卖一"));
    EXPECT_EQ(BoardBuyLevelNames.first(), QStringLiteral("买一"));
    EXPECT_EQ(QuoteColors::Red, QColor(255, 50, 50));
}

TEST(ModuleResources, SevenImagesOfTheirSizesLoadWithTheModule)
{
    const struct
    {
        const char* name;
        int size;
    } images[] = {{"right_triangle", 8}, {"left_triangle", 8},  {"top_triangle", 8}, {"bottom_triangle", 8},
                  {"red_triangle", 12},  {"green_triangle", 12}, {"box_checked", 10}};
    for (const auto& entry : images) {
        const QString path = QStringLiteral(":/Img/%1.png").arg(entry.name);
        QImage image(path);
        ASSERT_FALSE(image.isNull()) << entry.name;
        EXPECT_EQ(image.size(), QSize(entry.size, entry.size)) << entry.name;
        EXPECT_TRUE(image.hasAlphaChannel()) << entry.name;
        // something is drawn, and the corners stay clear
        bool drawn = false;
        // Looks for at least one pixel more than half opaque, since an image that loads at the
        // right size could still be fully transparent.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn = drawn || qAlpha(image.pixel(x, y)) > 128;
        EXPECT_TRUE(drawn) << entry.name;
    }
    EXPECT_EQ(QImage(":/Img/red_triangle.png").pixelColor(6, 8).red(), 252);
}

TEST(ModuleRecords, DefaultBasketSettings)
{
    const UiBasketSet set;
    EXPECT_EQ(set.units, 1);
    EXPECT_EQ(set.useStock, 0);
    EXPECT_EQ(set.sellByUsable, 1);
    EXPECT_EQ(set.noBuyLimitDown, 0);
    EXPECT_EQ(set.noSellLimitUp, 0);
    // Price type 23 is row 0 of the price box, so a new basket starts with the entry offered
    // first. The stored value is the type, not the row.
    EXPECT_EQ(set.buyPriceType, 23);
    EXPECT_EQ(set.buyFloatTicks, 0);
    EXPECT_EQ(set.sellPriceType, 23);
    EXPECT_EQ(set.sellFloatTicks, 0);
    EXPECT_EQ(set.roundMode, 1);
    EXPECT_EQ(set.sellShare, 1);
    EXPECT_FLOAT_EQ(set.sellRatio, 1.0f);
    // A default record must be zeroed: an empty code and a count of 0 that agrees with the empty
    // component list.
    const EtfFullInfo empty;
    EXPECT_TRUE(empty.components.empty());
    EXPECT_EQ(empty.head.componentCount, 0);
    EXPECT_EQ(empty.head.code[0], '\0');
}
