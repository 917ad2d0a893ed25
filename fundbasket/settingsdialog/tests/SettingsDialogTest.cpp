/*
 * Runs the ETF settings dialog and its pages against the program's own ConfigManager instance. The
 * tests put known values into that store, build a page or the whole dialog, drive the widgets by
 * object name, and then read back the store, the controls, the signals or the settings file. Since
 * the store is shared by the whole process, the fixture keeps its file and lists before a test and
 * puts them back afterwards. Where a test needs the page to show prepared values, it first calls
 * saveConfig, because a function page built without a settings file overwrites the store with its
 * first-run values.
 */
#include "fundbasket/settingsdialog/etfsettingdialog.h"
#include "fundbasket/settingsdialog/tabcommonsetting.h"
#include "fundbasket/settingsdialog/tabfunctionsetting.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "platform/testkit/FileSizeLimit.h"
#include "platform/testkit/TestSupport.h"
#include "platform/testkit/WheelEvents.h"
#include "platform/win32/CodePage.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Makes one list record from readable literals. The market is 0 for the Shenzhen list and 1 for
// the Shanghai list throughout these tests, and the name is converted from UTF-8 to the GBK form
// that the record holds.
STTZ_SecurityCode etf(const char* code, const char* name, int market)
{
    STTZ_SecurityCode record;
    std::memset(&record, 0, sizeof record);
    // With a code that fills the whole count, strncpy writes no terminator. The last byte is left
    // out of the count, so the zero from memset still ends the text.
    std::strncpy(record.code, code, sizeof record.code - 1);
    win32::copyGbk(record.name, int(sizeof record.name), QString::fromUtf8(name));
    record.market = market;
    return record;
}

// Keeps the order of the records, so one comparison with a QStringList checks which codes are
// stored and also in which order.
QStringList codesOf(const std::vector<STTZ_SecurityCode>& records)
{
    QStringList codes;
    for (const STTZ_SecurityCode& record : records)
        codes << QString::fromLatin1(record.code);
    return codes;
}

// Reads the tick from column 2 and the code from column 0, in row order. Both cells must exist in
// every row, as item gives null for a cell that was never set.
QStringList tickedCodes(QTableWidget* table)
{
    QStringList codes;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 2)->checkState() == Qt::Checked)
            codes << table->item(row, 0)->text();
    }
    return codes;
}

// The settings store of the running program is the one the pages edit: its file and its lists
// are kept before each test and put back afterwards.
class SettingsDialogTest : public ::testing::Test
{
protected:
    // Keeps the file's bytes and the five lists, then installs fixed ones: two Shenzhen ETFs,
    // three Shanghai ETFs, 510050 in the first common list, one ETF of each market in the second
    // and nothing in the third. The row numbers and codes expected in the tests rest on this set,
    // so a change here has to be followed there.
    void SetUp() override
    {
        path = store()->configFilePath();
        QFile file(path);
        // A file that cannot be opened counts as absent, and TearDown then leaves no file behind.
        hadFile = file.open(QIODevice::ReadOnly);
        if (hadFile)
            savedFile = file.readAll();
        savedSz = store()->szEtfCodes();
        savedSh = store()->shEtfCodes();
        for (int i = 0; i < 3; ++i)
            savedCommon[i] = commonList(i);
        store()->setSzEtfCodes({etf("159901", "深100ETF", 0), etf("159915", "创业板ETF", 0)});
        store()->setShEtfCodes({etf("510050", "上证50ETF", 1), etf("510300", "300ETF", 1), etf("512880", "证券ETF", 1)});
        store()->setCommon1Codes({etf("510050", "上证50ETF", 1)});
        store()->setCommon2Codes({etf("159915", "创业板ETF", 0), etf("512880", "证券ETF", 1)});
        store()->setCommon3Codes({});
    }

    // The file goes back only after the common lists are set, so the kept bytes are the last word
    // on its content. The reload comes at the end, because loadConfig has to read the restored
    // file and not the one the test left.
    void TearDown() override
    {
        store()->setCommon1Codes(savedCommon[0]);
        store()->setCommon2Codes(savedCommon[1]);
        store()->setCommon3Codes(savedCommon[2]);
        QFile::remove(path);
        if (hadFile) {
            // The inner scope matters: the QFile is closed and flushed at its end, before
            // loadConfig reads the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(savedFile);
        }
        store()->setSzEtfCodes(savedSz);
        store()->setShEtfCodes(savedSh);
        store()->loadDefaults();
        store()->loadConfig();
    }

