/*
 * Tests the basket pane, TopBasketListArea, at two levels. The first fixture drives the pane
 * alone: clicks, keys and direct calls go in, and label texts and recorded signals come out. The
 * second connects it to a DataManager, whose workers and store run in a worker thread, so results
 * sent from there are awaited by processing events. The pane keeps its trade settings in one
 * UiBasketSet record; a user's change to a setting goes into the record, which is then sent whole
 * together with a flag that tells a refresh from a change.
 */
#include "BasketTestRows.h"
#include "FundbasketTestSupport.h"

#include "fundbasket/basket/basketbuysellset.h"
#include "fundbasket/basket/basketmodel.h"
#include "fundbasket/basket/basketview.h"
#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/bridge/modulemetatypes.h"
#include "fundbasket/panes/topbasketlistarea.h"
#include "fundbasket/widgets/etfcombobox.h"
#include "fundbasket/widgets/etfcombomodel.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "platform/testkit/EventCounter.h"
#include "platform/testkit/TestSupport.h"
#include "viewkit/table/BaseTableProxy.h"
#include "platform/win32/ThreadOrder.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTableView>
#include <QTimer>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Pads a code with zero bytes to the 24 bytes of the pane's code field. Codes are compared byte
// for byte, so "510300" needs its 18 zeros to be equal. The text must not be longer than 24 bytes.
QByteArray codeField(const char* code)
{
    QByteArray field(code);
    field.append(QByteArray(24 - field.size(), '\0'));
    return field;
}

// Runs handler on the first basket settings dialog that shows modally while it lives.
class DialogHandler
{
public:
    // A modal dialog blocks the code that opened it, so the test cannot reach it by the next
    // statement. The timer goes on firing in the dialog's own event loop and finds it there; other
    // modal widgets fail the cast and are passed over.
    explicit DialogHandler(std::function<void(BasketBuySellSet*)> handler)
        : m_handler(std::move(handler))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<BasketBuySellSet*>(QApplication::activeModalWidget());
            if (!dialog || handled)
                return;
            // Set before the handler runs, so a timer tick during the handler does not start it a
            // second time.
            handled = true;
            m_handler(dialog);
        });
        m_timer.start(10);
    }

    // Lets a test check that a dialog appeared at all; without that, expectations inside a handler
    // that never ran would go unnoticed.
    bool handled = false;

private:
    std::function<void(BasketBuySellSet*)> m_handler;
    // Declared after the handler and so destroyed before it. With the object gone the timer no
    // longer fires, and a later dialog belongs to the next handler.
    QTimer m_timer;
};

// Holds a pane without a data manager, with spies on the three signals that tell of changed
// settings, a changed ETF code and a changed title.
class BasketAreaTest : public ::testing::Test
{
protected:
    // The types have to be known to Qt's meta-object system before a spy records them or a signal
    // carries them to another thread.
    static void SetUpTestSuite()
    {
        ModuleMetaTypes::registerAll();
        qRegisterMetaType<BasketBuySell>("BasketBuySell");
    }

    // The spies are attached after construction, so whatever the pane sends while it builds itself
    // is not counted.
    void SetUp() override
    {
        area = std::make_unique<TopBasketListArea>();
        settings = std::make_unique<QSignalSpy>(area.get(), &TopBasketListArea::updateBasketSetChanged);
        codes = std::make_unique<QSignalSpy>(area.get(), &TopBasketListArea::updateBasketCodeChanged);
        titles = std::make_unique<QSignalSpy>(area.get(), &TopBasketListArea::updateTitleChanged);
    }

