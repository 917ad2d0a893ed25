/*
 * Checks the lookups behind order entry: board labels to numbers, price-type lists per security,
 * the code read back from a combo box, the enabling of price inputs and digit grouping. Most tests
 * run a table of cases through one function. The refill test instead keeps one box through several
 * fills, since the choice made before a fill decides what is selected after it. Real widgets are
 * created, so a QApplication must exist before these tests run.
 */
#include "equitydesk/TradeConstants.h"
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace equitydesk;

namespace {

QStringList itemsOf(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

TEST(TradeConstants, PriceTypeOfBoardLabels)
{
    // The match is exact: a label with a space inside gives -1, just like an empty or unknown one.
    // The sell side runs from 1 at level ten to 10 at level one, and the buy side from 12 to 21.
    const struct
    {
        const char* label;
        int value;
    } cases[] = {
        {"涨停价", 0}, {"卖⑩", 1}, {"卖①", 10}, {"最新价", 11}, {"买①", 12}, {"买⑩", 21},
        {"自动盘口", 23}, {"跌停价", 24}, {"", -1}, {"买 ①", -1}, {"限价委托", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(priceTypeFromText(QString::fromUtf8(c.label)), c.value) << c.label;
}

TEST(TradeConstants, FiveLevelListLeavesTheDeepLevelsOut)
{
    const QStringList labels = fiveLevelLabels();
    EXPECT_EQ(labels, (QStringList{"自动盘口", "涨停价", "卖⑤", "卖④", "卖③", "卖②", "卖①", "最新价", "买①", "买②",
                                   "买③", "买④", "买⑤", "跌停价"}));
    QComboBox box;
    fillFiveLevelCombo(&box);
    ASSERT_EQ(box.count(), 14);
    // Item data repeats the row number, so the last of the 14 rows holds 13. The fill leaves no
    // row selected.
    EXPECT_EQ(box.itemData(13).toInt(), 13);
    EXPECT_EQ(box.currentIndex(), -1);
}

TEST(TradeConstants, PriceTypeListsPerSecurity)
{
    const QStringList shenzhen6 = {"限价委托", "对手最优价格", "本方最优价格", "最优五档剩余撤销", "即时成交剩余撤销",
                                   "全额成交或撤销"};
    const QStringList star = {"限价委托", "对手最优价格", "本方最优价格", "最优五档剩余撤销", "最优五档剩余转限",
                              "盘后固定价"};
    // Type 18 gets the after-hours entry in market 0 but not in market 8. Type 22 is cut down to
    // the limit order in both markets tried.
    const struct
    {
        const char* name;
        int market;
        bool star;
        int type;
        QStringList items;
    } cases[] = {
        {"Shanghai", 1, false, 1, {"限价委托", "最优五档剩余撤销", "最优五档剩余转限"}},
        {"Shenzhen type 18", 0, false, 18, shenzhen6 + QStringList{"盘后固定价"}},
        {"Shenzhen other", 0, false, 17, shenzhen6},
        {"another market", 8, false, 18, shenzhen6},
        {"type 22 in Shanghai", 1, false, 22, {"限价委托"}},
        {"type 22 in Shenzhen", 0, false, 22, {"限价委托"}},
        {"STAR", 1, true, 21, star},
    };
    for (const auto& c : cases) {
        QComboBox box;
        EXPECT_TRUE(fillPriceTypeCombo(&box, c.market, c.star, c.type));
        EXPECT_EQ(itemsOf(box), c.items) << c.name;
        EXPECT_EQ(box.itemData(box.count() - 1).toInt(), box.count() - 1) << c.name;
    }
    EXPECT_FALSE(fillPriceTypeCombo(nullptr, 0, false, 0));
}

TEST(TradeConstants, FillKeepsAStillOfferedTypeElseFallsBackToLimit)
{
    QComboBox box;
    fillPriceTypeCombo(&box, 0, false, 18);
    box.setCurrentText(QStringLiteral("对手最优价格"));
    ASSERT_EQ(box.currentText(), QStringLiteral("对手最优价格"));
    fillPriceTypeCombo(&box, 1, false, 1);
    EXPECT_EQ(box.count(), 3);
    EXPECT_EQ(box.currentText(), QStringLiteral("限价委托"));

    fillPriceTypeCombo(&box, 1, false, 1);
    // Row 2 of the Shanghai list is row 4 of the STAR list, so the choice has to be carried over
    // by text and not by index.
    box.setCurrentIndex(2);
    fillPriceTypeCombo(&box, 1, true, 21);
    EXPECT_EQ(box.currentText(), QStringLiteral("最优五档剩余转限")) << "STAR still offers it";
}

TEST(TradeConstants, PriceTypeCodeOfTheBox)
{
    QComboBox empty;
    // An empty box, a null box and an unknown text all give 1, the code of the limit order.
    EXPECT_EQ(priceTypeFromCombo(&empty), 1);
    EXPECT_EQ(priceTypeFromCombo(nullptr), 1);
    const struct
    {
        const char* text;
        int code;
    } cases[] = {
        {"限价委托", 1}, {"对手最优价格", 2}, {"本方最优价格", 3}, {"即时成交剩余撤销", 4}, {"最优五档剩余撤销", 5},
        {"全额成交或撤销", 6}, {"最优五档剩余转限", 7}, {"盘后固定价", 13}, {"别的", 1},
    };
    for (const auto& c : cases) {
        QComboBox box;
        box.addItem(QString::fromUtf8(c.text));
        EXPECT_EQ(priceTypeFromCombo(&box), c.code) << c.text;
    }
}

TEST(TradeConstants, PriceInputsOffForMarketPricesOutsideStar)
{
    const struct
    {
        int code;
        bool star;
        bool enabled;
    } cases[] = {{1, false, true}, {13, false, true}, {2, false, false}, {5, false, false}, {7, false, false},
                 {5, true, true}, {8, false, true}};
    for (const auto& c : cases) {
        QLineEdit first;
        QComboBox second;
        // Both inputs start in the opposite state, so a call that changes nothing fails the case.
        first.setEnabled(!c.enabled);
        second.setEnabled(!c.enabled);
        enablePriceInputs(&first, &second, c.code, c.star);
        EXPECT_EQ(first.isEnabled(), c.enabled) << c.code;
        EXPECT_EQ(second.isEnabled(), c.enabled) << c.code;
    }
    // Null inputs must be accepted; reaching the end of the test is the check.
    enablePriceInputs(nullptr, nullptr, 5, false);
}

TEST(TradeConstants, ThousandsGrouping)
{
    // At most four commas go in, counted from the right: 15 digits use all four, and with 16
    // digits the leading group keeps four digits.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""}, {"7", "7"}, {"100", "100"}, {"1000", "1,000"}, {"1234567", "1,234,567"},
        {"123456789012345", "123,456,789,012,345"}, {"1234567890123456", "1234,567,890,123,456"},
    };
    for (const auto& c : cases) {
        QString digits = QString::fromLatin1(c.in);
        groupThousands(digits);
        EXPECT_EQ(digits, QString::fromLatin1(c.out)) << c.in;
    }
}

} // namespace