    static ConfigManager* store() { return ConfigManager::instance(); }

    // Types count from zero, as in setCommonType and save of the pages: type 1 is common2Codes.
    // Anything other than 0 and 1 gives the third list.
    static std::vector<STTZ_SecurityCode> commonList(int type)
    {
        return type == 0 ? store()->common1Codes() : type == 1 ? store()->common2Codes() : store()->common3Codes();
    }

    QString path;
    bool hadFile = false;
    QByteArray savedFile;
    std::vector<STTZ_SecurityCode> savedSz;
    std::vector<STTZ_SecurityCode> savedSh;
    std::vector<STTZ_SecurityCode> savedCommon[3];
};

// Looks a widget up by type and object name. A miss is recorded with the name but does not end the
// test, since ASSERT cannot be used in a function that returns a value; the caller then gets null.
template <typename Widget>
Widget* part(QWidget* page, const char* name)
{
    auto* widget = page->findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Building the page is the whole action here; save is never called. The store is first given
// values that differ from the first-run ones, so the checks show that the constructor replaced
// them and wrote the file.
TEST_F(SettingsDialogTest, WithoutASettingsFileThePageStoresItsFirstRunValuesAtOnce)
{
    QFile::remove(path);
    store()->setFunctionSwitch(3, false);
    store()->setFunctionSwitch(17, true);
    store()->setSidePriceSettings({{0, SidePriceSetting{5, -2}}, {1, SidePriceSetting{7, 1}}});
    TabFunctionSetting page;
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(store()->functionSwitch(0));
    EXPECT_FALSE(store()->functionSwitch(1));
    EXPECT_TRUE(store()->functionSwitch(3));
    EXPECT_FALSE(store()->functionSwitch(4));
    EXPECT_TRUE(store()->functionSwitch(5));
    EXPECT_FALSE(store()->functionSwitch(17)) << "neither radio button is on";
    EXPECT_FALSE(part<QRadioButton>(&page, "radioButtonUse1")->isChecked());
    const auto sides = store()->sidePriceSettings();
    EXPECT_EQ(sides.at(0).priceType, 23);
    // Row 0 of the float box stands for 20 ticks, not for "no float". A page whose boxes rest on
    // their first entry therefore stores 20 for both sides in place of the -2 and 1 set above.
    EXPECT_EQ(sides.at(0).floatTicks, 20) << "the first float entry";
    EXPECT_EQ(sides.at(1).floatTicks, 20);
    EXPECT_EQ(store()->basketUnits(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 10}));
    EXPECT_EQ(store()->etfUnits().size(), 12u);
    EXPECT_EQ(store()->etfUnits().front(), 500);
}