    // Finds a child of the pane by object name. A miss is recorded as a failure with that name,
    // and the caller gets null.
    template <typename Widget>
    Widget* part(const char* name) const
    {
        auto* widget = area->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QString text(const char* label) const { return part<QLabel>(label)->text(); }

    // Gives the settings sent last. With nothing sent it fails the test and returns the default
    // record, because last must not be called on an empty list.
    UiBasketSet lastSet() const
    {
        EXPECT_FALSE(settings->isEmpty());
        return settings->isEmpty() ? UiBasketSet{} : settings->last().at(0).value<UiBasketSet>();
    }

    // Picks a row of a combo box with the keyboard, as a user does: only such a choice counts.
    static void choose(QComboBox* box, int row)
    {
        // Setting the index from code does not count as a choice for the price and float boxes, so
        // the code stops one row away and a key makes the last step: row 5 is reached by Down from
        // row 4. Row 0 has no row above it and is reached by Up from row 1. A text that findText
        // did not find arrives as -1 and fails at the final check.
        if (row > 0) {
            box->setCurrentIndex(row - 1);
            QTest::keyClick(box, Qt::Key_Down);
        } else {
            box->setCurrentIndex(1);
            QTest::keyClick(box, Qt::Key_Up);
        }
        ASSERT_EQ(box->currentIndex(), row);
    }

    // Two ETFs of each market. 512880 is left out, which a test below uses as the ETF that the
    // picker does not know.
    void loadPicker()
    {
        area->etfBox()->comboModel()->setEtfList(
            {baskettest::etfRow("159901", "深100ETF", 0), baskettest::etfRow("159915", "创业板ETF", 0)},
            {baskettest::etfRow("510050", "上证50ETF", 1), baskettest::etfRow("510300", "300ETF", 1)});
    }

    // Declared before the spies, so it is destroyed after them.
    std::unique_ptr<TopBasketListArea> area;
    std::unique_ptr<QSignalSpy> settings;
    std::unique_ptr<QSignalSpy> codes;
    std::unique_ptr<QSignalSpy> titles;
};

// The record is compared as a whole with a default-constructed one, then the controls are checked
// separately, since a control could show something else than the record says.
TEST_F(BasketAreaTest, TheControlsStartAtTheDefaultSettings)
{
    const UiBasketSet set = area->basketSet();
    const UiBasketSet defaults;
    EXPECT_EQ(std::memcmp(&set, &defaults, sizeof set), 0);
    EXPECT_EQ(part<QComboBox>("headerUnitBox")->currentText(), "1");
    EXPECT_TRUE(part<QCheckBox>("headerUsableBox")->isChecked());
    EXPECT_FALSE(part<QCheckBox>("headerUseStoreBox")->isChecked());
    EXPECT_EQ(part<QComboBox>("footerBuyPriceType")->currentText(), "自动盘口");
    EXPECT_EQ(part<QComboBox>("footerSellPriceType")->count(), 24);
    EXPECT_EQ(part<QComboBox>("footerBuyFloatType")->currentText(), "不浮动");
    EXPECT_EQ(part<QComboBox>("footerSellFloatType")->currentText(), "不浮动");
    EXPECT_EQ(part<QComboBox>("groupRoundBox")->currentText(), "向上取整");
    EXPECT_TRUE(part<QRadioButton>("groupSellAll")->isChecked());
    EXPECT_TRUE(part<QCheckBox>("filterAllBox")->isChecked());
    EXPECT_EQ(text("showUsableFund"), "0.00");
    EXPECT_EQ(text("footerBuyBasketPrice"), "篮子买入价：0.0000");

    // the table as the basket needs it
    BasketView* table = area->basketTable();
    ASSERT_NE(area->basketModel(), nullptr);
    EXPECT_EQ(table->getFrozenColumnCount(), 9);
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorSection(), int(BasketModel::PriceStatusColumn));
    EXPECT_EQ(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QStringList entries;
    for (QAction* action : table->getContextMenu()->actions())
        entries << action->text();
    EXPECT_EQ(entries, (QStringList{"买入设置", "卖出设置", "刷新", "复制"}));

    // filling the boxes without a user's choice sends nothing
    part<QComboBox>("footerBuyPriceType")->setCurrentIndex(4);
    part<QComboBox>("footerSellFloatType")->setCurrentIndex(2);
    EXPECT_EQ(settings->count(), 0);
}

// Each case does one action and expects exactly one signal, not flagged as a refresh, whose record
// has the new value and equals the record the pane keeps. The cases share one pane, so their order
// counts: an action has to change something to be sent. That is why 全部, selected from the start,
// comes after 1/2, and 向上取整 after 向下取整.
TEST_F(BasketAreaTest, EachSettingControlSendsTheChangedSettings)
{
    struct Case
    {
        const char* what;
        std::function<void()> act;
        std::function<bool(const UiBasketSet&)> holds;
    };
    const auto boxRow = [this](const char* box, const QString& item) {
        // Copies the name and text into the closure, which runs long after this call has returned.
        // The row is looked up only then.
        return [this, box, item] {
            QComboBox* combo = part<QComboBox>(box);
            choose(combo, combo->findText(item));
        };
    };
    const auto click = [this](const char* name) {
        return [this, name] { QTest::mouseClick(part<QAbstractButton>(name), Qt::LeftButton); };
    };
    // The rounding box is set by index and still has to send, unlike the price and float boxes,
    // which need a key press. 按可用卖 starts checked, so its click is expected to give 0.
    const Case cases[] = {
        {"涨停价", boxRow("footerBuyPriceType", "涨停价"), [](const UiBasketSet& s) { return s.buyPriceType == 0; }},
        {"最新", boxRow("footerBuyPriceType", "最新"), [](const UiBasketSet& s) { return s.buyPriceType == 11; }},
        {"跌停价", boxRow("footerBuyPriceType", "跌停价"), [](const UiBasketSet& s) { return s.buyPriceType == 22; }},
        {"自动盘口", boxRow("footerBuyPriceType", "自动盘口"),
         [](const UiBasketSet& s) { return s.buyPriceType == 23; }},
        {"卖①", boxRow("footerSellPriceType", "卖①"), [](const UiBasketSet& s) { return s.sellPriceType == 10; }},
        {"下浮5", boxRow("footerBuyFloatType", "下浮5"), [](const UiBasketSet& s) { return s.buyFloatTicks == -5; }},
        {"上浮20", boxRow("footerSellFloatType", "上浮20"),
         [](const UiBasketSet& s) { return s.sellFloatTicks == 20; }},
        {"1/3", click("groupSell13"),
         [](const UiBasketSet& s) { return s.sellShare == 3 && s.sellRatio == 0.33333334f; }},
        {"1/2", click("groupSell12"), [](const UiBasketSet& s) { return s.sellShare == 2 && s.sellRatio == 0.5f; }},
        {"全部", click("groupSellAll"), [](const UiBasketSet& s) { return s.sellShare == 1 && s.sellRatio == 1.0f; }},
        {"向下取整", [this] { part<QComboBox>("groupRoundBox")->setCurrentIndex(1); },
         [](const UiBasketSet& s) { return s.roundMode == -1; }},
        {"向上取整", [this] { part<QComboBox>("groupRoundBox")->setCurrentIndex(0); },
         [](const UiBasketSet& s) { return s.roundMode == 1; }},
        {"使用库存", click("headerUseStoreBox"), [](const UiBasketSet& s) { return s.useStock == 1; }},
        {"按可用卖", click("headerUsableBox"), [](const UiBasketSet& s) { return s.sellByUsable == 0; }},
        {"跌停不买", click("headerLimitDownBox"), [](const UiBasketSet& s) { return s.noBuyLimitDown == 1; }},
        {"涨停不卖", click("headerLimitUpBox"), [](const UiBasketSet& s) { return s.noSellLimitUp == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        settings->clear();
        c.act();
        ASSERT_EQ(settings->count(), 1);
        EXPECT_FALSE(settings->last().at(1).toBool());
        EXPECT_TRUE(c.holds(lastSet()));
        const UiBasketSet kept = area->basketSet();
        const UiBasketSet sent = lastSet();
        EXPECT_EQ(std::memcmp(&kept, &sent, sizeof kept), 0);
    }
    // every change went into the one record
    const UiBasketSet set = area->basketSet();
    // The plus sign promotes a narrow integer to int, so that a failure prints a number and not a
    // character. The values are the last choice made in each box, which shows that a later case
    // did not disturb an earlier one.
    EXPECT_EQ(+set.buyPriceType, 23);
    EXPECT_EQ(+set.buyFloatTicks, -5);
    EXPECT_EQ(+set.sellPriceType, 10);
    EXPECT_EQ(+set.units, 1);
}

// The box sends its value as the text changes. An empty text counts as 0 units, and typing 1000
// leaves 100 because the last key is not accepted.
TEST_F(BasketAreaTest, TheUnitBoxSendsNumbersAndRefusesFourDigits)
{
    QComboBox* box = part<QComboBox>("headerUnitBox");
    QLineEdit* edit = box->lineEdit();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, "12");
    EXPECT_EQ(+lastSet().units, 12);

    edit->clear();
    EXPECT_EQ(+lastSet().units, 0) << "an empty box";

    QTest::keyClicks(edit, "1000");
    EXPECT_EQ(box->currentText(), "100") << "the fourth digit is refused";
    EXPECT_EQ(+lastSet().units, 100);

    // The store's signal puts the box back to 1, and the pane has to send that like a typed value.
    ConfigManager::instance()->batchSet1Triggered();
    EXPECT_EQ(box->currentText(), "1");
    EXPECT_EQ(+lastSet().units, 1);
}

// Replacing the entries empties the text for a moment, so at least two signals come: first 0
// units, then the restored value. The 7 is not among the new entries 2, 4 and 8 and has to survive
// as free text. An empty list from the store brings back the six default entries.
TEST_F(BasketAreaTest, ARefillOfTheUnitBoxEndsWithTheRestoredValue)
{
    ConfigManager* config = ConfigManager::instance();
    const std::vector<std::int32_t> saved = config->basketUnits();
    QComboBox* box = part<QComboBox>("headerUnitBox");
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "7");
    settings->clear();

    config->setBasketUnits({2, 4, 8});
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(box->itemText(2), "8");
    EXPECT_EQ(box->currentText(), "7");
    ASSERT_GE(settings->count(), 2);
    EXPECT_EQ(+settings->first().at(0).value<UiBasketSet>().units, 0) << "passes through the empty text";
    EXPECT_EQ(+lastSet().units, 7);

    config->setBasketUnits({});
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    EXPECT_EQ(items, (QStringList{"1", "2", "3", "4", "5", "10"}));
    EXPECT_EQ(+lastSet().units, 7);
    // The store outlives this test, so the units found at the start go back into it.
    config->setBasketUnits(saved);
}

// Row 8 of the float box is -5 ticks. The third menu entry sends the record with that value
// unchanged, and the second signal argument is true, which marks a refresh.
TEST_F(BasketAreaTest, RefreshSendsTheUnchangedSettingsAsARefresh)
{
    choose(part<QComboBox>("footerSellFloatType"), 8);
    settings->clear();
    area->basketTable()->getContextMenu()->actions().at(2)->trigger();
    ASSERT_EQ(settings->count(), 1);
    EXPECT_TRUE(settings->last().at(1).toBool());
    EXPECT_EQ(+lastSet().sellFloatTicks, -5);
}

// The "all" box and the special filters exclude each other. Checking a special filter unchecks
// "all", unchecking the last one checks it again, and checking "all" clears the others.
TEST_F(BasketAreaTest, TheFilterBoxesKeepAllAgainstTheOthers)
{
    QCheckBox* all = part<QCheckBox>("filterAllBox");
    QCheckBox* buyLess = part<QCheckBox>("filterBuyLessBox");
    QCheckBox* cash = part<QCheckBox>("filterCashBox");
    BasketModel* model = area->basketModel();
    BasketListInfo normal = baskettest::basketRow("600000");
    BasketListInfo short1 = baskettest::basketRow("600001");
    // This sets the second row apart from the first and is what lets it through the buy filter:
    // one of two rows is then shown.
    short1.buyDepthPercent = 5000;
    model->setBasketData({normal, short1});

    QTest::mouseClick(buyLess, Qt::LeftButton);
    EXPECT_TRUE(buyLess->isChecked());
    EXPECT_FALSE(all->isChecked());
    EXPECT_EQ(area->basketTable()->getTableProxy()->rowCount(), 1);

    QTest::mouseClick(cash, Qt::LeftButton);
    QTest::mouseClick(buyLess, Qt::LeftButton);
    EXPECT_FALSE(all->isChecked()) << "another box is still checked";
    QTest::mouseClick(cash, Qt::LeftButton);
    EXPECT_TRUE(all->isChecked()) << "the last box unchecked";
    EXPECT_EQ(area->basketTable()->getTableProxy()->rowCount(), 2);

    QTest::mouseClick(buyLess, Qt::LeftButton);
    QTest::mouseClick(cash, Qt::LeftButton);
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_TRUE(all->isChecked());
    EXPECT_FALSE(buyLess->isChecked());
    EXPECT_FALSE(cash->isChecked());

    // Unchecking "all" itself does not spring back. No filter is left then, and the table is
    // empty.
    QTest::mouseClick(all, Qt::LeftButton);
    EXPECT_FALSE(all->isChecked()) << "nothing checked: no rows";
    EXPECT_EQ(area->basketTable()->getTableProxy()->rowCount(), 0);
}

// Some buttons share a type: buying and buying with purchase both send 1, redeeming and redeeming
// with sale both send 4. The button's name goes along as the second argument and tells them apart.
TEST_F(BasketAreaTest, EachTradeButtonSendsItsTypeAndName)
{
    QSignalSpy trades(area.get(), &TopBasketListArea::tradeButtonClicked);
    const struct
    {
        const char* name;
        int type;
    } buttons[] = {{"btnBuyBasket", 1}, {"btnApplyEtf", 3}, {"btnBuyAndPurchaseBasket", 1},
                   {"btnSellBasket", 2}, {"btnRedeemBasket", 4}, {"btnRansomAndSellBasket", 4}};
    for (const auto& button : buttons) {
        trades.clear();
        QTest::mouseClick(part<QPushButton>(button.name), Qt::LeftButton);
        ASSERT_EQ(trades.count(), 1) << button.name;
        EXPECT_EQ(trades.last().at(0).toInt(), button.type) << button.name;
        EXPECT_EQ(trades.last().at(1).toString(), button.name);
    }
    QSignalSpy more(area.get(), &TopBasketListArea::multipleClicked);
    QSignalSpy list(area.get(), &TopBasketListArea::etfListClicked);
    QSignalSpy setting(area.get(), &TopBasketListArea::settingClicked);
    QTest::mouseClick(part<QPushButton>("btnAdd"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>("btnEtfList"), Qt::LeftButton);
    QTest::mouseClick(part<QPushButton>("btnSetting"), Qt::LeftButton);
    EXPECT_EQ(more.count() + list.count() + setting.count(), 3);
    // Trading and opening other windows must not resend the settings.
    EXPECT_EQ(settings->count(), 0);
}

// Checks the number formats and colours. Amounts are shown in units of 10,000 with two decimals,
// so 1234567 becomes 123.46万, while zero and a tiny rest such as 0.00000005 show as a plain 0. A
// positive estimate is red, a negative one green and zero black.
TEST_F(BasketAreaTest, FourteenNumbersFillTheFooterWithTheirFormats)
{
    struct Case
    {
        double arbitrage;
        double orderValue;
        const char* arbitrageText;
        const char* style;
        const char* valueText;
    };
    const Case cases[] = {
        {12.5, 1234567, "预估溢价套利：12.50", "color:rgb(255,0,30)", "委托市值：123.46万"},
        {-3, 0, "预估溢价套利：-3.00", "color:rgb(0,128,0)", "委托市值：0"},
        {0, 0.00000005, "预估溢价套利：0", "color:black", "委托市值：0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arbitrageText);
        // The order is fixed: price, IOPV and DIOPV come first; index 4 to 8 is the buy side with
        // count, value, basket price, ETF price and estimate; index 9 to 13 is the sell side in
        // the same order. The 99 at index 3 appears in none of the checked texts.
        area->updateBenefitInfo({2.5, 2.4987, 2.51234, 99, 48, c.orderValue, 2.4936, 2.501, c.arbitrage, 47,
                                 1250000.0, 2.4881, 2.502, c.arbitrage});
        EXPECT_EQ(text("footerPremiumArbitrage"), c.arbitrageText);
        EXPECT_EQ(part<QLabel>("footerPremiumArbitrage")->styleSheet(), c.style);
        // Both sides get the same estimate, so the second label may differ from the first in this
        // one word only.
        EXPECT_EQ(text("footerDiscountArbitrage"), QString(c.arbitrageText).replace("溢价", "折价"));
        EXPECT_EQ(part<QLabel>("footerDiscountArbitrage")->styleSheet(), c.style);
        EXPECT_EQ(text("footerBuyValue"), c.valueText);
    }
    EXPECT_EQ(text("footerCurrentPrice"), "2.500");
    EXPECT_EQ(text("footerIOPV"), "2.499");
    EXPECT_EQ(text("footerDIOPV"), "2.5123");
    EXPECT_EQ(text("footerBuyType"), "品种：48");
    EXPECT_EQ(text("footerBuyBasketPrice"), "篮子买入价：2.4936");
    EXPECT_EQ(text("footerBuy1Price"), "ETF买一价：2.501");
    EXPECT_EQ(text("footerSellType"), "品种：47");
    EXPECT_EQ(text("footerSellValue"), "委托市值：125.00万");
    EXPECT_EQ(text("footerSellBasketPrice"), "篮子卖出价：2.4881");
    EXPECT_EQ(text("footerSell1Price"), "ETF卖一价：2.502");
}

// Fills the footer with long numbers and checks that two neighbouring labels do not run into each
// other. The pane has to be shown, since positions are settled only once the layout has run.
TEST_F(BasketAreaTest, TheFootersBasketPriceAndTheEtfsBestPriceStandApart)
{
    area->resize(1200, 700);
    area->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    QVariantList figures;
    for (int i = 0; i < 14; ++i)
        figures << 1234.5678;
    area->updateBenefitInfo(figures);
    QApplication::processEvents();
    const std::pair<const char*, const char*> pairs[] = {{"footerBuyBasketPrice", "footerBuy1Price"},
                                                         {"footerSellBasketPrice", "footerSell1Price"}};
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(first);
        QLabel* left = part<QLabel>(first);
        QLabel* right = part<QLabel>(second);
        // Measures where the text ends, not the label, because the label's width need not match
        // its text. A text that starts at 100 and is 150 pixels wide ends at 250, so the right
        // label must start at 258 or later.
        const int textEnd = left->mapTo(area.get(), QPoint(left->fontMetrics().horizontalAdvance(left->text()), 0)).x();
        EXPECT_GE(right->mapTo(area.get(), QPoint(0, 0)).x() - textEnd, 8) << left->text().toStdString();
    }
}

// Setting a style sheet makes Qt restyle the widget, which is wasteful when figures arrive with
// every market update. The pane therefore has to set it only when the sign changes.
TEST_F(BasketAreaTest, AnEstimateOfTheSameSignKeepsItsStyle)
{
    auto figures = [](double arbitrage) {
        return QVariantList{2.5, 2.4987, 2.51234, 0, 48, 1000.0, 2.4936, 2.501, arbitrage, 47, 2000.0, 2.4881,
                            2.502, arbitrage};
    };
    area->updateBenefitInfo(figures(1.0));
    // Made after the first update, so the colour set by that one is not counted.
    testkit::EventCounter restyles(QEvent::StyleChange,
                                   {part<QLabel>("footerPremiumArbitrage"), part<QLabel>("footerDiscountArbitrage")});
    area->updateBenefitInfo(figures(2.0));   // the figures of every market update: the colour stays
    area->updateBenefitInfo(figures(3.0));
    EXPECT_EQ(text("footerPremiumArbitrage"), "预估溢价套利：3.00");
    EXPECT_EQ(restyles.count, 0);
    area->updateBenefitInfo(figures(-1.0));   // the sign turns: both take the other colour
    EXPECT_GT(restyles.count, 0);
    EXPECT_EQ(part<QLabel>("footerPremiumArbitrage")->styleSheet(), "color:rgb(0,128,0)");
    EXPECT_EQ(part<QLabel>("footerDiscountArbitrage")->styleSheet(), "color:rgb(0,128,0)");
    // An empty list clears the estimates and with them their colour.
    area->updateBenefitInfo(QVariantList());
    EXPECT_EQ(part<QLabel>("footerDiscountArbitrage")->styleSheet(), "color:black");
}

// The short form carries buy count, buy value, sell count and sell value. It must change these
// four labels, at positions 3, 4, 8 and 9 of the list, and leave prices and estimates as they
// were.
TEST_F(BasketAreaTest, FourNumbersChangeOnlyTheCountsAndOtherLengthsNothing)
{
    area->updateBenefitInfo({2.5, 2.4987, 2.51234, 0, 48, 1000.0, 2.4936, 2.501, 1.0, 47, 2000.0, 2.4881,
                             2.502, -1.0});
    const char* const labels[] = {"footerCurrentPrice", "footerIOPV",        "footerDIOPV",
                                  "footerBuyType",      "footerBuyValue",    "footerBuyBasketPrice",
                                  "footerBuy1Price",    "footerPremiumArbitrage", "footerSellType",
                                  "footerSellValue",    "footerSellBasketPrice",  "footerSell1Price",
                                  "footerDiscountArbitrage"};
    QStringList before;
    for (const char* label : labels)
        before << text(label);

    area->updateBenefitInfo({3, 52000.0, 2, 0.0});
    QStringList after;
    for (const char* label : labels)
        after << text(label);
    QStringList expected = before;
    expected[3] = "品种：3";
    expected[4] = "委托市值：5.20万";
    expected[8] = "品种：2";
    expected[9] = "委托市值：0";
    EXPECT_EQ(after, expected);

    // Five figures fit neither the short nor the long form and must be ignored.
    area->updateBenefitInfo({1, 2, 3, 4, 5});
    QStringList unchanged;
    for (const char* label : labels)
        unchanged << text(label);
    EXPECT_EQ(unchanged, expected);
}

// The lock disables the picker and also stops a code set from outside. Without a data manager,
// filling the picker has left the pane's code empty, so an empty code afterwards shows that the
// call was refused. Unlocking makes the same call work again.
TEST_F(BasketAreaTest, WhileLockedANewEtfChangesNothing)
{
    loadPicker();
    QTest::mouseClick(part<QCheckBox>("headerLockBox"), Qt::LeftButton);
    EXPECT_FALSE(area->etfBox()->isEnabled());
    const QString shown = area->etfBox()->text();
    area->setEtfCode(codeField("510300"));
    EXPECT_TRUE(area->etfCode().isEmpty());
    EXPECT_EQ(area->etfBox()->text(), shown);
    EXPECT_EQ(codes->count() + titles->count() + settings->count(), 0);

    QTest::mouseClick(part<QCheckBox>("headerLockBox"), Qt::LeftButton);
    EXPECT_TRUE(area->etfBox()->isEnabled());
    area->setEtfCode(codeField("510300"));
    EXPECT_EQ(area->etfCode(), codeField("510300"));
}

// Setting the same ETF again is a request to start over, not a call without effect. The marks of
// the three rows are taken off in one signal, the footer and balance figures go back to their
// empty texts and the code is sent again. The title stays, and so do the rows.
TEST_F(BasketAreaTest, TheShownEtfAgainClearsTheMarksAndAsksForItsBasketAgain)
{
    loadPicker();
    area->setEtfCode(codeField("510300"));
    area->basketModel()->setBasketData(baskettest::basketRows(3));
    area->basketModel()->checkAllRow(true);
    area->updateBenefitInfo({2.5, 2.4987, 2.51234, 0, 48, 1000.0, 2.4936, 2.501, 1.0, 47, 2000.0, 2.4881,
                             2.502, -1.0});
    area->updateBalanceInfo(1, 2, 3);
    codes->clear();
    titles->clear();
    // Created after the rows were checked, so the signal it counts is the unmarking.
    QSignalSpy marks(area->basketModel(), &BasketModel::basketUntradeAllChanged);

    area->setEtfCode(codeField("510300"));
    ASSERT_EQ(marks.count(), 1);
    EXPECT_EQ(marks.last().at(0).value<QByteArrayList>().size(), 3);
    EXPECT_FALSE(marks.last().at(1).toBool());
    ASSERT_EQ(codes->count(), 1);
    EXPECT_EQ(codes->last().at(0).toByteArray(), codeField("510300"));
    EXPECT_EQ(titles->count(), 0);
    EXPECT_EQ(text("showLimitDownValue"), "0.00");
    EXPECT_EQ(text("footerBuyType"), "品种：-");
    EXPECT_EQ(text("footerSell1Price"), "ETF卖一价：-");
    EXPECT_EQ(part<QLabel>("footerDiscountArbitrage")->styleSheet(), "color:black");
    EXPECT_FALSE(area->basketModel()->isClearPending()) << "the rows stay";
}

// An unknown code is still accepted and sent on, but there is no name for a title, so none is
// sent. The units go back to 1, which is why the box is first set to 5.
TEST_F(BasketAreaTest, AnEtfThePickerDoesNotKnowShowsTheBareCode)
{
    loadPicker();
    QComboBox* units = part<QComboBox>("headerUnitBox");
    units->setCurrentText("5");
    settings->clear();
    area->setEtfCode(codeField("512880"));
    EXPECT_EQ(area->etfBox()->text(), "512880");
    EXPECT_EQ(titles->count(), 0);
    ASSERT_EQ(codes->count(), 1);
    EXPECT_EQ(codes->last().at(0).toByteArray(), codeField("512880"));
    EXPECT_EQ(units->currentText(), "1");
    EXPECT_EQ(+lastSet().units, 1);
}

// The pane on a module window's message bridge: workers and store run in the worker thread.
class BasketAreaBridgeTest : public BasketAreaTest
{
protected:
    // The pane is shown at a fixed size because the tests below click at positions inside its
    // tables, and those need a finished layout.
    void SetUp() override
    {
        BasketAreaTest::SetUp();
        bridge = std::make_unique<DataManager>(&owner);
        area->setDataManager(bridge.get());
        area->resize(1200, 700);
        area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(area.get()));
    }

    // The pane was given a plain pointer to the bridge and so has to go first. The owner widget is
    // a member and outlives both.
    void TearDown() override
    {
        area.reset();
        bridge.reset();
    }

    UiDataManager* store() const { return bridge->uiDataManager(); }

    // Makes the shown row the table's current one and returns its record.
    BasketListInfo selectShownRow(int shownRow)
    {
        // The table's model is sorted and filtered, so a shown row number is not a row number of
        // the basket model. It has to go through modelDataIndex before the record is read.
        BasketView* table = area->basketTable();
        const QModelIndex shown = table->model()->index(shownRow, BasketModel::BuyQtyColumn);
        table->setCurrentIndex(shown);
        return area->basketModel()->rowInfo(table->modelDataIndex(shown).row());
    }

    QWidget owner;
    std::unique_ptr<DataManager> bridge;
};

// Emits the workers' signals from the worker thread, so they reach the pane across threads as they
// do in the running program.
TEST_F(BasketAreaBridgeTest, TheWorkersResultsReachThePane)
{
    QSignalSpy tasks(area.get(), &TopBasketListArea::basketLocalTradeSignal);
    QSignalSpy counts(area.get(), &TopBasketListArea::singleCalCountSignal);
    BasketBuySell label{};
    std::strcpy(label.name, "buy 510050");
    label.side = 1;
    win32::invokeAcross(bridge->tradeOperate(), [&] {
        emit bridge->tradeOperate()->fundDataUpdated(123456.789, 20000, 143456.789);
        emit bridge->tradeOperate()->basketTaskReq("pos-1", label);
        emit bridge->tradeOperate()->singleCalCountSignal();
        emit bridge->marketOperate()->balanceInfoUpdated(1.5, 2.5, 3.5);
        emit bridge->marketOperate()->basketDataUpdated(baskettest::basketRows(4));
        emit bridge->marketOperate()->benefitInfoUpdated({7, 80000.0, 6, 0.0});
    });
    // The wait ends on the benefit figures, which are emitted last; the signals queued before them
    // have been delivered by then and can be checked without waiting.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return counts.count() == 1 && text("footerSellType") == "品种：6"; }));
    EXPECT_EQ(text("showUsableFund"), "123456.79");
    EXPECT_EQ(text("showSecurityValue"), "20000.00");
    EXPECT_EQ(text("showTotalFund"), "143456.79");
    EXPECT_EQ(text("showSuspendValue"), "1.50");
    EXPECT_EQ(text("showLimitDownValue"), "3.50");
    EXPECT_EQ(text("footerBuyValue"), "委托市值：8.00万");
    ASSERT_EQ(tasks.count(), 1);
    EXPECT_EQ(tasks.last().at(0).toString(), "pos-1");
    EXPECT_STREQ(tasks.last().at(1).value<BasketBuySell>().name, "buy 510050");
    EXPECT_EQ(area->basketModel()->rowCount(), 4);
}

// Switching to a known ETF goes through the picker, whose announcement brings the same code back
// to the pane. So the code is sent twice, while the title is sent once and the marks are cleared
// once. The figures of the old ETF are emptied, but the account's figures do not depend on the ETF
// and stay. Unlike a repeat of the shown ETF, a switch leaves the model with a clear pending.
TEST_F(BasketAreaBridgeTest, AnotherKnownEtfSwitchesThroughThePickerAndChangesTheTitle)
{
    // the picker's first lists choose its first ETF, which becomes the pane's
    loadPicker();
    EXPECT_EQ(area->etfCode(), codeField("159901"));
    ASSERT_EQ(titles->count(), 1);
    EXPECT_EQ(titles->last().at(0).toString(), "159901  深100ETF");
    titles->clear();
    codes->clear();
    area->basketModel()->setBasketData(baskettest::basketRows(3));
    area->updateFundInfo(1, 2, 3);
    area->updateBalanceInfo(10.5, 20.25, 30);
    QSignalSpy marks(area->basketModel(), &BasketModel::basketUntradeAllChanged);

    area->setEtfCode(codeField("510050"));
    EXPECT_EQ(area->etfCode(), codeField("510050"));
    EXPECT_EQ(area->etfBox()->text(), "510050  上证50ETF");
    ASSERT_EQ(titles->count(), 1);
    EXPECT_EQ(titles->last().at(0).toString(), "510050  上证50ETF");
    // the picker announces its new entry, which comes back as the same code
    ASSERT_EQ(codes->count(), 2);
    EXPECT_EQ(codes->at(0).at(0).toByteArray(), codeField("510050"));
    EXPECT_EQ(codes->at(1).at(0).toByteArray(), codeField("510050"));
    EXPECT_EQ(marks.count(), 1);
    EXPECT_EQ(text("showSuspendValue"), "0.00");
    EXPECT_EQ(text("showLimitUpValue"), "0.00");
    EXPECT_EQ(text("footerCurrentPrice"), "-");
    EXPECT_EQ(text("footerPremiumArbitrage"), "预估溢价套利：-");
    EXPECT_EQ(text("showTotalFund"), "3.00") << "the account's figures stay";
    EXPECT_TRUE(area->basketModel()->isClearPending());
}

// The store has to announce the code even when it is equal to the one it holds. The check follows
// without processing events, so the pane must tell the store within the call.
TEST_F(BasketAreaBridgeTest, TheShownEtfAgainTellsTheStoreAgain)
{
    area->setEtfCode(codeField("510050"));
    QSignalSpy current(store(), &UiDataManager::currentEtfCodeChanged);
    area->setEtfCode(codeField("510050"));
    ASSERT_EQ(current.count(), 1);
    EXPECT_EQ(store()->currentEtfCode(), codeField("510050"));
}

// The code column belongs to the frozen part of the table, a view of its own with its own
// viewport, so the clicks have to go there. A single click precedes the double click, as with a
// real mouse.
TEST_F(BasketAreaBridgeTest, ADoubleClickMakesTheComponentTheCurrentStock)
{
    area->basketModel()->setBasketData(baskettest::basketRows(3));
    BasketView* table = area->basketTable();
    QTableView* frozen = table->getFrozenView();
    const QModelIndex shown = frozen->model()->index(1, BasketModel::CodeColumn);
    const BasketListInfo row = area->basketModel()->rowInfo(table->modelDataIndex(shown).row());
    const QPoint cell = frozen->visualRect(shown).center();
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, cell);
    // The whole 24-byte field is compared, including the zero bytes after the code.
    EXPECT_EQ(store()->currentStockCode(), QByteArray(row.code, 24));
}

