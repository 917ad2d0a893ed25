/*
 * Drives the BasketBuySellSet dialog through its child widgets, looked up by object name, and
 * checks both what the form shows and the StockTradeSet it hands back. Data runs from a
 * BasketListInfo row and a UiDataManager through setItem into the widgets, and from there through
 * the OK button into stockTradeSet. A side's own settings, where stored, take the place of the
 * basket-wide ones. Basket-wide settings are keyed 0 for buy and 1 for sell, whereas setItem and
 * setStockTradeSet take 1 for buy and 2 for sell.
 */
#include "BasketTestRows.h"

#include "fundbasket/basket/basketbuysellset.h"
#include "fundbasket/common/constants.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/testkit/WheelEvents.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>

namespace {

BasketSideSet sideSet(int priceType, int floatTicks, int useStock, int limitRule)
{
    BasketSideSet set{};
    set.priceType = priceType;
    set.floatTicks = floatTicks;
    set.useStock = useStock;
    set.limitRule = limitRule;
    return set;
}

StockTradeSideSet ownSide(int priceMode, int priceType, int floatTicks, std::int64_t price, int useStock,
                          int limitRule)
{
    StockTradeSideSet side{};
    side.isSet = 1;
    side.priceMode = priceMode;
    side.priceType = priceType;
    side.floatTicks = floatTicks;
    side.price = price;
    side.useStock = std::uint8_t(useStock);
    side.limitRule = std::uint8_t(limitRule);
    return side;
}

// Compares raw bytes rather than fields, so a nonzero value in any field, isSet included, makes a
// side count as filled.
bool isZero(const StockTradeSideSet& side)
{
    const StockTradeSideSet zero{};
    return std::memcmp(&side, &zero, sizeof side) == 0;
}

// A store whose basket-wide settings buy at "最新" one tick down with the stock used, and sell
// at "卖③" five ticks up with the limit rule; a constituent 600000 with 300 to buy, 500 to sell.
class BasketBuySellSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two sides differ in every field, so a dialog that read the wrong side would fail on
        // price type, float and both flags.
        store.setStockTradeSets({{0, sideSet(11, -1, 1, 0)}, {1, sideSet(8, 5, 0, 1)}});
        row = baskettest::basketRow("600000", "浦发银行");
        row.buyQty = 300;
        row.sellQty = 500;
        // 2 means the price is not fixed and the dialog opens in "跟盘价"; the fixed-price test sets
        // 1 instead.
        row.buyPriceFixed = 2;
        row.sellPriceFixed = 2;
    }

    // A missing widget is reported by name, but the null pointer is still returned, because a
    // fatal ASSERT cannot be used in a function that returns a value.
    template <typename Widget>
    Widget* part(const char* name)
    {
        auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QComboBox* mode() { return part<QComboBox>("boxMode"); }
    QComboBox* priceType() { return part<QComboBox>("boxPriceType"); }
    QComboBox* floatType() { return part<QComboBox>("boxFloatType"); }
    QDoubleSpinBox* price() { return part<QDoubleSpinBox>("boxPriceValue"); }
    QCheckBox* flag1() { return part<QCheckBox>("checkBox_1"); }
    QCheckBox* flag2() { return part<QCheckBox>("checkBox_2"); }

    // The click is handled synchronously, so the result code and the collected settings can be
    // read on the very next lines.
    StockTradeSet confirm()
    {
        QTest::mouseClick(part<QPushButton>("btnOk"), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), 1);
        return dialog.stockTradeSet();
    }

    // Declared before the dialog and therefore destroyed after it, so the pointer passed to
    // setItem outlives the dialog.
    UiDataManager store;
    BasketListInfo row;
    BasketBuySellSet dialog;
};