// Follows values through load and save, including some that the page cannot show. Such a value is
// replaced by what the control displays, and save writes that back: 3 ticks become 20, price type
// 30 becomes 23, and five basket units become the six defaults.
TEST_F(SettingsDialogTest, TheFunctionPageShowsTheStoreAndSavesItBack)
{
    // The file has to exist before the page is built, otherwise the first-run values would replace
    // everything set below.
    ASSERT_TRUE(store()->saveConfig());
    store()->setBasketUnits({7, 8, 9, 11, 12});
    // The store holds a fraction with 0.0000005 added. Times 100 this is 35.00005, which the box
    // shows as 35.00 with its two decimals.
    store()->setPercentSetting1(0.3500005);
    store()->setFunctionSwitch(17, true);
    store()->setFunctionSwitch(9, true);
    store()->setFunctionSwitch(10, true);
    store()->setSidePriceSettings({{0, SidePriceSetting{22, 3}}, {1, SidePriceSetting{30, -5}}});

    TabFunctionSetting page;
    EXPECT_EQ(part<QSpinBox>(&page, "boxBasketUnit1")->value(), 1) << "fewer than six: the defaults";
    EXPECT_EQ(part<QSpinBox>(&page, "boxBasketUnit6")->value(), 10);
    EXPECT_EQ(part<QDoubleSpinBox>(&page, "boxHighPercent")->text(), "35.00");
    EXPECT_TRUE(part<QCheckBox>(&page, "boxShenGou")->isChecked());
    EXPECT_TRUE(part<QRadioButton>(&page, "radioButtonUse2")->isChecked());
    EXPECT_FALSE(part<QRadioButton>(&page, "radioButtonUse1")->isChecked());
    EXPECT_EQ(part<QComboBox>(&page, "comboBoxBuyPrice")->currentText(), "跌停价");
    EXPECT_EQ(part<QComboBox>(&page, "comboBoxBuyFluctuation")->currentText(), "上浮20") << "3 is not offered";
    EXPECT_EQ(part<QComboBox>(&page, "comboBoxSellPrice_2")->currentText(), "自动盘口");
    EXPECT_EQ(part<QComboBox>(&page, "comboBoxSellFluctuation_2")->currentText(), "下浮5");
    EXPECT_TRUE(part<QComboBox>(&page, "comboBoxBuyPrice")->isEnabled());
    EXPECT_EQ(page.switchBox(10), nullptr);

    // Typing 35 has to give the same stored form as above, 0.35 plus 0.0000005. The second page
    // built at the end shows that the small addition does not creep into the displayed percentage.
    part<QDoubleSpinBox>(&page, "boxAutoPurchaseRate")->setValue(35);
    page.save();
    EXPECT_EQ(store()->basketUnits(), (std::vector<std::int32_t>{1, 2, 3, 4, 5, 10}));
    EXPECT_DOUBLE_EQ(store()->percentSetting2(), 0.35 + 0.0000005);
    EXPECT_TRUE(store()->functionSwitch(10)) << "not on the page, not touched";
    const auto sides = store()->sidePriceSettings();
    EXPECT_EQ(sides.at(0).priceType, 22);
    EXPECT_EQ(sides.at(0).floatTicks, 20);
    EXPECT_EQ(sides.at(1).priceType, 23);
    EXPECT_EQ(sides.at(1).floatTicks, -5);

    TabFunctionSetting again;
    EXPECT_EQ(part<QDoubleSpinBox>(&again, "boxAutoPurchaseRate")->text(), "35.00");
}

// Both sides get the same pair, so the price can be read from the buy box and the ticks from the
// sell box. The cases include codes and ticks without an entry of their own: -1 and 30 fall to
// 自动盘口, and 7 ticks fall to the first float entry, 上浮20.
TEST_F(SettingsDialogTest, PriceCodesAndFloatsMapToTheirEntries)
{
    ASSERT_TRUE(store()->saveConfig());
    struct Case
    {
        int code;
        int ticks;
        const char* price;
        const char* fluctuation;
    };
    for (const Case c : {Case{23, 0, "自动盘口", "不浮动"}, Case{22, 20, "跌停价", "上浮20"},
                         Case{-1, -20, "自动盘口", "下浮20"}, Case{30, 7, "自动盘口", "上浮20"},
                         Case{0, -1, "涨停价", "下浮1"}, Case{11, 10, "最新", "上浮10"}}) {
        store()->setSidePriceSettings({{0, SidePriceSetting{c.code, c.ticks}}, {1, SidePriceSetting{c.code, c.ticks}}});
        TabFunctionSetting page;
        SCOPED_TRACE(c.code);
        EXPECT_EQ(part<QComboBox>(&page, "comboBoxBuyPrice")->currentText(), c.price);
        EXPECT_EQ(part<QComboBox>(&page, "comboBoxSellFluctuation_2")->currentText(), c.fluctuation);
    }
    // The list has rows 0 to 10, running from 20 down to -20 ticks. Row 11 is the first one past
    // its end and gives the out-of-list value -200.
    EXPECT_EQ(TabFunctionSetting::indexToFluctuation(11), -200);
    EXPECT_EQ(TabFunctionSetting::indexToFluctuation(0), 20);
    EXPECT_EQ(TabFunctionSetting::fluctuationToIndex(-20), 10);
}