// Opens the buy settings of one stock twice, first cancelling and then confirming. A stock without
// settings of its own starts from the basket-wide ones, here price type 11 on side 0, which the
// dialog shows as 最新.
TEST_F(BasketAreaBridgeTest, BuySettingsAreStoredOnlyAfterConfirming)
{
    std::map<int, BasketSideSet> sides;
    sides[0] = BasketSideSet{11, -2, 0, 1, 1.0, 1};
    sides[1] = BasketSideSet{23, 0, 1, 0, 1.0, 1};
    store()->setStockTradeSets(sides);
    area->basketModel()->setBasketData(baskettest::basketRows(3));
    const BasketListInfo row = selectShownRow(2);
    const std::string code(row.code);
    QAction* buySettings = area->basketTable()->getContextMenu()->actions().at(0);

    {
        DialogHandler cancel([](BasketBuySellSet* dialog) {
            dialog->findChild<QPushButton*>("btnCancel")->click();
        });
        // Does not return before the dialog is closed, so the handler has to be in place already.
        // The surrounding block ends it before the next dialog opens.
        buySettings->trigger();
        EXPECT_TRUE(cancel.handled);
    }
    EXPECT_EQ(store()->codeTradeSets().count(code), 0u) << "取消 stores nothing";

    QString shownPrice;
    {
        DialogHandler confirm([&](BasketBuySellSet* dialog) {
            shownPrice = dialog->findChild<QComboBox*>("boxPriceType")->currentText();
            dialog->findChild<QComboBox*>("boxMode")->setCurrentIndex(1);
            dialog->findChild<QDoubleSpinBox*>("boxPriceValue")->setValue(2.30);
            dialog->findChild<QPushButton*>("btnOk")->click();
        });
        buySettings->trigger();
        EXPECT_TRUE(confirm.handled);
    }
    EXPECT_EQ(shownPrice, "最新") << "the basket-wide buy setting";
    const StockTradeSet stored = store()->stockTradeSet(code);
    EXPECT_EQ(+stored.buy.isSet, 1);
    // The second mode sets a fixed price: the type becomes -1 and the price is kept in
    // ten-thousandths, so 2.30 is stored as 23000. The sell side stays unset.
    EXPECT_EQ(+stored.buy.priceType, -1);
    EXPECT_EQ(+stored.buy.price, 23000);
    EXPECT_EQ(+stored.sell.isSet, 0);

    // without a current row the entries do nothing
    area->basketTable()->setCurrentIndex(QModelIndex());
    // Rejects a dialog that should not appear, so that the test would fail and not hang. The wait
    // of 30 ms leaves room for several ticks of the 10 ms timer.
    DialogHandler none([](BasketBuySellSet* dialog) { dialog->reject(); });
    area->basketTable()->getContextMenu()->actions().at(1)->trigger();
    QTest::qWait(30);
    EXPECT_FALSE(none.handled);
}

