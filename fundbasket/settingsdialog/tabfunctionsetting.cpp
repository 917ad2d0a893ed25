/*
 * Builds a scrolling settings form and moves its values to and from the settings store. The
 * constructor runs setupForm(), which creates the widgets and keeps the input widgets in Form,
 * then initControls(), which sets ranges and combo rows before it fills in values. Those come from
 * the store or, when there is no settings file, from the first-run values, which are saved at
 * once. Check boxes are found by switch number, and the choice between the two price sources is
 * stored as switch 17. Later edits stay in the widgets until save().
 */
#include "fundbasket/settingsdialog/tabfunctionsetting.h"

#include "fundbasket/common/constants.h"
#include "fundbasket/common/formparts.h"
#include "fundbasket/workers/settings/configmanager.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <vector>

namespace {

const char* const DisabledBoxStyle = "background-color: rgb(197, 197, 197);";
const std::array<int, 6> DefaultBasketUnits = {1, 2, 3, 4, 5, 10};
// Counted in 万股, the unit shown after each box: 500 means 5,000,000 shares.
const std::array<int, 12> DefaultEtfUnits = {500, 400, 300, 250, 200, 150, 100, 80, 50, 30, 20, 10};

// Switches the page shows, with the object names and texts of their boxes.
struct SwitchBox
{
    // The switch number in the store and the key in Form::switches, not the position in the array:
    // number 12 stands at position 10.
    int index;
    const char* name;
    const char* text;
};
// The texts of 9 and 12 break off because a percentage box follows each of them in its row.
const SwitchBox SwitchBoxes[] = {
    {0, "boxBuyBasketConfirm", "篮子买卖发单确认"},
    {1, "boxNotTipReenrust", "撤单/追单不确认"},
    {2, "boxPrEtfConfirm", "申购赎回发单确认"},
    {3, "boxSingleEntrustAck", "单笔委托应答提示"},
    {4, "boxBatchOperate", "批量操作（篮子买入卖出、ETF申购赎回），交易单位自动设置为1"},
    {5, "boxSelfBusiness", "开启防自成交功能"},
    {6, "boxSelfClient", "仅显示本客户端委托"},
    {7, "boxMultiWnd", "仅显示本窗口委托"},
    {8, "boxCheckFund", "篮子下单验资"},
    {9, "boxShenGou", "ETF申购验券，最高现金替代比例为："},
    {12, "boxAutoPurchase1", "成交比例达到"},
    {13, "boxPos", "取价增强"},
    {14, "boxSZinside", "深圳跨市场etf场内申赎"},
    {15, "boxBasketTask", "买卖篮子以任务模式本地维护"},
    {16, "boxAuctionRiskTip", "集合竞价间段对沪市委托进行风险提示"},
};

// First-run and reset values of switches 0 to 13 (10 and 11 are not shown).
struct SwitchValues
{
    int index;
    bool firstRun;
    bool reset;
};
// The two columns differ for 3, 4, 6, 7 and 12. Switches 14, 15 and 16 have no entry: a first run
// leaves their boxes unticked as built, and a reset leaves them as they are. A number listed here
// must also be in SwitchBoxes, because at() throws for one without a box.
const SwitchValues PresetSwitches[] = {
    {0, true, true},   {1, false, false}, {2, true, true},  {3, true, false},  {4, false, true},
    {5, true, true},   {6, false, true},  {7, false, true}, {8, true, true},   {9, false, false},
    {12, false, true}, {13, false, false},
};

// A percentage is stored as a fraction; the small addition keeps 35 % from reading back as 34.99.
constexpr double PercentRounding = 0.0000005;

QDoubleSpinBox* percentBox(QWidget* parent, const char* name)
{
    auto* box = namedPart(new QDoubleSpinBox(parent), name);
    box->setDecimals(2);
    box->setFixedWidth(50);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

} // namespace

// Holds plain pointers to the input widgets. Their Qt parents own them, so deleting the Form frees
// no widget.
struct TabFunctionSetting::Form
{
    std::map<int, QCheckBox*> switches;
    QDoubleSpinBox* boxHighPercent = nullptr;
    QDoubleSpinBox* boxAutoPurchaseRate = nullptr;
    QRadioButton* radioButtonUse1 = nullptr;
    QRadioButton* radioButtonUse2 = nullptr;
    QComboBox* comboBoxBuyPrice = nullptr;
    QComboBox* comboBoxBuyFluctuation = nullptr;
    QComboBox* comboBoxSellPrice_2 = nullptr;
    QComboBox* comboBoxSellFluctuation_2 = nullptr;
    std::array<QSpinBox*, 6> basketUnits{};
    std::array<QSpinBox*, 12> etfUnits{};
};

TabFunctionSetting::TabFunctionSetting(QWidget* parent)
    : QWidget(parent)
    , ui(new Form)
{
    // Must run first: initControls() uses the widgets created here.
    setupForm();
    initControls();
}

TabFunctionSetting::~TabFunctionSetting()
{
    delete ui;
}

QCheckBox* TabFunctionSetting::switchBox(int index) const
{
    // find() is used because operator[] would add a null entry for an unknown number, and the
    // loops in loadFromStore() and save() would then dereference it.
    const auto found = ui->switches.find(index);
    return found == ui->switches.end() ? nullptr : found->second;
}

void TabFunctionSetting::setupForm()
{
    setObjectName(QStringLiteral("TabFunctionSetting"));
    resize(565, 563);
    setMinimumWidth(565);
    auto* outer = namedPart(new QVBoxLayout(this), "verticalLayout");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = namedPart(new QScrollArea(this), "scrollArea");
    scroll->setWidgetResizable(true);
    auto* contents = namedPart(new QWidget, "scrollAreaWidgetContents");
    auto* column = new QVBoxLayout(contents);
    column->setSpacing(6);
    column->setContentsMargins(11, 11, 11, 11);

    // The boxes are created under contents; adding them to a group's layout later moves them under
    // that group box.
    for (const SwitchBox& s : SwitchBoxes)
        ui->switches[s.index] = namedPart(new QCheckBox(QString::fromUtf8(s.text), contents), s.name);
    const auto box = [this](int index) { return ui->switches.at(index); };

    auto* group1 = namedPart(new QGroupBox(contents), "groupBox");
    auto* layout1 = new QVBoxLayout(group1);
    // This list sets the order on screen, from 3 at the top to 0 at the bottom.
    for (int index : {3, 4, 2, 1, 13, 0})
        layout1->addWidget(box(index));
    column->addWidget(group1);

    auto* group2 = namedPart(new QGroupBox(contents), "groupBox_2");
    auto* layout2 = new QVBoxLayout(group2);
    for (int index : {5, 7, 6, 8})
        layout2->addWidget(box(index));
    auto* shenGou = new QHBoxLayout;
    ui->boxHighPercent = percentBox(group2, "boxHighPercent");
    shenGou->addWidget(box(9));
    shenGou->addWidget(ui->boxHighPercent);
    shenGou->addWidget(new QLabel(QStringLiteral("%"), group2));
    shenGou->addStretch();
    layout2->addLayout(shenGou);
    layout2->addWidget(box(14));
    layout2->addWidget(box(15));
    column->addWidget(group2);

    column->addWidget(new QLabel(QStringLiteral("买+申、赎+卖："), contents));
    auto* group3 = namedPart(new QGroupBox(contents), "groupBox_3");
    auto* layout3 = new QVBoxLayout(group3);
    auto* autoPurchase = new QHBoxLayout;
    ui->boxAutoPurchaseRate = percentBox(group3, "boxAutoPurchaseRate");
    auto* rateLabel = new QLabel(QStringLiteral("% 执行自动申购"), group3);
    rateLabel->setMinimumWidth(100);
    autoPurchase->addWidget(box(12));
    autoPurchase->addWidget(ui->boxAutoPurchaseRate);
    autoPurchase->addWidget(rateLabel);
    autoPurchase->addStretch();
    layout3->addLayout(autoPurchase);
    layout3->addWidget(box(16));
    column->addWidget(group3);

    auto* group4 = namedPart(new QGroupBox(contents), "groupBox_4");
    auto* layout4 = new QVBoxLayout(group4);
    ui->radioButtonUse1 = namedPart(new QRadioButton(QStringLiteral("使用交易面板的委托价格"), group4), "radioButtonUse1");
    ui->radioButtonUse2 = namedPart(new QRadioButton(QStringLiteral("使用单独设置的委托价格"), group4), "radioButtonUse2");
    // neither is on until the store says which
    ui->radioButtonUse1->setAutoExclusive(false);
    // With automatic exclusion off, Qt does not keep the pair to one choice. The click handlers in
    // initControls() and loadFromStore() do that instead.
    ui->radioButtonUse2->setAutoExclusive(false);
    layout4->addWidget(ui->radioButtonUse1);
    layout4->addWidget(ui->radioButtonUse2);
    auto* prices = new QHBoxLayout;
    ui->comboBoxBuyPrice = namedPart(new QComboBox(group4), "comboBoxBuyPrice");
    ui->comboBoxBuyFluctuation = namedPart(new QComboBox(group4), "comboBoxBuyFluctuation");
    ui->comboBoxSellPrice_2 = namedPart(new QComboBox(group4), "comboBoxSellPrice_2");
    ui->comboBoxSellFluctuation_2 = namedPart(new QComboBox(group4), "comboBoxSellFluctuation_2");
    prices->addWidget(new QLabel(QStringLiteral("委买"), group4));
    prices->addWidget(ui->comboBoxBuyPrice);
    prices->addWidget(ui->comboBoxBuyFluctuation);
    prices->addStretch();
    prices->addWidget(new QLabel(QStringLiteral("委卖"), group4));
    prices->addWidget(ui->comboBoxSellPrice_2);
    prices->addWidget(ui->comboBoxSellFluctuation_2);
    for (QComboBox* combo : {ui->comboBoxBuyPrice, ui->comboBoxBuyFluctuation, ui->comboBoxSellPrice_2,
                             ui->comboBoxSellFluctuation_2})
        combo->setMinimumWidth(70);
    layout4->addLayout(prices);
    column->addWidget(group4);

    // boxes must have room for count pointers, since the lambda writes through it without a check.
    const auto unitGrid = [](QGroupBox* group, int count, const char* prefix, const QString& unit,
                                     QSpinBox** boxes) {
        auto* grid = new QGridLayout(group);
        for (int i = 0; i < count; ++i) {
            auto* spin = namedPart(new QSpinBox(group), QStringLiteral("%1%2").arg(prefix).arg(i + 1).toLatin1().constData());
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            boxes[i] = spin;
            // Three units go in a row, each taking three columns. For i = 7 the row is 2 and col
            // is 3, so the label is in column 3, the box in 4 and the unit in 5.
            const int row = i / 3;
            const int col = (i % 3) * 3;
            grid->addWidget(new QLabel(QStringLiteral("单位%1：").arg(i + 1), group), row, col);
            grid->addWidget(spin, row, col + 1);
            grid->addWidget(new QLabel(unit, group), row, col + 2);
        }
    };
    column->addWidget(new QLabel(QStringLiteral("设置默认选择单位（份数）："), contents));
    auto* group5 = namedPart(new QGroupBox(contents), "groupBox_5");
    unitGrid(group5, 6, "boxBasketUnit", QStringLiteral("份"), ui->basketUnits.data());
    column->addWidget(group5);
    column->addWidget(new QLabel(QStringLiteral("设置默认ETF交易单位（股）："), contents));
    auto* group6 = namedPart(new QGroupBox(contents), "groupBox_6");
    unitGrid(group6, 12, "boxEtfUnit", QStringLiteral("万股"), ui->etfUnits.data());
    column->addWidget(group6);
    column->addStretch();

    // contents had no parent until now; the scroll area takes ownership. Its layout has to be in
    // place before this call.
    scroll->setWidget(contents);
    outer->addWidget(scroll);
}

void TabFunctionSetting::initControls()
{
    // Ranges come before values because a spin box clamps what it is given: the default upper
    // limit of 99 would cut a unit of 500 to 99.
    for (QSpinBox* spin : ui->basketUnits)
        spin->setRange(0, 999);
    for (QSpinBox* spin : ui->etfUnits)
        spin->setRange(0, 9999);
    // The default upper limit of 99.99 would likewise cut the 100 that a reset sets.
    ui->boxHighPercent->setRange(0.0, 100.0);
    ui->boxAutoPurchaseRate->setRange(0.0, 100.0);
    // The combo boxes need their rows before values are loaded, because loading selects by row
    // number.
    fillNameBox(ui->comboBoxBuyPrice, PriceTypeNames);
    fillNameBox(ui->comboBoxSellPrice_2, PriceTypeNames);
    fillNameBox(ui->comboBoxBuyFluctuation, FloatTypeNames);
    fillNameBox(ui->comboBoxSellFluctuation_2, FloatTypeNames);
    const auto choose = [this](QRadioButton* on, QRadioButton* off) {
        // A click on a lit button that is not auto-exclusive turns it off. Setting both states
        // here keeps the clicked one on and the other off.
        connect(on, &QRadioButton::clicked, this, [this, on, off] {
            on->setChecked(true);
            off->setChecked(false);
            updatePriceControls();
        });
    };
    choose(ui->radioButtonUse1, ui->radioButtonUse2);
    choose(ui->radioButtonUse2, ui->radioButtonUse1);
    if (configFileExists()) {
        loadFromStore();
    } else {
        applyFirstRunValues();
        // Neither radio button is on at this point, so switch 17 is stored as false, and the next
        // load lights the first button.
        save();
    }
}

int TabFunctionSetting::indexToFluctuation(int index)
{
    // A row outside the names, such as the -1 of a combo box with no selection, gives -200 without
    // reaching floatTicksOfRow().
    if (index < 0 || index >= FloatTypeNames.size())
        return -200;
    return floatTicksOfRow(index);
}

int TabFunctionSetting::fluctuationToIndex(int ticks)
{
    // A negative row from the lookup becomes row 0, so the combo box keeps a selection. The next
    // save() then stores the ticks of row 0, not the value that was looked up.
    return std::max(0, rowOfFloatTicks(ticks));
}

void TabFunctionSetting::loadFromStore()
{
    ConfigManager* store = ConfigManager::instance();
    for (const auto& entry : ui->switches)
        entry.second->setChecked(store->functionSwitch(unsigned(entry.first)));
    // Switch 17 has no check box in the map, so it is handled apart. The buttons get opposite
    // states, which leaves exactly one on.
    ui->radioButtonUse2->setChecked(store->functionSwitch(17));
    ui->radioButtonUse1->setChecked(!store->functionSwitch(17));
    // setChecked() does not emit clicked, so the handlers have not run and the combo boxes must be
    // updated here.
    updatePriceControls();

    ui->boxHighPercent->setValue(store->percentSetting1() * 100);
    ui->boxAutoPurchaseRate->setValue(store->percentSetting2() * 100);

    const std::vector<std::int32_t> basket = store->basketUnits();
    std::array<int, 6> basketShown = DefaultBasketUnits;
    // The stored units are taken only when there are enough: five values leave all six defaults in
    // place, and of seven the last is ignored.
    if (basket.size() >= basketShown.size())
        std::copy_n(basket.begin(), basketShown.size(), basketShown.begin());
    setBasketUnits(basketShown);
    const std::vector<std::int32_t> etf = store->etfUnits();
    std::array<int, 12> etfShown = DefaultEtfUnits;
    if (etf.size() >= etfShown.size())
        std::copy_n(etf.begin(), etfShown.size(), etfShown.begin());
    setEtfUnits(etfShown);

    const std::map<std::int32_t, SidePriceSetting> sides = store->sidePriceSettings();
    // Key 0 is the buy side and 1 the sell side, as in save(). A side that is not stored counts as
    // 0 for both values.
    const auto side = [&sides](int key) {
        const auto found = sides.find(key);
        return found == sides.end() ? SidePriceSetting{0, 0} : found->second;
    };
    const SidePriceSetting buy = side(0);
    const SidePriceSetting sell = side(1);
    // Without the lower bound of 0, a row of -1 would leave the combo box with no selection.
    ui->comboBoxBuyPrice->setCurrentIndex(std::max(0, rowOfPriceType(buy.priceType)));
    ui->comboBoxBuyFluctuation->setCurrentIndex(fluctuationToIndex(buy.floatTicks));
    ui->comboBoxSellPrice_2->setCurrentIndex(std::max(0, rowOfPriceType(sell.priceType)));
    ui->comboBoxSellFluctuation_2->setCurrentIndex(fluctuationToIndex(sell.floatTicks));
}

void TabFunctionSetting::applyFirstRunValues()
{
    for (const SwitchValues& preset : PresetSwitches)
        ui->switches.at(preset.index)->setChecked(preset.firstRun);
    ui->boxHighPercent->setValue(0);
    ui->boxAutoPurchaseRate->setValue(0);
    setBasketUnits(DefaultBasketUnits);
    setEtfUnits(DefaultEtfUnits);
    // The second radio button is still off, so this disables the four combo boxes.
    updatePriceControls();
}

// Takes the reset column and a purchase rate of 100, where a first run uses 0. The radio buttons
// and price combo boxes keep their state, and nothing reaches the store before save().
void TabFunctionSetting::resetDefaults()
{
    for (const SwitchValues& preset : PresetSwitches)
        ui->switches.at(preset.index)->setChecked(preset.reset);
    ui->boxHighPercent->setValue(0);
    ui->boxAutoPurchaseRate->setValue(100);
    setBasketUnits(DefaultBasketUnits);
    setEtfUnits(DefaultEtfUnits);
}

void TabFunctionSetting::updatePriceControls()
{
    // Only the second button counts, so the combo boxes are also disabled while neither button is
    // on.
    const bool own = ui->radioButtonUse2->isChecked();
    for (QComboBox* combo : {ui->comboBoxBuyPrice, ui->comboBoxBuyFluctuation, ui->comboBoxSellPrice_2,
                             ui->comboBoxSellFluctuation_2}) {
        combo->setEnabled(own);
        // The empty style sheet takes the grey background away again.
        combo->setStyleSheet(own ? QString() : QString::fromLatin1(DisabledBoxStyle));
    }
}

void TabFunctionSetting::setBasketUnits(const std::array<int, 6>& units)
{
    // Values are clamped to the range set in initControls(): a stored 1200 shows as 999, and the
    // next save() stores 999.
    for (size_t i = 0; i < units.size(); ++i)
        ui->basketUnits[i]->setValue(units[i]);
}

void TabFunctionSetting::setEtfUnits(const std::array<int, 12>& units)
{
    for (size_t i = 0; i < units.size(); ++i)
        ui->etfUnits[i]->setValue(units[i]);
}

void TabFunctionSetting::save()
{
    ConfigManager* store = ConfigManager::instance();
    for (const auto& entry : ui->switches)   // in index order: the map is sorted
        store->setFunctionSwitch(unsigned(entry.first), entry.second->isChecked());
    store->setFunctionSwitch(17, ui->radioButtonUse2->isChecked());
    // An entry of 35 is stored as 0.3500005 and comes back as about 35.00005, which the
    // two-decimal box rounds to 35.00. Because the box rounds, the addition does not build up over
    // repeated saves.
    store->setPercentSetting1(ui->boxHighPercent->value() / 100 + PercentRounding);
    // An entry of 0 is stored as 0.0000005, so the stored fraction is not exactly zero.
    store->setPercentSetting2(ui->boxAutoPurchaseRate->value() / 100 + PercentRounding);

    std::vector<std::int32_t> basket;
    for (QSpinBox* spin : ui->basketUnits)
        basket.push_back(spin->value());
    store->setBasketUnits(basket);
    std::vector<std::int32_t> etf;
    for (QSpinBox* spin : ui->etfUnits)
        etf.push_back(spin->value());
    store->setEtfUnits(etf);

    // The combo boxes are read even when they are disabled, so the separate prices are kept while
    // the trade panel's price is in use.
    std::map<std::int32_t, SidePriceSetting> sides;
    sides[0] = SidePriceSetting{priceTypeOfRow(ui->comboBoxBuyPrice->currentIndex()),
                                indexToFluctuation(ui->comboBoxBuyFluctuation->currentIndex())};
    sides[1] = SidePriceSetting{priceTypeOfRow(ui->comboBoxSellPrice_2->currentIndex()),
                                indexToFluctuation(ui->comboBoxSellFluctuation_2->currentIndex())};
    store->setSidePriceSettings(sides);
    // Comes after the setters, so the store already holds all the values from this page.
    store->saveConfig();
}