// Switch 17 off means the first radio button is on and the four side boxes are disabled. Clicking
// the buttons has to turn the boxes on and off at once and leave exactly one button checked.
TEST_F(SettingsDialogTest, TradePanelPricesGreyTheSideBoxesWhichAreStillSaved)
{
    store()->setFunctionSwitch(17, false);
    store()->setSidePriceSettings({{0, SidePriceSetting{12, 2}}, {1, SidePriceSetting{10, -2}}});
    ASSERT_TRUE(store()->saveConfig());
    TabFunctionSetting page;
    for (const char* name : {"comboBoxBuyPrice", "comboBoxBuyFluctuation", "comboBoxSellPrice_2",
                             "comboBoxSellFluctuation_2"}) {
        QComboBox* combo = part<QComboBox>(&page, name);
        EXPECT_FALSE(combo->isEnabled()) << name;
        EXPECT_EQ(combo->styleSheet(), "background-color: rgb(197, 197, 197);") << name;
    }
    QTest::mouseClick(part<QRadioButton>(&page, "radioButtonUse2"), Qt::LeftButton);
    EXPECT_TRUE(part<QComboBox>(&page, "comboBoxSellPrice_2")->isEnabled());
    EXPECT_FALSE(part<QRadioButton>(&page, "radioButtonUse1")->isChecked());
    QTest::mouseClick(part<QRadioButton>(&page, "radioButtonUse1"), Qt::LeftButton);
    EXPECT_FALSE(part<QComboBox>(&page, "comboBoxSellPrice_2")->isEnabled());
    EXPECT_FALSE(part<QRadioButton>(&page, "radioButtonUse2")->isChecked());

    // Emptying the stored side prices first makes the check meaningful: the values found after
    // save can then only come from the greyed boxes.
    store()->setSidePriceSettings({});
    page.save();
    EXPECT_FALSE(store()->functionSwitch(17));
    const auto sides = store()->sidePriceSettings();
    EXPECT_EQ(sides.at(0).priceType, 12);
    EXPECT_EQ(sides.at(0).floatTicks, 2);
    EXPECT_EQ(sides.at(1).priceType, 10);
    EXPECT_EQ(sides.at(1).floatTicks, -2);
}

// Reset works on the controls alone, so the store still has switch 3 on afterwards. Switch 3 is
// stored on and switch 4 off, the opposite of their reset values, and switches 14 to 17 are on so
// that a reset touching them would show.
TEST_F(SettingsDialogTest, ResetSetsTheResetValuesButLeavesSwitches14To17AndTheSidePrices)
{
    for (unsigned index : {3u, 14u, 15u, 16u, 17u})
        store()->setFunctionSwitch(index, true);
    store()->setFunctionSwitch(4, false);
    store()->setSidePriceSettings({{0, SidePriceSetting{12, 2}}, {1, SidePriceSetting{10, -2}}});
    ASSERT_TRUE(store()->saveConfig());
    TabFunctionSetting page;
    part<QSpinBox>(&page, "boxEtfUnit12")->setValue(77);
    page.resetDefaults();
    EXPECT_FALSE(page.switchBox(3)->isChecked());
    EXPECT_TRUE(page.switchBox(4)->isChecked());
    EXPECT_TRUE(page.switchBox(12)->isChecked());
    EXPECT_EQ(part<QDoubleSpinBox>(&page, "boxAutoPurchaseRate")->value(), 100.0);
    EXPECT_EQ(part<QSpinBox>(&page, "boxEtfUnit12")->value(), 10);
    for (int index : {14, 15, 16})
        EXPECT_TRUE(page.switchBox(index)->isChecked()) << index;
    EXPECT_TRUE(part<QRadioButton>(&page, "radioButtonUse2")->isChecked());
    // These are still the stored side prices: type 12 shows as 买① and -2 ticks as 下浮2.
    EXPECT_EQ(part<QComboBox>(&page, "comboBoxBuyPrice")->currentText(), "买①");
    EXPECT_EQ(part<QComboBox>(&page, "comboBoxSellFluctuation_2")->currentText(), "下浮2");
    EXPECT_TRUE(store()->functionSwitch(3)) << "nothing stored";
}