// A press while the worker still handles the last one (here its question that the trade link
// is down) is refused at the button with a message, and never reaches the worker.
TEST_F(BasketAreaBridgeTest, APressWhileTheLastOneIsUnderWayIsRefused)
{
    QSignalSpy trades(area.get(), &TopBasketListArea::tradeButtonClicked);
    const QString linkDown = QStringLiteral("交易服务器尚未连接,不允许进行交易！");
    const QString refused = QStringLiteral("上一笔委托正在处理中，请稍后再操作！");
    QStringList refusals;
    fundbaskettest::BoxAnswerer boxes;
    boxes.duringBox = [&] {
        // Limits the second press to the first question that the link is down. Without this
        // condition the later press, made when the pane is free again, would start another one
        // from inside its own question.
        if (boxes.texts().last() != linkDown || !refusals.isEmpty())
            return;
        // pressed again while the worker's question is open: the refusal is answered here
        QTimer answer;
        // The refusal is a modal box opened by the click below, which therefore does not return
        // until the box is answered. This timer does that, and it leaves the worker's question
        // alone, which is still open underneath.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->text() == linkDown)
                return;
            refusals << box->text();
            box->button(QMessageBox::Ok)->click();
        });
        answer.start(5);
        QTest::mouseClick(part<QPushButton>("btnApplyEtf"), Qt::LeftButton);
    };
    QTest::mouseClick(part<QPushButton>("btnApplyEtf"), Qt::LeftButton);
    // Both conditions are needed: pressUnderWay is also false before the worker has begun, so the
    // question must have been seen first.
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        return !boxes.texts().isEmpty() && !bridge->tradeOperate()->pressUnderWay();
    })) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(boxes.texts(), QStringList{linkDown});
    EXPECT_EQ(refusals, QStringList{refused});
    // The refused press is stopped before the signal, so only the first one is counted.
    EXPECT_EQ(trades.count(), 1);
    // once it is done, the next press goes through again
    boxes.clear();
    QTest::mouseClick(part<QPushButton>("btnApplyEtf"), Qt::LeftButton);
    ASSERT_TRUE(testkit::processEventsUntil([&] {
        return !boxes.texts().isEmpty() && !bridge->tradeOperate()->pressUnderWay();
    }));
    EXPECT_EQ(trades.count(), 2);
    EXPECT_EQ(refusals.size(), 1);
}