TEST_F(BasketBuySellSetTest, TheFormAsBuiltWithoutAStore)
{
    EXPECT_EQ(dialog.objectName(), "BasketBuySellSet");
    EXPECT_EQ(dialog.size(), QSize(346, 218));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(priceType()->count(), 24);
    EXPECT_EQ(priceType()->currentText(), "自动盘口");
    EXPECT_EQ(floatType()->count(), 11);
    EXPECT_EQ(floatType()->currentText(), "不浮动");
    EXPECT_TRUE(price()->isHidden());
    EXPECT_DOUBLE_EQ(price()->maximum(), 999999.99);
    EXPECT_EQ(part<QLabel>("labelTip")->text(), "注：默认选项为跟随篮子统一设置价格");

    // no store: the form stays as it was built
    dialog.setItem(row, 1, nullptr);
    // The row has 300 to buy, so the 200 below is the form's built-in text and shows that nothing
    // was copied from the row.
    EXPECT_EQ(dialog.windowTitle(), "BasketBuySellSet");
    EXPECT_EQ(part<QLabel>("labelCount")->text(), "200");
    EXPECT_EQ(part<QLabel>("labelStock")->text(), "证券代码  证券名称");
    EXPECT_TRUE(isZero(dialog.stockTradeSet().buy));
}

TEST_F(BasketBuySellSetTest, WithoutOwnSettingsEachSideShowsTheBasketWideSettings)
{
    dialog.setItem(row, 1, &store);
    EXPECT_EQ(dialog.windowTitle(), "买入设置");
    EXPECT_EQ(part<QLabel>("titlePrice")->text(), "委买价格：");
    EXPECT_EQ(part<QLabel>("titleCount")->text(), "委买数量：");
    EXPECT_EQ(part<QLabel>("labelCount")->text(), "300");
    EXPECT_EQ(part<QLabel>("labelStock")->text(), "600000\t浦发银行");
    EXPECT_EQ(flag1()->text(), "使用库存");
    EXPECT_EQ(flag2()->text(), "跌停不买");
    EXPECT_EQ(mode()->currentText(), "跟盘价");
    EXPECT_EQ(priceType()->currentText(), "最新");
    EXPECT_EQ(floatType()->currentText(), "下浮1");
    EXPECT_TRUE(flag1()->isChecked());
    EXPECT_FALSE(flag2()->isChecked());

    const StockTradeSet stored = confirm();
    EXPECT_STREQ(stored.code, "600000");
    // The unary plus promotes narrow integer fields to int, so a failure prints a number rather
    // than a character.
    EXPECT_EQ(+stored.buy.isSet, 1);
    EXPECT_EQ(+stored.buy.priceMode, 0);
    EXPECT_EQ(+stored.buy.priceType, 11);
    EXPECT_EQ(+stored.buy.floatTicks, -1);
    EXPECT_EQ(+stored.buy.price, 0);
    EXPECT_EQ(+stored.buy.useStock, 1);
    EXPECT_EQ(+stored.buy.limitRule, 0);
    // Only the side the dialog was opened for is filled in; the other stays all zero.
    EXPECT_TRUE(isZero(stored.sell));
    store.setStockTradeSet(&stored, 1);

    // the stored buy block leaves the sell side on the basket-wide settings
    BasketBuySellSet sellDialog;
    sellDialog.setItem(row, 2, &store);
    EXPECT_EQ(sellDialog.windowTitle(), "卖出设置");
    EXPECT_EQ(sellDialog.findChild<QLabel*>("labelCount")->text(), "500");
    EXPECT_EQ(sellDialog.findChild<QCheckBox*>("checkBox_1")->text(), "按可用卖");
    EXPECT_EQ(sellDialog.findChild<QCheckBox*>("checkBox_2")->text(), "涨停不卖");
    EXPECT_EQ(sellDialog.findChild<QComboBox*>("boxPriceType")->currentText(), "卖③");
    EXPECT_EQ(sellDialog.findChild<QComboBox*>("boxFloatType")->currentText(), "上浮5");
    EXPECT_FALSE(sellDialog.findChild<QCheckBox*>("checkBox_1")->isChecked());
    EXPECT_TRUE(sellDialog.findChild<QCheckBox*>("checkBox_2")->isChecked());
}