// Two pages with different types stand over the same ETF tables, and each ticks the codes of its
// own list. Saving the second replaces its list with the ticked rows, Shenzhen first and then
// Shanghai, which turns 159915, 512880 into 159901, 159915, 510300 and leaves the first list
// alone.
TEST_F(SettingsDialogTest, ACommonPageTicksItsOwnListAndReplacesItOnSave)
{
    TabCommonSetting second;
    second.setCommonType(1);
    TabCommonSetting first;
    first.setCommonType(0);
    EXPECT_EQ(second.shenzhenTable()->rowCount(), 2);
    EXPECT_EQ(second.shanghaiTable()->rowCount(), 3);
    EXPECT_EQ(second.shanghaiTable()->horizontalHeaderItem(0)->text(), "沪市");
    EXPECT_EQ(second.shenzhenTable()->item(1, 1)->text(), "创业板ETF");
    EXPECT_EQ(tickedCodes(second.shenzhenTable()), QStringList{"159915"});
    EXPECT_EQ(tickedCodes(second.shanghaiTable()), QStringList{"512880"});
    EXPECT_EQ(tickedCodes(first.shanghaiTable()), QStringList{"510050"});

    // a tick on the left, one removed on the right
    second.shenzhenTable()->item(0, 2)->setCheckState(Qt::Checked);
    second.shanghaiTable()->item(2, 2)->setCheckState(Qt::Unchecked);
    second.shanghaiTable()->item(1, 2)->setCheckState(Qt::Checked);
    // Made only now, so the list changes of SetUp are not counted. One save gives one signal.
    QSignalSpy reseted(store(), &ConfigManager::commonCodeReseted);
    second.save(1);
    EXPECT_EQ(codesOf(store()->common2Codes()), (QStringList{"159901", "159915", "510300"}));
    EXPECT_EQ(codesOf(store()->common1Codes()), QStringList{"510050"});
    EXPECT_EQ(reseted.count(), 1);

    // The ETF tables still have rows here, so no ticks at all is a real choice and save stores an
    // empty list. Compare the case below where the tables themselves are empty.
    second.resetTables();
    EXPECT_TRUE(tickedCodes(second.shenzhenTable()).isEmpty());
    EXPECT_TRUE(tickedCodes(first.shanghaiTable()).size() == 1) << "another page keeps its ticks";
    QFile::remove(path);
    second.save(1);
    EXPECT_TRUE(store()->common2Codes().empty());
    EXPECT_EQ(reseted.count(), 2);
    EXPECT_TRUE(QFile::exists(path)) << "the store writes its file";
}

// Ticks are found by the code's text without looking at the market, and save collects the records
// of the ticked table rows. So 510300 comes back with market 1 in place of 0, and 588000, which
// has no row to tick, is gone after saving.
TEST_F(SettingsDialogTest, CommonCodesAreMatchedByTextAndUnlistedOnesDrop)
{
    // 510300 under the Shenzhen market still ticks the Shanghai row; 588000 is listed nowhere
    store()->setCommon3Codes({etf("510300", "300ETF", 0), etf("588000", "科创50ETF", 1)});
    TabCommonSetting third;
    third.setCommonType(2);
    EXPECT_EQ(tickedCodes(third.shanghaiTable()), QStringList{"510300"});
    EXPECT_TRUE(tickedCodes(third.shenzhenTable()).isEmpty());
    third.save(2);
    EXPECT_EQ(codesOf(store()->common3Codes()), QStringList{"510300"});
    EXPECT_EQ(store()->common3Codes().front().market, 1) << "the listed record";
}

// With no rows there is nothing the user could have unticked. Saving must not take the empty
// tables for an empty choice, or a confirm made while the ETF lists are empty would wipe the
// common list.
TEST_F(SettingsDialogTest, WithoutTheEtfListsAConfirmKeepsTheCommonList)
{
    store()->setSzEtfCodes({});
    store()->setShEtfCodes({});
    TabCommonSetting second;
    second.setCommonType(1);
    EXPECT_EQ(second.shenzhenTable()->rowCount() + second.shanghaiTable()->rowCount(), 0);
    second.save(1);
    EXPECT_EQ(codesOf(store()->common2Codes()), (QStringList{"159915", "512880"}));
}