// Builds a basket whose two constituents have no quote. Figures that depend on prices must show a
// dash and not a number, while the count of 2 is still shown. Four trade buttons must name the
// missing codes in a message and send nothing.
TEST_F(BasketAreaBridgeTest, ABasketWithoutPricesShowsUnknownFiguresAndItsTradesSayWhy)
{
    // an ETF whose constituents the market worker has no quote of
    EtfFullInfo info;
    std::strcpy(info.head.code, "159920");
    info.head.market = 0;
    info.head.unit = 100000;
    for (const char* code : {"00700", "00005"}) {
        CTZMD_struETFRedemptionCodeList line{};
        std::strcpy(line.code, code);
        line.quantity = 100;
        line.cashFlag = '1';
        info.components.push_back(line);
    }
    // Has to agree with the number of lines added above.
    info.head.componentCount = 2;
    MarketOperate* market = bridge->marketOperate();
    // the call's hand-off told at both ends: the bridge was set up after its worker started
    win32::invokeAcross(market, [&] {
        // The code and the basket have to be in the store before computeBasket works on them. The
        // blocking call makes this thread wait for the end, so the local info can be used by
        // reference.
        store()->setCurrentEtfCode(codeField("159920"));
        store()->setCurrentEtfInfo(info, false);
        market->computeBasket();
    }, Qt::BlockingQueuedConnection);
    // The computed figures come back through the event loop, so the first expected text is
    // awaited; the others arrive with it.
    ASSERT_TRUE(testkit::processEventsUntil([&] { return text("footerBuyType") == "品种：2"; }));
    EXPECT_EQ(text("footerBuyBasketPrice"), "篮子买入价：-");
    EXPECT_EQ(text("footerPremiumArbitrage"), "预估溢价套利：-");
    EXPECT_EQ(text("footerSellBasketPrice"), "篮子卖出价：-");
    EXPECT_EQ(text("footerDiscountArbitrage"), "预估折价套利：-");
    EXPECT_EQ(text("footerDIOPV"), "-");
    // The codes are listed in the order of the basket, and the message checked below joins them in
    // that order.
    EXPECT_EQ(market->basketMissingPrices(), (std::vector<std::string>{"00700", "00005"}));

    QSignalSpy trades(area.get(), &TopBasketListArea::tradeButtonClicked);
    fundbaskettest::BoxAnswerer boxes;
    for (const char* name : {"btnBuyBasket", "btnBuyAndPurchaseBasket", "btnSellBasket", "btnRansomAndSellBasket"}) {
        SCOPED_TRACE(name);
        // Texts of the previous button are dropped, so the count of 1 applies to this press alone.
        boxes.clear();
        QTest::mouseClick(part<QPushButton>(name), Qt::LeftButton);
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(boxes.texts().first().startsWith(QStringLiteral("成分股无行情价格：00700、00005")))
            << boxes.texts().first().toStdString();
    }
    EXPECT_EQ(trades.count(), 0);
}

} // namespace