TEST_F(BasketBuySellSetTest, OwnSettingsShowTheirPriceTypeFloatAndFlags)
{
    struct Case
    {
        int priceType;
        int floatTicks;
        const char* priceText;
        const char* floatText;
    };
    // An index is the price type plus one for 0 to 22, so 22 lands on 23, the last of 24 entries;
    // -1, 23 and 24 all give index 0, "自动盘口". Ticks without an entry, such as 3, also fall to
    // index 0, which in the float box is "上浮20".
    const Case cases[] = {
        {23, 0, "自动盘口", "不浮动"},  {22, 3, "跌停价", "上浮20"},   {0, 20, "涨停价", "上浮20"},
        {-1, -20, "自动盘口", "下浮20"}, {24, 10, "自动盘口", "上浮10"}, {12, -5, "买①", "下浮5"},
    };
    for (const Case& c : cases) {
        StockTradeSet own{};
        std::strcpy(own.code, "600000");
        // The flags 1 and 0 are the reverse of the basket-wide sell flags, so the checkbox checks
        // prove that the own settings won.
        own.sell = ownSide(0, c.priceType, c.floatTicks, 0, 1, 0);
        store.setStockTradeSet(&own, 2);
        BasketBuySellSet shown;
        shown.setItem(row, 2, &store);
        SCOPED_TRACE(c.priceType);
        EXPECT_EQ(shown.findChild<QComboBox*>("boxPriceType")->currentText(), c.priceText);
        EXPECT_EQ(shown.findChild<QComboBox*>("boxFloatType")->currentText(), c.floatText);
        EXPECT_TRUE(shown.findChild<QCheckBox*>("checkBox_1")->isChecked());
        EXPECT_FALSE(shown.findChild<QCheckBox*>("checkBox_2")->isChecked());
    }
    EXPECT_EQ(BasketBuySellSet::floatTicksToIndex(20), 0);
    EXPECT_EQ(BasketBuySellSet::floatTicksToIndex(7), 0);
    EXPECT_EQ(BasketBuySellSet::priceTypeToIndex(23), 0);
    EXPECT_EQ(BasketBuySellSet::priceTypeToIndex(22), 23);
}

TEST_F(BasketBuySellSetTest, AFixedPriceRowOpensInSpecifiedPriceModeWithItsPrice)
{
    StockTradeSet own{};
    std::strcpy(own.code, "600000");
    // Prices are stored in units of 1/10000, so 123400 shows as 12.34.
    own.buy = ownSide(1, -1, 0, 123400, 0, 1);
    store.setStockTradeSet(&own, 1);
    row.buyPriceFixed = 1;
    dialog.setItem(row, 1, &store);
    EXPECT_EQ(mode()->currentText(), "指定限价");
    EXPECT_FALSE(price()->isHidden());
    EXPECT_TRUE(priceType()->isHidden());
    EXPECT_FALSE(floatType()->isEnabled());
    EXPECT_EQ(floatType()->styleSheet(), "background-color: rgb(197, 197, 197);");
    EXPECT_DOUBLE_EQ(price()->value(), 12.34);
    EXPECT_TRUE(flag2()->isChecked());

    // the sell side of the same row is not fixed
    BasketBuySellSet sellDialog;
    sellDialog.setItem(row, 2, &store);
    EXPECT_EQ(sellDialog.findChild<QComboBox*>("boxMode")->currentText(), "跟盘价");
}