// One press of the confirm button has to save the function page and the three common pages. The
// signal counts reflect that: three for the common lists, one for the basket units and one for the
// ETF units.
TEST_F(SettingsDialogTest, ConfirmStoresAllFourPages)
{
    ASSERT_TRUE(store()->saveConfig());
    EtfSettingDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "ETF设置");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
    ASSERT_EQ(dialog.tabWidget()->count(), 4);
    EXPECT_EQ(dialog.tabWidget()->tabText(2), "常用2");
    EXPECT_EQ(dialog.tabWidget()->currentIndex(), 0);
    // Tab captions count from 1 but common pages and their object names count from 0. The tab
    // captioned 常用2 is commonPage(1), whose type is 1; commonPage(2) is named tabCommon2.
    EXPECT_EQ(dialog.commonPage(2)->objectName(), "tabCommon2");
    EXPECT_EQ(dialog.commonPage(1)->commonType(), 1);

    QSignalSpy common(store(), &ConfigManager::commonCodeReseted);
    QSignalSpy basket(store(), &ConfigManager::basketUnitReseted);
    QSignalSpy etfUnits(store(), &ConfigManager::etfUnitReseted);
    part<QSpinBox>(dialog.functionPage(), "boxBasketUnit2")->setValue(20);
    dialog.show();
    QTest::mouseClick(part<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(common.count(), 3);
    EXPECT_EQ(basket.count(), 1);
    EXPECT_EQ(etfUnits.count(), 1);
    EXPECT_EQ(store()->basketUnits().at(1), 20);
    EXPECT_EQ(codesOf(store()->common2Codes()), (QStringList{"159915", "512880"}));

    // the file holds what was confirmed
    ConfigManager reread(QFileInfo(path).absolutePath() + "/..");
    // A separate manager has to take the value from disk, while the shared instance would return
    // 20 from memory even if nothing had been written.
    EXPECT_EQ(reread.basketUnits().at(1), 20);
}

// The reset button acts on the current tab: with tab 2 in front commonPage(1) loses its ticks and
// commonPage(0) keeps them. After both resets a cancel must leave the store as it was, without a
// signal.
TEST_F(SettingsDialogTest, ResetTouchesOnlyThePageShownAndCancelStoresNothing)
{
    ASSERT_TRUE(store()->saveConfig());
    const std::vector<std::int32_t> units = store()->basketUnits();
    EtfSettingDialog dialog;
    dialog.show();
    dialog.tabWidget()->setCurrentIndex(2);
    QTest::mouseClick(part<QPushButton>(&dialog, "btnReset"), Qt::LeftButton);
    EXPECT_TRUE(tickedCodes(dialog.commonPage(1)->shenzhenTable()).isEmpty());
    EXPECT_TRUE(tickedCodes(dialog.commonPage(1)->shanghaiTable()).isEmpty());
    EXPECT_EQ(tickedCodes(dialog.commonPage(0)->shanghaiTable()), QStringList{"510050"});

    dialog.tabWidget()->setCurrentIndex(0);
    // The value 99 makes the reset visible, since the box may already show its reset value 1.
    part<QSpinBox>(dialog.functionPage(), "boxBasketUnit1")->setValue(99);
    QTest::mouseClick(part<QPushButton>(&dialog, "btnReset"), Qt::LeftButton);
    EXPECT_EQ(part<QSpinBox>(dialog.functionPage(), "boxBasketUnit1")->value(), 1);
    QSignalSpy common(store(), &ConfigManager::commonCodeReseted);
    QTest::mouseClick(part<QPushButton>(&dialog, "btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(common.count(), 0);
    EXPECT_EQ(codesOf(store()->common2Codes()), (QStringList{"159915", "512880"}));
    EXPECT_EQ(store()->basketUnits(), units);
}

// An edit on two pages followed by a close must end as a rejected dialog, with neither edit stored
// and no signal sent.
TEST_F(SettingsDialogTest, TheTitleBarsCloseBehavesAsCancel)
{
    ASSERT_TRUE(store()->saveConfig());
    EtfSettingDialog dialog;
    dialog.show();
    part<QSpinBox>(dialog.functionPage(), "boxBasketUnit1")->setValue(42);
    dialog.commonPage(0)->shanghaiTable()->item(0, 2)->setCheckState(Qt::Unchecked);
    QSignalSpy basket(store(), &ConfigManager::basketUnitReseted);
    // exec does not return until the dialog is closed. The zero timer queues the close beforehand
    // and fires inside the event loop that exec runs.
    QTimer::singleShot(0, &dialog, [&dialog] { dialog.close(); });
    const int result = dialog.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(basket.count(), 0);
    EXPECT_NE(store()->basketUnits().at(0), 42);
    EXPECT_EQ(codesOf(store()->common1Codes()), QStringList{"510050"});
}

} // namespace

// Guards against changing a setting by accident while scrolling the page. A wheel over a box
// without the focus has to pass on to the scroll area; the same wheel over the focused box has to
// change it.
TEST_F(SettingsDialogTest, TheWheelChangesOnlyTheBoxThatHasTheFocus)
{
    EtfSettingDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::setActiveWindow(&dialog);
    auto* page = dialog.findChild<QScrollArea*>("scrollArea");
    ASSERT_TRUE(page);
    QSpinBox* unit = nullptr;
    // A visible box lies on the tab in front, and a value above 0 leaves room for the step down
    // that is tested later.
    for (QSpinBox* box : dialog.findChildren<QSpinBox*>())
        if (box->isVisible() && box->value() > 0 && !unit)
            unit = box;
    ASSERT_TRUE(unit);
    QComboBox* combo = nullptr;
    for (QComboBox* box : dialog.findChildren<QComboBox*>())
        if (box->count() > 1 && !combo)
            combo = box;
    ASSERT_TRUE(combo);
    combo->setEnabled(true);   // the side prices may be greyed by the trade-panel setting
    const auto wheel = testkit::wheel;
    // Moves the focus away from both boxes, since one of them might have received it when the
    // dialog opened.
    dialog.findChild<QPushButton*>("btnOk")->setFocus();
    const int value = unit->value();
    const int entry = combo->currentIndex();
    ASSERT_TRUE(page->isAncestorOf(unit)) << unit->objectName().toStdString();
    // the wheels that reach the page around the boxes
    struct WheelCount : QObject
    {
        int wheels = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Returning false lets the event go on, so counting does not disturb the scrolling.
            // The filter sits on the viewport, which sees a wheel only after the box has passed it
            // on; two calls of wheel therefore have to count 2.
            wheels += event->type() == QEvent::Wheel ? 1 : 0;
            return false;
        }
    } reached;
    page->viewport()->installEventFilter(&reached);
    {
        SCOPED_TRACE("without the focus the page scrolls and the values stay");
        wheel(unit, -2);
        wheel(combo, -1);
        EXPECT_EQ(unit->value(), value);
        EXPECT_EQ(combo->currentIndex(), entry);
        EXPECT_FALSE(unit->hasFocus());
        EXPECT_EQ(reached.wheels, 2) << "both went on to the page";
    }
    {
        SCOPED_TRACE("with the focus the wheel changes the value");
        unit->setFocus();
        wheel(unit, -1);
        EXPECT_EQ(unit->value(), value - 1);
        combo->setFocus();
        wheel(combo, -1);
        EXPECT_NE(combo->currentIndex(), entry);
    }
}

namespace {

// The text of a visible message box showing among the top-level widgets; empty for none.
QString shownMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Visibility is part of the test because a closed box can still be among the top-level
        // widgets until it is deleted.
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box->text();
    }
    return QString();
}

// Leaves no message open that a later search for a message box could find.
void closeMessageBoxes()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget))
            box->close();
    }
}

} // namespace

// A save that fails halfway must not damage the existing file, must be reported to the user and
// must still leave the new values in the running store.
TEST_F(SettingsDialogTest, AConfirmThatCannotBeSavedIsToldAndTheFileKept)
{
    ASSERT_TRUE(store()->saveConfig());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    EtfSettingDialog dialog;
    part<QSpinBox>(dialog.functionPage(), "boxBasketUnit2")->setValue(20);
    dialog.show();
    {
        // Half the present size is too little for the new content, so writing it has to fail: with
        // 600 bytes the limit is 300. The block ends the limit before the file is read again and
        // before TearDown writes it back.
        testkit::FileSizeLimit fullDisk(rlim_t(before.size() / 2));
        QTest::mouseClick(part<QPushButton>(&dialog, "btnOk"), Qt::LeftButton);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    // Events are processed until the message shows, as it need not be up yet when the click
    // returns.
    ASSERT_TRUE(testkit::processEventsUntil([] { return !shownMessageBox().isEmpty(); }));
    EXPECT_TRUE(shownMessageBox().contains(QStringLiteral("保存失败"))) << shownMessageBox().toStdString();
    closeMessageBoxes();
    EXPECT_EQ(store()->basketUnits().at(1), 20) << "kept for this run";
}