TEST_F(BasketBuySellSetTest, SwitchingTheModeEitherWayResetsPriceTypeAndFloat)
{
    dialog.setItem(row, 1, &store);
    // The reset below proves something only if the box starts on another entry, here "最新" from the
    // basket-wide settings.
    ASSERT_NE(priceType()->currentText(), "自动盘口");
    mode()->setCurrentIndex(1);
    EXPECT_EQ(priceType()->currentText(), "自动盘口");
    EXPECT_EQ(floatType()->currentText(), "不浮动");
    // The dialog is never shown in this test, so isVisible would be false for every child;
    // isVisibleTo tells whether the widget would appear along with the dialog.
    EXPECT_TRUE(price()->isVisibleTo(&dialog));
    EXPECT_FALSE(priceType()->isVisibleTo(&dialog));

    // Moves both boxes off their defaults while in specified-price mode, so that switching back
    // has something to reset. Setting an index from code works even on a hidden or disabled box.
    floatType()->setCurrentIndex(0);
    priceType()->setCurrentIndex(5);
    mode()->setCurrentIndex(0);
    EXPECT_EQ(priceType()->currentText(), "自动盘口");
    EXPECT_EQ(floatType()->currentText(), "不浮动");
    EXPECT_TRUE(floatType()->isEnabled());
    EXPECT_TRUE(floatType()->styleSheet().isEmpty());
    EXPECT_FALSE(price()->isVisibleTo(&dialog));
}

TEST_F(BasketBuySellSetTest, ASpecifiedPriceIsStoredOnTheTickGrid)
{
    struct Case
    {
        double typed;
        std::int64_t stored;
    };
    // Stored prices are multiples of 100, one cent each. In doubles 4.35 * 100 is
    // 434.99999999999994, so truncating to cents would give 43400 instead of 43500. The last case
    // is the spin box maximum, and its 9999999900 does not fit in 32 bits.
    for (const Case c : {Case{0.01, 100}, Case{2.30, 23000}, Case{4.35, 43500}, Case{999999.99, 9999999900}}) {
        BasketBuySellSet priced;
        priced.setItem(row, 2, &store);
        priced.findChild<QComboBox*>("boxMode")->setCurrentIndex(1);
        priced.findChild<QDoubleSpinBox*>("boxPriceValue")->setValue(c.typed);
        QTest::mouseClick(priced.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        const StockTradeSet stored = priced.stockTradeSet();
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(+stored.sell.priceMode, 1);
        // With a specified price the follow-price fields hold fixed values, type -1 and float 0,
        // whatever the basket-wide settings say.
        EXPECT_EQ(+stored.sell.priceType, -1);
        EXPECT_EQ(+stored.sell.floatTicks, 0);
        EXPECT_EQ(+stored.sell.price, c.stored);
        EXPECT_TRUE(isZero(stored.buy));
    }
}

TEST_F(BasketBuySellSetTest, CancelLeavesTheResultEmpty)
{
    // Loading the item first fills the form, so the empty result below shows that displayed values
    // are not collected on cancel.
    dialog.setItem(row, 1, &store);
    QTest::mouseClick(part<QPushButton>("btnCancel"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 0);
    const StockTradeSet result = dialog.stockTradeSet();
    EXPECT_EQ(+result.code[0], '\0');
    EXPECT_TRUE(isZero(result.buy));
    EXPECT_TRUE(isZero(result.sell));
}

} // namespace

TEST_F(BasketBuySellSetTest, TheWheelChangesABoxOnlyOnceItHasTheFocus)
{
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Qt gives a widget keyboard focus only inside the active window, so the setFocus calls below
    // depend on the dialog being shown and activated first.
    QApplication::setActiveWindow(&dialog);
    // Parks the focus on a button, so that neither combo box holds it during the first two wheel
    // turns.
    part<QPushButton>("btnCancel")->setFocus();
    const int kind = priceType()->currentIndex();
    const int floatKind = floatType()->currentIndex();
    testkit::wheel(priceType(), -1);
    testkit::wheel(floatType(), -1);
    EXPECT_EQ(priceType()->currentIndex(), kind);
    EXPECT_EQ(floatType()->currentIndex(), floatKind);
    priceType()->setFocus();
    // Without a store the box still stands on index 0, where only a step towards later entries can
    // change it; the turn must therefore go down the list.
    testkit::wheel(priceType(), -1);
    EXPECT_NE(priceType()->currentIndex(), kind);
}
