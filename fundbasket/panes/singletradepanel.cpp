/*
 * Lets a trader enter one order for a security and shows the name, price, account figures and, for
 * ETFs, a running estimate. A change of the code box drives the panel: five characters take the
 * Hong Kong path and six the share path, and both fill in price and name and then recalculate the
 * figures. The flag m_bIsHk set on the way decides later how figures, board prices and orders are
 * treated. Orders and forecasts are copied into context objects and handed over to the market
 * worker, and the results return as signals of the sender's helper. Snapshots and entrust answers
 * arrive as native window messages. Until setDataManager has run, a complete code is only
 * signalled to others.
 */
#include "fundbasket/panes/singletradepanel.h"

#include "fundbasket/bridge/datamanager.h"
#include "fundbasket/common/clocktimer.h"
#include "fundbasket/common/promptbox.h"
#include "fundbasket/widgets/clickablelabel.h"
#include "fundbasket/widgets/completelineedit.h"
#include "fundbasket/workers/marketoperate.h"
#include "fundbasket/workers/operatehelper.h"
#include "fundbasket/workers/singleordersender.h"
#include "fundbasket/workers/settings/configmanager.h"
#include "fundbasket/workers/tradeoperate.h"
#include "fundbasket/workers/uidatamanager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/log/Log.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/ThreadOrder.h"
#include "platform/win32/WindowMessages.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpacerItem>
#include <QThread>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The Hong Kong available funds of the fund answer, kept after the other figures.
constexpr int HkAvailableOffset = 148;
// refreshAccountInfo copies eight bytes from this offset, so the fund answer must be at least 156
// bytes long; a shorter struct stops the build here instead of being read past its end.
static_assert(HkAvailableOffset + sizeof(double) <= sizeof(CTZStockAnsFun0301));

// These are object names for the style sheet, not captions. The captions come from the units in
// force, so label500w can show another number after a reload.
const char* const UnitLabelNames[12] = {"label500w", "label400w", "label300w", "label250w", "label200w", "label150w",
                                        "label100w", "label80w",  "label50w",  "label30w",  "label20w",  "label10w"};
// Counted in units of 10,000: the entry 500 is shown as "500万" and a click on it puts 5,000,000 in
// the amount box.
const std::int32_t DefaultEtfUnits[12] = {500, 400, 300, 250, 200, 150, 100, 80, 50, 30, 20, 10};

struct Fraction
{
    const char* name;
    const char* text;
    double value;   // "1/3" is 0.3333, not a third: 10,000 gives 3,333 before the lot rounding
};
// Entry i belongs to fractionLabels[i], both when buildForm creates the labels and when
// reloadEtfUnits connects them, so the order here is also the order on screen.
const Fraction Fractions[4] = {
    {"label1_2", "1/2", 0.5}, {"label1_3", "1/3", 0.3333}, {"label1_4", "1/4", 0.25}, {"label1_5", "1/5", 0.2}};

// Kind groups of the code table whose amounts are not bound to lots of 100.
bool keepsOddAmounts(std::int32_t kind)
{
    // Only the upper half of the low byte counts: kind 0x35 gives group 0x30 and keeps odd
    // amounts, kind 0x15 gives 0x10 and does not.
    const std::int32_t group = kind & 0xF0;
    return group == 0x30 || group == 0x40;
}

// Reads a fixed-width GBK field that may fill its whole width without a closing NUL. The length is
// bounded by width, so neighbouring fields are not read.
QString fieldText(const char* field, int width)
{
    return win32::fromGbk(field, int(strnlen(field, size_t(width))));
}

// Prices are stored in ten-thousandths. Before the first trade last is 0 and the previous close
// stands in. The small addend settles rounding in the price box upwards: 12345 becomes 1.234505,
// which a box with three decimals shows as 1.235. With both prices 0 the result is small enough to
// show as 0.
template <typename Snapshot>
double defaultPrice(const Snapshot& snapshot)
{
    const std::uint32_t price = snapshot.last ? snapshot.last : snapshot.preClose;
    return price / 10000.0 + 0.000005;
}

// A negative figure means unknown and prints as "-", while 0 is a real figure and prints as 0. For
// example, 12345 gives "12,345" after the head and -1 gives "-".
QString figureText(const char* head, std::int64_t figure)
{
    return QString::fromUtf8(head) + (figure < 0 ? QStringLiteral("-") : SingleTradePanel::groupThousands(QString::number(figure)));
}

// The selectors match the object names given in buildForm and the class name ClickableLabel, so
// renaming a widget there silently drops its style.
const char* const PanelStyleSheet =
    "\n"
    "#boxEntrustAmount, #boxStockPrice, #editStockCode{ border:1px solid #C9D7E0; border-radius: 2px; padding: 2px; }\n"
    "ClickableLabel{ color:#7A818A; border:1px solid #7A818A; border-radius: 2px; padding: 0px; }\n"
    "ClickableLabel:hover{ color:#3685ED; border-color:#3685ED; }\n"
    "#labelBuyable, #labelSellable, #labelLack, #labelHold, #labelPossessHold{ color:black; border:none; }\n"
    "#label1_2, #label1_3, #label1_4, #label1_5, #label500w, #label400w, #label300w, #label250w, #label200w, "
    "#label150w, #label100w, #label80w, #label50w, #label30w, #label20w, #label10w{ font-size: 12px; }\n"
    "/*按钮*/\n"
    "QPushButton#btnApply, #btnRedeem{ padding: 2px; }\n"
    "QPushButton#btnBuy, #btnSell{ color: #FFFFFF; border-radius: 2px; padding: 8px; min-width: 3em; }\n"
    "QPushButton#btnBuy{ background-color: #F55260; }\n"
    "QPushButton#btnSell{ background-color: #0BBF9B; }\n";

// One flag shared by the panels of the process, so that at most one message opened through
// showPanelMessage is up at a time.
bool s_bPanelMessageOpen = false;

} // namespace

// The form has to come first, because makeConnections uses its widgets. As nothing is connected
// while the form is built, its starting values set off no code lookup, figure refresh or forecast.
SingleTradePanel::SingleTradePanel(QWidget* parent)
    : QWidget(parent)
{
    buildForm();
    startAccountRetries();
    makeConnections();
}

SingleTradePanel::~SingleTradePanel() = default;

void SingleTradePanel::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("SingleTradePanel"));
    resize(289, 341);
    setWindowTitle(QStringLiteral("SingleTradePanel"));
    auto named = [](QObject* object, const char* name) { object->setObjectName(QString::fromLatin1(name)); };
    auto label = [this, &named](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        named(l, name);
        return l;
    };
    auto clickable = [this, &named](const char* name, const char* text) {
        auto* l = new ClickableLabel(this);
        l->setText(QString::fromUtf8(text));
        named(l, name);
        return l;
    };
    auto hSpacer = [] { return new QSpacerItem(40, 0, QSizePolicy::Expanding, QSizePolicy::Minimum); };

    auto* verticalLayout_2 = new QVBoxLayout(this);
    named(verticalLayout_2, "verticalLayout_2");
    verticalLayout_2->setSpacing(6);
    // -1: the style's default, as the form gives it
    verticalLayout_2->setContentsMargins(-1, -1, -1, 0);
    auto* verticalLayout = new QVBoxLayout;
    named(verticalLayout, "verticalLayout");
    verticalLayout->setSpacing(10);
    verticalLayout->setSizeConstraint(QLayout::SetMaximumSize);
    verticalLayout->setContentsMargins(-1, -1, -1, 0);
    verticalLayout_2->addLayout(verticalLayout);

    auto* gridLayout_2 = new QGridLayout;
    named(gridLayout_2, "gridLayout_2");
    gridLayout_2->setSpacing(6);
    gridLayout_2->setVerticalSpacing(6);
    gridLayout_2->setContentsMargins(-1, -1, -1, 0);
    gridLayout_2->addWidget(label("label", "证券代码："), 0, 0);
    editStockCode = new CompleteLineEdit(this);
    named(editStockCode, "editStockCode");
    editStockCode->setContextMenuPolicy(Qt::NoContextMenu);
    // A validator limits what is typed but not what setText puts in, and it lets one to four
    // digits pass while typing. applyStockCode therefore checks the length itself.
    editStockCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{1,6}")), this));
    gridLayout_2->addWidget(editStockCode, 0, 1);
    labelStockName = label("labelStockName", "");
    labelStockName->setMinimumWidth(100);
    labelStockName->setWordWrap(true);
    gridLayout_2->addWidget(labelStockName, 0, 2);
    radioButtonHS = new QRadioButton(QStringLiteral("沪港通"), this);
    named(radioButtonHS, "radioButtonHS");
    radioButtonHS->setChecked(true);
    gridLayout_2->addWidget(radioButtonHS, 1, 0);
    radioButtonHZ = new QRadioButton(QStringLiteral("深港通"), this);
    named(radioButtonHZ, "radioButtonHZ");
    gridLayout_2->addWidget(radioButtonHZ, 1, 1);
    gridLayout_2->addWidget(label("label_2", "指定价格："), 2, 0);
    boxStockPrice = new QDoubleSpinBox(this);
    named(boxStockPrice, "boxStockPrice");
    boxStockPrice->setContextMenuPolicy(Qt::NoContextMenu);
    boxStockPrice->setDecimals(2);
    boxStockPrice->setRange(0, 1000000);
    gridLayout_2->addWidget(boxStockPrice, 2, 1);
    label_4 = label("label_4", "预估折价：");
    gridLayout_2->addWidget(label_4, 3, 0);
    labelForecastEarn = label("labelForecastEarn", "-");
    gridLayout_2->addWidget(labelForecastEarn, 3, 1);
    gridLayout_2->addWidget(label("label_6", "委托数量："), 4, 0);
    boxEntrustAmount = new QDoubleSpinBox(this);
    named(boxEntrustAmount, "boxEntrustAmount");
    boxEntrustAmount->setContextMenuPolicy(Qt::NoContextMenu);
    boxEntrustAmount->setDecimals(0);
    // The box clamps what setValue gives it to this range: a larger figure is cut to 9,999,999,999
    // and a negative one becomes 0.
    boxEntrustAmount->setRange(0, 9999999999.0);
    boxEntrustAmount->setSingleStep(100);
    gridLayout_2->addWidget(boxEntrustAmount, 4, 1);
    comboBoxLimitPriceType = new QComboBox(this);
    named(comboBoxLimitPriceType, "comboBoxLimitPriceType");
    comboBoxLimitPriceType->addItems({QStringLiteral("竞价限价"), QStringLiteral("增强限价"), QStringLiteral("零股限价")});
    // Set before the index signal is connected, so this choice does not pass through the handler
    // that sets m_nHkPriceKind. Index 1 is the entry that the handler maps to
    // HkPriceEnhancedLimit.
    comboBoxLimitPriceType->setCurrentIndex(1);
    gridLayout_2->addWidget(comboBoxLimitPriceType, 4, 2);
    verticalLayout->addLayout(gridLayout_2);

    auto* horizontalLayout = new QHBoxLayout;
    named(horizontalLayout, "horizontalLayout");
    horizontalLayout->setSpacing(10);
    horizontalLayout->setSizeConstraint(QLayout::SetMinimumSize);
    horizontalLayout->addItem(hSpacer());
    for (int i = 0; i < 4; ++i) {
        fractionLabels[i] = clickable(Fractions[i].name, Fractions[i].text);
        horizontalLayout->addWidget(fractionLabels[i]);
    }
    horizontalLayout->addItem(hSpacer());
    verticalLayout->addLayout(horizontalLayout);

    auto* gridLayout_3 = new QGridLayout;
    named(gridLayout_3, "gridLayout_3");
    gridLayout_3->setSpacing(2);
    gridLayout_3->addItem(hSpacer(), 0, 0, 2, 1);
    for (int i = 0; i < 12; ++i) {
        unitLabels[i] = clickable(UnitLabelNames[i], "");
        unitLabels[i]->setText(QStringLiteral("%1万").arg(DefaultEtfUnits[i]));
        // Two rows of six between the spacers in columns 0 and 7: label 7, for instance, lands in
        // row 1, column 2.
        gridLayout_3->addWidget(unitLabels[i], i / 6, i % 6 + 1);
    }
    gridLayout_3->addItem(hSpacer(), 0, 7, 2, 1);
    verticalLayout->addLayout(gridLayout_3);

    auto* horizontalLayout_2 = new QHBoxLayout;
    named(horizontalLayout_2, "horizontalLayout_2");
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->addItem(hSpacer());
    btnBuy = new QPushButton(QStringLiteral("买入"), this);
    named(btnBuy, "btnBuy");
    btnSell = new QPushButton(QStringLiteral("卖出"), this);
    named(btnSell, "btnSell");
    for (QPushButton* button : {btnBuy, btnSell}) {
        button->setMinimumWidth(58);
        button->setMaximumSize(16777215, 16777215);
        horizontalLayout_2->addWidget(button);
    }
    auto* applyRedeemArea = new QVBoxLayout;
    named(applyRedeemArea, "applyRedeemArea");
    applyRedeemArea->setSpacing(0);
    applyRedeemArea->setContentsMargins(-1, -1, 0, -1);
    btnRedeem = new QPushButton(QStringLiteral("赎"), this);
    named(btnRedeem, "btnRedeem");
    btnApply = new QPushButton(QStringLiteral("申"), this);
    named(btnApply, "btnApply");
    applyRedeemArea->addWidget(btnRedeem);
    applyRedeemArea->addWidget(btnApply);
    horizontalLayout_2->addLayout(applyRedeemArea);
    horizontalLayout_2->addItem(hSpacer());
    verticalLayout->addLayout(horizontalLayout_2);

    auto* gridLayout_5 = new QGridLayout;
    named(gridLayout_5, "gridLayout_5");
    gridLayout_5->setSpacing(6);
    gridLayout_5->setContentsMargins(-1, -1, -1, 0);
    labelBuyable = clickable("labelBuyable", "可买：-");
    labelSellable = clickable("labelSellable", "可卖：-");
    labelAvailableFund = label("labelAvailableFund", "可用资金：-");
    labelPossessHold = clickable("labelPossessHold", "持仓：-");
    labelLack = clickable("labelLack", "库存缺口：-");
    labelHold = clickable("labelHold", "折价持仓：-");
    QLabel* const figureRows[3][2] = {
        {labelBuyable, labelSellable}, {labelAvailableFund, labelPossessHold}, {labelLack, labelHold}};
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 2; ++column)
            gridLayout_5->addWidget(figureRows[row][column], row, column);
    verticalLayout->addLayout(gridLayout_5);

    auto* horizontalLayout_3 = new QHBoxLayout;
    named(horizontalLayout_3, "horizontalLayout_3");
    horizontalLayout_3->setSpacing(0);
    boxOrderUnconfirm = new QCheckBox(QStringLiteral("下单不确认"), this);
    named(boxOrderUnconfirm, "boxOrderUnconfirm");
    boxOrderClear = new QCheckBox(QStringLiteral("下单后清空"), this);
    named(boxOrderClear, "boxOrderClear");
    checkBoxSell = new QCheckBox(QStringLiteral("自适应可卖"), this);
    named(checkBoxSell, "checkBoxSell");
    for (QCheckBox* box : {boxOrderUnconfirm, boxOrderClear, checkBoxSell})
        horizontalLayout_3->addWidget(box);
    verticalLayout->addLayout(horizontalLayout_3);
    verticalLayout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    setStyleSheet(QString::fromUtf8(PanelStyleSheet));
}

// Runs attempt at intervals until it returns true; the first run comes after intervalMs, not at
// once. The timer is a child of the panel and removes itself after success, so a caller must not
// hold on to the returned pointer beyond that.
ClockTimer* SingleTradePanel::startPoll(int intervalMs, std::function<bool()> attempt)
{
    auto* timer = new ClockTimer(this);
    connect(timer, &ClockTimer::timeout, this, [timer, attempt = std::move(attempt)] {
        // The lambda runs inside the timer's own signal, so the timer is removed with deleteLater:
        // deleting it here would destroy the object and the running functor under the call. A
        // failed attempt arms it again.
        if (attempt())
            timer->deleteLater();
        else
            timer->start();
    });
    timer->start(intervalMs);
    return timer;
}

// Both lookups are tried at once and polled only if they fail. They are independent: a missing
// trade account does not hold up the Hong Kong tables, nor the other way round.
void SingleTradePanel::startAccountRetries()
{
    // the trade account is looked up again every second until there is one
    if (GetTradeAccountInfo() == 0)
        startPoll(AccountRetryMs, [this] { return GetTradeAccountInfo() != 0; });
    // the Hong Kong tables wait for the Hong Kong market server
    if (GetMarketAccountInfo() != 0) {
        loadHkTables();
        return;
    }
    startPoll(AccountRetryMs, [this] {
        if (GetMarketAccountInfo() == 0)
            return false;
        loadHkTables();
        return true;
    });
}

// Called only after GetMarketAccountInfo has succeeded. Until m_pCodeTable is set, applyHkCode
// returns early and a Hong Kong code changes nothing in the panel.
void SingleTradePanel::loadHkTables()
{
    ReqMarketCodeTable(win32::handleOf(this));
    GetMarketCodeTable();
    GetHKStockBasioInfo(m_nMarketServerId);
}

void SingleTradePanel::makeConnections()
{
    connect(editStockCode, &QLineEdit::textChanged, this, [this] { applyStockCode(); });
    // The buyable amount and the forecast both depend on the price. The signal also fires when
    // code sets a different price, so whatever refreshAccountInfo reads has to be in place before
    // setValue is called on this box.
    connect(boxStockPrice, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this] {
        refreshAccountInfo();
        requestForecast();
    });
    connect(btnBuy, &QPushButton::clicked, this, [this] { onSendClicked(1); });
    connect(btnSell, &QPushButton::clicked, this, [this] { onSendClicked(2); });
    reloadEtfUnits();
    // A change of the configured units runs the same function as the start, which is why that
    // function first removes the clicks it connected earlier.
    connect(ConfigManager::instance(), &ConfigManager::etfUnitReseted, this, [this] { reloadEtfUnits(); });
    setHkMode(false);
    connect(comboBoxLimitPriceType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Index 0 and index 2 have their own kinds; any other index, including the -1 of an empty
        // selection, counts as the enhanced limit.
        m_nHkPriceKind = index == 0 ? HkPriceAuctionLimit : index == 2 ? HkPriceOddLotLimit : HkPriceEnhancedLimit;
    });
    btnApply->hide();
    btnRedeem->hide();
    // Addresses of the members are kept, not their values, so a click takes the figure as it
    // stands at that moment and not the one from when the panel was built.
    const std::pair<ClickableLabel*, const std::int64_t*> figures[] = {{labelBuyable, &m_nBuyable},
                                                                       {labelSellable, &m_nSellable},
                                                                       {labelLack, &m_nInventoryGap},
                                                                       {labelHold, &m_nRedeemable},
                                                                       {labelPossessHold, &m_nRedeemable}};
    // The pointer is copied into the lambda because the loop's binding is gone by the time of a
    // click. With the panel as context object, the connection ends before its members do.
    for (const auto& [figureLabel, figure] : figures)
        connect(figureLabel, &ClickableLabel::clicked, this, [this, figure = figure] { setAmountFromFigure(*figure); });
}

void SingleTradePanel::setDataManager(DataManager* dm, int panelIndex)
{
    m_pDataManager = dm;
    if (!dm)
        return;
    registerWindow(panelIndex);
    if (TradeOperate* trade = dm->tradeOperate()) {
        // The worker pointer is borrowed, so the worker must outlive these functions. Without a
        // trade worker they are not set here, and their callers test them for empty before use.
        m_accountSource.findRmbFund = [trade](CTZStockAnsFun0301* out) { return trade->findRmbFund(out); };
        m_accountSource.findHolding = [trade](const char* code, CTZStockAnsFun0302* out) {
            return trade->findHolding(code, out);
        };
    }
    // The code tables may not have arrived yet, so the completer is filled by polling until both
    // can be had.
    startPoll(CodeListPollMs, [this] { return loadCodeCompleter(); });
    UiDataManager* store = dm->uiDataManager();
    // the window's one helper would bring every panel's results to all three panels
    m_spSender = std::make_shared<SingleOrderSender>(dm->marketOperate(), dm->tradeOperate(), store, this);
    connectResults(m_spSender->results());
    if (MarketOperate* market = dm->marketOperate()) {
        // The task holds its own reference, so the sender still exists when the task runs, even if
        // the panel has let go of it by then.
        std::shared_ptr<SingleOrderSender> sender = m_spSender;
        market->handOver([sender] { sender->prepareAccount(); });
    }
    if (!m_pForecastTimer) {
        m_pForecastTimer = new ClockTimer(this);
        // The timer is armed again by hand at each tick, whether or not a forecast is due;
        // requestForecast itself skips hidden panels and codes that are no ETF.
        connect(m_pForecastTimer, &ClockTimer::timeout, this, [this] {
            m_pForecastTimer->start();
            requestForecast();
        });
        m_pForecastTimer->start(ForecastMs);
    }
    connect(store, &UiDataManager::currentEtfCodeChanged, this, &SingleTradePanel::onCurrentEtfCodeChanged);
    connect(store, &UiDataManager::currentStockCodeChanged, this, &SingleTradePanel::setStockCodeText);
    connect(store, &UiDataManager::currentStockCodeAndAmountChanged, this, &SingleTradePanel::onStockCodeAndAmount);
    connect(store, &UiDataManager::currentEtfInfoChanged, this, &SingleTradePanel::onCurrentEtfInfoChanged);
    connect(store, &UiDataManager::currentEtfCountChanged, this, &SingleTradePanel::onCurrentEtfCountChanged);
}

void SingleTradePanel::registerWindow(int index)
{
    if (m_pDataManager && m_pDataManager->marketOperate())
        m_pDataManager->marketOperate()->registerPanelWindow(win32::handleOf(this), index);
}

// Type 1 buys and type 2 sells, and each shows just its own button. For other types the fraction
// labels are hidden, since setAmountByFraction needs a side to work from and would give 0.
void SingleTradePanel::setTradeType(int type)
{
    m_nTradeType = type;
    if (type == 1 || type == 2) {
        showTradeButtons(type == 1);
        return;
    }
    for (ClickableLabel* fraction : fractionLabels)
        fraction->hide();
}

void SingleTradePanel::showTradeButtons(bool buy)
{
    QPushButton* shown = buy ? btnBuy : btnSell;
    (buy ? btnSell : btnBuy)->hide();
    shown->show();
    shown->setMinimumWidth(shown->width() + 10);
    for (ClickableLabel* fraction : fractionLabels)
        fraction->show();
}

QString SingleTradePanel::codeText() const
{
    return editStockCode->text();
}

double SingleTradePanel::priceValue() const
{
    return boxStockPrice->value();
}

double SingleTradePanel::amountValue() const
{
    return boxEntrustAmount->value();
}

// The text is cut at the first NUL of the field. Setting it runs applyStockCode through
// textChanged, but only if the text differs: choosing the same code again does not reload price
// and figures.
void SingleTradePanel::setStockCodeText(QByteArray code)
{
    editStockCode->setText(fieldText(code.constData(), code.size()));
}

void SingleTradePanel::onCurrentEtfCodeChanged(QByteArray etfCode)
{
    setStockCodeText(etfCode);
}

void SingleTradePanel::onStockCodeAndAmount(QByteArray stockCode, qlonglong sellAmount)
{
    boxEntrustAmount->setValue(double(sellAmount));
    setStockCodeText(stockCode);
}

// Works out count times creation unit for the basket area's ETF: 3 baskets of 1,000,000 give
// 3,000,000, and a negative product gives 0. A non-null code must equal that ETF's code. The ETF
// must be known both as an ETF and in the code table; otherwise the result is false and no output
// is written. The name and etfCode pointers may be null, amount may not.
bool SingleTradePanel::currentEtfAmount(const QString* code, std::int64_t* amount, QString* name,
                                        QByteArray* etfCode) const
{
    if (!m_pDataManager)
        return false;
    MarketOperate* market = m_pDataManager->marketOperate();
    const CTZMD_struETFRedemptionHead head = m_pDataManager->uiDataManager()->currentEtfHead();
    const QByteArray infoCode(head.code, int(strnlen(head.code, sizeof head.code)));
    if (code && QString::fromLatin1(infoCode) != *code)
        return false;
    STTZ_SecurityCode entry;
    if (!market->isEtfCode(infoCode.constData()) || !market->findStockCode(infoCode.constData(), &entry))
        return false;
    // units x creation unit in 64 bits: a large basket must not wrap
    const std::int64_t product = std::int64_t(m_pDataManager->uiDataManager()->currentEtfCount()) * head.unit;
    *amount = product > 0 ? product : 0;
    if (name)
        *name = fieldText(entry.name, sizeof entry.name);
    if (etfCode)
        *etfCode = QByteArray(entry.code, int(strnlen(entry.code, sizeof entry.code)));
    return true;
}

// Passing no code accepts whichever ETF is current, and its code then replaces the one in the box.
void SingleTradePanel::onCurrentEtfInfoChanged()
{
    std::int64_t amount = 0;
    QString name;
    QByteArray code;
    if (!currentEtfAmount(nullptr, &amount, &name, &code))
        return;
    labelStockName->setText(name);
    boxEntrustAmount->setValue(double(amount));
    setStockCodeText(code);
}

// Here the box's own code is passed along, so a new basket count changes the amount only while the
// panel still shows the basket's ETF. An order being typed for another security keeps its amount.
void SingleTradePanel::onCurrentEtfCountChanged()
{
    const QString code = editStockCode->text();
    std::int64_t amount = 0;
    if (currentEtfAmount(&code, &amount, nullptr, nullptr))
        boxEntrustAmount->setValue(double(amount));
}

void SingleTradePanel::resetFigures()
{
    labelStockName->clear();
    // Zeroing the price can fire valueChanged and so refreshAccountInfo, which writes the figure
    // labels when the box holds an incomplete code such as "6000". The label and member resets
    // must therefore come after this line.
    boxStockPrice->setValue(0);
    boxEntrustAmount->setValue(0);
    showForecastEarn(0);
    labelBuyable->setText(QStringLiteral("可买：-"));
    labelSellable->setText(QStringLiteral("可卖：-"));
    labelAvailableFund->setText(QStringLiteral("可用资金：-"));
    labelLack->setText(QStringLiteral("库存缺口：-"));
    labelHold->setText(QStringLiteral("折价持仓：-"));
    labelPossessHold->setText(QStringLiteral("持仓：-"));
    // -1 stands for unknown: figureText prints it as "-" and a click on its label enters 0.
    m_nBuyable = m_nSellable = m_nRedeemable = m_nInventoryGap = -1;
}

// Runs when the code text changes and when the panel is shown. Only the length picks the path, so
// typing 600000 passes through 60000, which is first tried as a Hong Kong code; applyHkCode leaves
// the panel alone if its table has no such entry. Any other length resets the figures.
void SingleTradePanel::applyStockCode()
{
    const QString text = editStockCode->text();
    if (text.length() != 5 && text.length() != 6) {
        resetFigures();   // also while hidden: the other panels follow an emptied box at once
        return;
    }
    if (!isVisible())
        return;   // the show event applies the code
    // Signalled before the data manager is tested, so listeners follow the code even if this panel
    // cannot look it up.
    emit sendStockCode(text.toLatin1());
    if (!m_pDataManager)
        return;
    if (text.length() == 5)
        applyHkCode(text);
    else
        applyShareCode(text);
}

// Returns the connect to trade through, or -1 if there is no record, no connect, or the checked
// button names a connect the stock does not have. A stock listed only for Shenzhen gives
// HkExchangeShenzhenConnect with 深港通 checked and -1 with 沪港通 checked.
int SingleTradePanel::chooseHkExchange(const CTZDCM_HKStockBasicInfoData* info) const
{
    if (!info)
        return -1;
    if (info->szConnect && info->shConnect)
        return radioButtonHS->isChecked() ? HkExchangeShanghaiConnect
               : radioButtonHZ->isChecked() ? HkExchangeShenzhenConnect
                                            : -1;
    if (info->szConnect)
        return radioButtonHZ->isChecked() ? HkExchangeShenzhenConnect : -1;
    if (info->shConnect)
        return radioButtonHS->isChecked() ? HkExchangeShanghaiConnect : -1;
    return -1;
}

void SingleTradePanel::applyHkCode(const QString& code)
{
    const QByteArray key = code.toLatin1();
    // The result is used as an index into m_pCodeTable, hence the tests for -1, a null table and
    // the count before the entry is read. Kinds up to 15 are turned away here as in
    // applyShareCode.
    const int index = IsValidCode(key.constData());
    if (index == -1 || !m_pCodeTable || index >= m_nCodeTableCount || m_pCodeTable[index].kind <= 15)
        return;   // not a Hong Kong code: the panel stays as it is
    const STTZ_SecurityCode& entry = m_pCodeTable[index];
    const CTZDCM_HKStockBasicInfoData* info = basicInfo(key.constData());
    m_strHkName = fieldText(entry.name, sizeof entry.name);
    // The code table's name has priority; the basic information only fills in when that name is
    // empty.
    if (m_strHkName.isEmpty() && info)
        m_strHkName = fieldText(info->name, sizeof info->name);
    m_nMarket = entry.market;
    ReqMarketSnapShot(win32::handleOf(this), key.constData(), entry.market, 0);

    // Set before the price below, because the price box's valueChanged runs refreshAccountInfo,
    // which picks funds, exchange rate and lot size by this flag.
    m_bIsHk = true;
    setHkMode(true);
    m_nHkExchange = chooseHkExchange(info);
    // A missing shareholder account is only logged; the quote and the figures are still shown.
    if (GetOperatorHolder(m_nHkExchange) == 0) {
        // the connects have no market text of their own
        TZ_AddLogInfo(TradeOperate::LogId, 2, "%s",
                      win32::toGbk(QStringLiteral("错误日志:代码[%1],市场[]获取操作股东失败!").arg(code)).constData());
    }
    // The comparison is bounded by the field width, so a code that fills the field without a
    // closing NUL is read no further than its end.
    for (int i = 0; m_pHKStockBasicInfo && i < m_nHKStockBasicInfoCount; ++i) {
        if (std::strncmp(m_pHKStockBasicInfo[i].code, key.constData(), sizeof m_pHKStockBasicInfo[i].code) == 0)
            m_nHkUnit = m_pHKStockBasicInfo[i].roundLot;
    }
    // The amount starts at one round lot: with a roundLot of 500 the box shows 500.
    boxEntrustAmount->setValue(m_nHkUnit);

    // without a held snapshot the figures read as zero
    CTZDCM_struHKStockMarketData snapshot{};
    m_pDataManager->marketOperate()->getHKSnapshot(key.constData(), &snapshot);
    setPriceDecimals(snapshot.decimals);
    boxStockPrice->setValue(defaultPrice(snapshot));
    labelStockName->setText(m_strHkName);
    emit stockCodeChanged(key, snapshot.market, true);
    // Needed although a price change refreshes too: valueChanged stays silent when the new price
    // equals the old one, and the figures would then still belong to the previous code.
    refreshAccountInfo();
}

void SingleTradePanel::applyShareCode(const QString& code)
{
    MarketOperate* market = m_pDataManager->marketOperate();
    const QByteArray key = code.toLatin1();
    m_bIsHk = false;
    STTZ_SecurityCode entry;
    // A code missing from the table and one of a kind up to 15 are treated alike: the user is told
    // and the box is emptied.
    if (!market->findStockCode(key.constData(), &entry) || entry.kind <= 15) {
        // no security: the quote panes show nothing for a negative exchange
        emit stockCodeChanged(key, -1, false);
        showPanelMessage(this, QStringLiteral("请输入正确的股票代码！"), ButtonOk);
        labelStockName->clear();
        editStockCode->clear();
        editStockCode->setFocus();
        // Emptying the box made applyStockCode reset the figures, but that path does not signal,
        // so the empty code is sent on here.
        if (isVisible())
            emit sendStockCode(editStockCode->text().toLatin1());
        setHkMode(false);
        return;
    }
    emit stockCodeChanged(key, entry.market, false);
    if (market->isEtfCode(key.constData())) {
        // the forecast needs the quotes of the constituents
        CTZMD_struETFRedemptionHead head{};
        std::vector<CTZMD_struETFRedemptionCodeList> components;
        if (market->getEtfInfo(key.constData(), &head, components))
            market->buildComponentCodes(head, components.data());
    } else {
        showForecastEarn(0);
        labelLack->setText(QStringLiteral("库存缺口：-"));
        // Keeps a click on the gap label from entering the gap of the ETF shown before.
        m_nInventoryGap = -1;
    }
    setPriceDecimals(entry.decimals);
    CTZDCM_struStockMarketData snapshot;
    if (market->findSnapshot(key.constData(), &snapshot)) {
        boxStockPrice->setValue(defaultPrice(snapshot));
    } else {
        // Opens onStockSnapshot for one matching snapshot. With a snapshot already held, the price
        // is set straight away and this step is not needed.
        m_bPriceFilled = false;
        market->setCurrentStock(key.constData());   // the snapshot message brings the price
    }
    labelStockName->setText(fieldText(entry.name, sizeof entry.name));
    // the mode first: it resets the holding label that the figures then fill
    setHkMode(false);
    // Called outright because an unchanged price fires no signal; the figures would otherwise stay
    // those of the last code.
    refreshAccountInfo();
}

// Call this before setting the price, since the box rounds a value to the decimals it has at that
// moment: 1.236 entered at two decimals becomes 1.24 and stays so after a switch to three. The
// step is 0.001 for three decimals and 0.01 for any other count.
void SingleTradePanel::setPriceDecimals(int decimals)
{
    boxStockPrice->setDecimals(decimals);
    boxStockPrice->setSingleStep(decimals == 3 ? 0.001 : 0.01);
}

// Switches only what is visible; the caller sets m_bIsHk itself. The label labelHold serves two
// purposes, cost price for Hong Kong and redeemable holding otherwise, so its text is reset here
// and must be filled afterwards.
void SingleTradePanel::setHkMode(bool hk)
{
    radioButtonHS->setVisible(hk);
    radioButtonHZ->setVisible(hk);
    comboBoxLimitPriceType->setVisible(hk);
    labelForecastEarn->setVisible(!hk);
    label_4->setVisible(!hk);
    labelHold->setText(hk ? QStringLiteral("持仓成本价：-") : QStringLiteral("折价持仓：-"));
}

// Gains are red and losses green, as is usual on Chinese markets. An earn of -3.5 shows as "-3.50"
// in green. NaN is tested first because it fails both comparisons below and would otherwise leave
// the old estimate on screen.
void SingleTradePanel::showForecastEarn(double earn)
{
    if (std::isnan(earn)) {
        // the worker could not price the basket
        labelForecastEarn->setStyleSheet(QString());
        labelForecastEarn->setText(QStringLiteral("-"));
        return;
    }
    // an estimate of exactly nothing leaves the last one standing
    if (earn > 0.0000001)
        labelForecastEarn->setStyleSheet(QStringLiteral("color:rgb(255,0,30);"));
    else if (earn < -0.0000001)
        labelForecastEarn->setStyleSheet(QStringLiteral("color:rgb(0,128,0);"));
    else
        return;
    labelForecastEarn->setText(QString::number(earn, 'f', 2));
}

// Expects a whole number as text, as a decimal point would be counted like a digit. Commas go in
// from the right, so the positions further left stay valid: "1234567" becomes "1234,567" and then
// "1,234,567".
QString SingleTradePanel::groupThousands(const QString& text)
{
    if (text.isEmpty() || text.length() > 100)
        return text;
    // only the digits are grouped: "-123" stays as it is
    const int start = text.startsWith('-') ? 1 : 0;
    QString grouped = text;
    for (int at = text.length() - 3; at > start; at -= 3)
        grouped.insert(at, ',');
    return grouped;
}

// Fractions of a yuan are cut off. Below ten million the full number is shown, as in 9,999,999;
// from there on it is in units of 10,000 with the remainder dropped, so 12,345,678 shows as
// "1,234万".
QString SingleTradePanel::availableFundText(double available)
{
    const std::int64_t whole = std::int64_t(available);
    if (whole < 10000000)
        return QStringLiteral("可用资金：") + groupThousands(QString::number(whole));
    return QStringLiteral("可用资金：") + groupThousands(QString::number(whole / 10000)) + QStringLiteral("万");
}

// Recalculates the figures from the code, the price box and the account, and does nothing while
// the panel is hidden or the code box empty. Prices count in ten-thousandths here. For a share at
// 12.5 with 31,000 available, p is 125000, raw is 31,000 x 10,000 / 125,000 = 2480, and the
// buyable figure is 2400 after rounding down to lots of 100.
void SingleTradePanel::refreshAccountInfo()
{
    const QString code = editStockCode->text();
    if (!isVisible() || code.isEmpty() || !m_pDataManager)
        return;
    MarketOperate* market = m_pDataManager->marketOperate();
    const QByteArray key = code.toLatin1();
    double price = boxStockPrice->value() * 10000;

    CTZStockAnsFun0301 fund{};
    if (m_accountSource.findRmbFund)
        m_accountSource.findRmbFund(&fund);
    double available = fund.available;
    CTZDCM_struHKStockMarketData hkSnapshot{};
    const bool hasHkSnapshot = market->getHKSnapshot(key.constData(), &hkSnapshot);
    if (m_bIsHk) {
        // The offset 148 is no multiple of eight, so the double may lie unaligned; copying its
        // bytes reads it without relying on alignment.
        std::memcpy(&available, reinterpret_cast<const char*>(&fund) + HkAvailableOffset, sizeof available);
        // The snapshot's market field picks the rate, so the price can be converted only when a
        // snapshot is held.
        if (hasHkSnapshot)
            price *= market->hkExchangeRate(hkSnapshot.market);
    }
    // With no price entered, the last price or else the previous close is used, from the share
    // snapshot first and then from the Hong Kong one. These fields are already in ten-thousandths
    // and need no scaling.
    if (price <= 0) {
        CTZDCM_struStockMarketData snapshot;
        if (market->findSnapshot(key.constData(), &snapshot))
            price = snapshot.last ? snapshot.last : snapshot.preClose;
        else if (hasHkSnapshot)
            price = hkSnapshot.last ? hkSnapshot.last : hkSnapshot.preClose;
    }

    // A price that is still 0 gives a buyable amount of 0 instead of a division by zero.
    const std::int64_t p = std::int64_t(price);
    const std::int64_t raw = p != 0 ? std::int64_t(available * 10000 / double(p)) : 0;
    // a buy goes out in whole lots, funds and ETFs too: the figure is what can be ordered
    m_nBuyable = raw > 0 ? raw / buyLot() * buyLot() : 0;

    CTZStockAnsFun0302 holding{};
    const bool held = m_accountSource.findHolding && m_accountSource.findHolding(key.constData(), &holding);
    // Without a holding the figures are -1 and show as "-", which keeps them apart from a holding
    // of which nothing can be sold.
    m_nSellable = held ? holding.sellable : -1;
    m_nRedeemable = held ? holding.redeemable : -1;

    labelAvailableFund->setText(availableFundText(available));
    labelBuyable->setText(figureText("可买：", m_nBuyable));
    labelSellable->setText(figureText("可卖：", m_nSellable));
    labelPossessHold->setText(figureText("持仓：", holding.holding));
    if (m_bIsHk) {
        // the cost price is stored x 10000; shown as a price with the price box's decimals
        labelHold->setText(QStringLiteral("持仓成本价：")
                           + QString::number(holding.costPrice / 10000.0, 'f', boxStockPrice->decimals()));
    } else {
        labelHold->setText(figureText("折价持仓：", m_nRedeemable));
    }
}

// The Hong Kong round lot if it is known, otherwise 100. The result is never 0, which matters
// because callers divide by it.
std::int64_t SingleTradePanel::buyLot() const
{
    return m_bIsHk && m_nHkUnit > 0 ? m_nHkUnit : 100;
}

// An unknown figure of -1 enters 0, so a click on a label showing "-" empties the amount.
void SingleTradePanel::setAmountFromFigure(std::int64_t figure)
{
    boxEntrustAmount->setValue(figure < 0 ? 0.0 : double(figure));
}

// Buying takes the fraction of the buyable figure and rounds down to whole lots: 10,000 at 1/3
// gives 3333 and then 3300. Selling starts from the sellable figure and follows the rules of the
// security's kind. An unknown figure of -1 comes out as 0, because -0.5 is truncated towards zero.
// Trade types other than 1 and 2 enter 0 as well.
void SingleTradePanel::setAmountByFraction(double fraction)
{
    if (!isVisible())
        return;
    std::int64_t amount = 0;
    if (m_nTradeType == 1) {
        amount = std::int64_t(m_nBuyable * fraction) / buyLot() * buyLot();
    } else if (m_nTradeType == 2) {
        amount = std::int64_t(m_nSellable * fraction);
        const QByteArray key = editStockCode->text().toLatin1();
        STTZ_SecurityCode entry;
        if (!key.isEmpty() && m_pDataManager && m_pDataManager->marketOperate()->findStockCode(key.constData(), &entry)) {
            const std::int32_t group = entry.kind & 0xF0;
            // For these two groups the holding is read again, so the amount cannot exceed what is
            // sellable now even if the figure on the label is older. Without a holding source the
            // zeroed struct brings the amount down to 0.
            if (group == 0x10 || group == 0x20) {
                CTZStockAnsFun0302 holding{};
                if (m_accountSource.findHolding)
                    m_accountSource.findHolding(key.constData(), &holding);
                if (holding.sellable < amount)
                    amount = holding.sellable;
            }
            // Sales are rounded down to hundreds only from 100 upwards, so a small odd amount can
            // still be sold: half of 250 is 125 and becomes 100, while half of 150 is 75 and stays
            // 75.
            if (!keepsOddAmounts(entry.kind) && amount >= 100)
                amount = amount / 100 * 100;
        }
    }
    boxEntrustAmount->setValue(double(amount));
}

// Gives the unit labels their captions and clicks, at the start and whenever the configured units
// change. Old clicks are disconnected first; otherwise one click would also run the handlers of
// earlier units.
void SingleTradePanel::reloadEtfUnits()
{
    std::vector<std::int32_t> units = ConfigManager::instance()->etfUnits();
    // Appending the defaults guarantees the loop below twelve entries. Configured units keep their
    // place in front: three of them are followed by the first nine defaults, and of a list longer
    // than twelve only the first twelve are used.
    if (units.size() != 12)
        units.insert(units.end(), std::begin(DefaultEtfUnits), std::end(DefaultEtfUnits));
    for (int i = 0; i < 12; ++i) {
        const std::int32_t value = units[size_t(i)];
        // only the clicks: the style sheet's own hooks on the label stay
        disconnect(unitLabels[i], &ClickableLabel::clicked, nullptr, nullptr);
        unitLabels[i]->setText(QStringLiteral("%1万").arg(value));
        // The value is captured by copy and widened to 64 bits before the multiplication, so a
        // large unit does not overflow: 500 enters 5,000,000.
        connect(unitLabels[i], &ClickableLabel::clicked, this,
                [this, value] { boxEntrustAmount->setValue(double(std::int64_t(value) * 10000)); });
    }
    for (int i = 0; i < 4; ++i) {
        // The fraction clicks are connected here too, so they need the same disconnect to keep a
        // reload from doubling them.
        disconnect(fractionLabels[i], &ClickableLabel::clicked, nullptr, nullptr);
        const double fraction = Fractions[i].value;
        connect(fractionLabels[i], &ClickableLabel::clicked, this, [this, fraction] { setAmountByFraction(fraction); });
    }
}

// One attempt of the poll begun in setDataManager. Both tables must be available, or nothing is
// set and the poll goes on; true ends it, so the word list is built once. An entry reads as code,
// two spaces, name.
bool SingleTradePanel::loadCodeCompleter()
{
    MarketOperate* market = m_pDataManager->marketOperate();
    std::vector<STTZ_SecurityCode> stocks;
    std::vector<STTZ_SecurityCode> hk;
    if (!market->stockCodeTable(stocks) || !market->hkCodeTable(hk))
        return false;   // asked again at the next tick
    QStringList words;
    words.reserve(int(stocks.size() + hk.size()));
    for (const std::vector<STTZ_SecurityCode>* table : {&stocks, &hk}) {
        for (const STTZ_SecurityCode& entry : *table)
            words << fieldText(entry.code, sizeof entry.code) + QStringLiteral("  ") + fieldText(entry.name, sizeof entry.name);
    }
    editStockCode->setWordList(words);
    return true;
}

// Takes a price clicked on the board. The bytes are a raw snapshot record whose type follows from
// m_bIsHk, so a record of another size is ignored, and so is one whose code differs from the box.
// That way a board still showing the previous security cannot price this order.
void SingleTradePanel::setPriceFromBoard(QByteArray stockHQ, int priceType)
{
    if (!isVisible())
        return;
    const QString code = editStockCode->text();
    std::int64_t price = 0;
    int decimals = 0;
    if (m_bIsHk) {
        CTZDCM_struHKStockMarketData record;
        if (stockHQ.size() != int(sizeof record))
            return;
        std::memcpy(&record, stockHQ.constData(), sizeof record);
        if (fieldText(record.code, sizeof record.code) != code)
            return;
        price = CTZ_MarketManager::GetHKStockMarketPrice(&record, priceType, 0, 1, 0, "EQTY");
        decimals = record.decimals;
    } else {
        CTZDCM_struStockMarketData record;
        if (stockHQ.size() != int(sizeof record))
            return;
        // Copied into a local record because the bytes of a QByteArray need not be aligned for the
        // struct.
        std::memcpy(&record, stockHQ.constData(), sizeof record);
        if (fieldText(record.code, sizeof record.code) != code)
            return;
        price = CTZ_MarketManager::GetStockMarketPrice(&record, priceType, 0, 1, 0, 0.0, 0);
        decimals = record.decimals;
    }
    // Decimals go before the value, which the box would otherwise round to its old setting. A
    // record without decimals gets three.
    boxStockPrice->setDecimals(decimals > 0 ? decimals : 3);
    boxStockPrice->setValue(price / 10000.0);
}

// Shows one message at a time: while one is open, a further call shows nothing and returns
// ButtonCancel, so a question asked then counts as declined. The panel's button bits are
// translated to Qt's and the answer back; any result but Ok, such as closing the box, counts as
// cancel.
int SingleTradePanel::showPanelMessage(QWidget* parent, const QString& text, int buttons)
{
    if (s_bPanelMessageOpen)
        return ButtonCancel;
    s_bPanelMessageOpen = true;
    const int qtButtons = ((buttons & ButtonOk) ? int(QMessageBox::Ok) : 0)
                          | ((buttons & ButtonCancel) ? int(QMessageBox::Cancel) : 0);
    const int result = PromptBox::exec(parent, text, qtButtons);
    s_bPanelMessageOpen = false;
    return result == QMessageBox::Ok ? ButtonOk : ButtonCancel;
}

// Registers the window again under its trade type and applies the code, since a code set while the
// panel was hidden was put in the box but not looked up.
void SingleTradePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_nTradeType >= 0 && m_nTradeType <= 2)
        registerWindow(m_nTradeType);
    applyStockCode();
}

// Returning true ends the handling of a message. A snapshot that onStockSnapshot does not use goes
// on to QWidget, while a trade answer with a payload is taken here whatever it contains.
bool SingleTradePanel::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType == "windows_generic_MSG" && msg) {
        if (msg->message == WM_STOCK_SNAPSHOT && onStockSnapshot(msg))
            return true;
        if (msg->message == WM_TRADE_ANSWER && msg->wParam) {
            onEntrustAnswer(msg);
            return true;
        }
    }
    return QWidget::nativeEvent(eventType, message, result);
}

// Fills the price once for a code that had no snapshot when it was applied. After that
// m_bPriceFilled keeps further snapshots from overwriting a price the trader may have edited.
bool SingleTradePanel::onStockSnapshot(const MSG* msg)
{
    if (m_bPriceFilled || !msg->wParam)
        return false;
    // the sender's copy is ours until the message is handled
    std::memcpy(&m_snapshot, reinterpret_cast<const void*>(msg->wParam), sizeof m_snapshot);
    const QString code = editStockCode->text();
    if (code.isEmpty()) {
        boxStockPrice->setValue(0);
        return false;
    }
    // a snapshot of a code asked for earlier must not price the code in the box
    if (fieldText(m_snapshot.code, sizeof m_snapshot.code) != code)
        return false;
    // Set only after the code has matched, so a late snapshot of another code does not use up the
    // one fill.
    m_bPriceFilled = true;
    boxStockPrice->setDecimals(m_snapshot.decimals > 0 ? m_snapshot.decimals : 2);
    boxStockPrice->setValue(defaultPrice(m_snapshot));
    refreshAccountInfo();
    return true;
}

void SingleTradePanel::onEntrustAnswer(const MSG* msg)
{
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    // The tests run from left to right, so the entrust answer is fetched only for a message with
    // the right id, and the pointer and count are checked before they are used.
    if (head.id != EntrustAnswerId || GetEntrustAns(head.requestKey) <= 0 || !m_pEntrustAns || m_nEntrustAnsCount <= 0)
        return;
    // Works on a copy, so the loop below does not depend on m_pEntrustAns staying unchanged while
    // message boxes are open.
    const std::vector<CTZStockAnsFun0200> answers(m_pEntrustAns, m_pEntrustAns + m_nEntrustAnsCount);
    if (m_pDataManager && m_pDataManager->tradeOperate())
        m_pDataManager->tradeOperate()->logEntrustAnswers(answers.data(), int(answers.size()));
    // The switch governs only the message boxes; the answers have been logged by this point either
    // way.
    if (!ConfigManager::instance()->functionSwitch(3))
        return;
    if (head.result == 0)
        showPanelMessage(this, QStringLiteral("股票委托成功！"), ButtonOk);
    // Reports the entries that failed with a text of their own. If the answer as a whole
    // succeeded, the text stands alone; otherwise the failure heading goes in front of it.
    for (const CTZStockAnsFun0200& answer : answers) {
        const QString text = fieldText(answer.message, sizeof answer.message);
        if (answer.result != -1 || text.isEmpty())
            continue;
        showPanelMessage(this, head.result == 0 ? text : QStringLiteral("股票委托失败：") + text, ButtonOk);
    }
}

// Checks what the panel can judge itself and hands the order over; side 1 buys and 2 sells. The
// amount is not checked here: complaints about it come back through the result signals joined in
// connectResults.
void SingleTradePanel::onSendClicked(int side)
{
    if (!m_pDataManager || !m_spSender)
        return;
    TradeOperate* trade = m_pDataManager->tradeOperate();
    MarketOperate* market = m_pDataManager->marketOperate();
    if (CTZ_TradeManager::CheckTradeServerLinkStatus(trade->tradeServerId()) == 0) {
        showPanelMessage(this, QStringLiteral("交易服务器尚未连接,不允许进行交易！"), ButtonOk);
        return;
    }
    // A missing market link only asks for confirmation, unlike a missing trade link, which refuses
    // the order. If another panel message is open, the question returns cancel and the order is
    // dropped.
    if (CTZ_MarketManager::CheckMarketServerLinkStatus(market->marketServerId()) == 0
        && showPanelMessage(this, QStringLiteral("现货行情服务器尚未连接,是否继续委托下单?"), ButtonOk | ButtonCancel)
               != ButtonOk)
        return;
    if (side != 1 && side != 2) {
        showPanelMessage(this, QStringLiteral("不支持该交易类型"), ButtonOk);
        return;
    }
    // The small addend makes up for binary fractions: 8.29 times 10,000 could land just under
    // 82,900, and the cast would cut it to 82,899. The lowest price that passes the test below is
    // one ten-thousandth.
    SingleOrderContext order;
    // prices and amounts in 64 bits: the boxes go beyond what 32 bits hold
    order.price = std::int64_t((boxStockPrice->value() + 0.000001) * 10000);
    if (order.price < 1) {
        showPanelMessage(this, QStringLiteral("委托价格[%1]必须大于0").arg(order.price), ButtonOk);
        boxStockPrice->setFocus();
        return;
    }
    order.amount = std::int64_t(boxEntrustAmount->value());
    order.side = side;
    order.unconfirmed = boxOrderUnconfirm->isChecked();
    order.adaptive = checkBoxSell->isChecked();
    order.code = editStockCode->text().toLocal8Bit();
    order.name = win32::toGbk(labelStockName->text());
    order.isHk = m_bIsHk;
    order.hkUnit = m_nHkUnit;
    order.hkExchange = m_nHkExchange;
    order.hkPriceKind = m_nHkPriceKind;
    std::shared_ptr<SingleOrderSender> sender = m_spSender;
    // The task takes the order by value, so edits made in the boxes after the click do not change
    // an order already handed over.
    market->handOver([sender, order] { sender->sendOrders(order); });
}

// Called by the forecast timer and by price changes. Hidden panels and codes that are no ETF ask
// for nothing. The price is the one in the box at this moment, and the answer arrives later in
// showForecastResult.
void SingleTradePanel::requestForecast()
{
    if (!isVisible() || !m_pDataManager || !m_spSender)
        return;
    const QString code = editStockCode->text();
    MarketOperate* market = m_pDataManager->marketOperate();
    if (code.isEmpty() || !market->isEtfCode(code.toLatin1().constData()))
        return;
    ForecastContext forecast;
    forecast.code = code.toLatin1();
    forecast.price = boxStockPrice->value();
    std::shared_ptr<SingleOrderSender> sender = m_spSender;
    market->handOver([sender, forecast] { sender->forecastEarn(forecast); });
}

// Null until setDataManager has been given a data manager and the sender exists.
OperateHelper* SingleTradePanel::orderResults() const
{
    return m_spSender ? m_spSender->results() : nullptr;
}

// Joins the sender's results to messages and then moves the focus to the box the trader has to
// correct: the code box for the first result, the amount box for those about amounts.
void SingleTradePanel::connectResults(OperateHelper* helper)
{
    if (!helper)
        return;
    connect(helper, &OperateHelper::showForcastEarnResult, this, &SingleTradePanel::showForecastResult);
    connect(helper, &OperateHelper::entrustOrderResult1, this, [this](const QString& text) {
        showPanelMessage(this, text, ButtonOk);
        editStockCode->setFocus();
    });
    connect(helper, &OperateHelper::entrustOrderResult2, this, [this](qlonglong amount) {
        showAmountMessage(QStringLiteral("买入下单数量[%1]必须为100整数倍").arg(amount));
    });
    connect(helper, &OperateHelper::entrustOrderResult3, this, [this](const QString& text) {
        showPanelMessage(this, text, ButtonOk);
        // The focus depends on the wording, so these texts must match the ones the sender emits; a
        // text changed on one side only would still be shown but leave the focus where it was.
        if (text == QStringLiteral("请输入正确的委托数量！") || text.startsWith(QStringLiteral("科创板买入下单数量")))
            boxEntrustAmount->setFocus();
    });
    // Runs when the sender reports back, not at the click. A negative key stands for a failed
    // send.
    connect(helper, &OperateHelper::entrustOrderResult4, this, [this](qlonglong key) {
        if (key < 0)
            showPanelMessage(this, QStringLiteral("发送委托失败!"), ButtonOk);
        if (boxOrderClear->isChecked())
            boxEntrustAmount->setValue(0);
        boxEntrustAmount->setFocus();
    });
    connect(helper, &OperateHelper::entrustOrderResult5, this, [this](qlonglong unit) {
        showAmountMessage(QStringLiteral("买入股数须为%1的整数倍！").arg(unit));
    });
}

// The focus is moved after the message has been closed, so the trader can retype the amount at
// once.
void SingleTradePanel::showAmountMessage(const QString& text)
{
    showPanelMessage(this, text, ButtonOk);
    boxEntrustAmount->setFocus();
}

// An empty result makes the gap unknown, so its label shows "-" and a click on it enters 0.
// Otherwise earn may still be NaN, which showForecastEarn prints as "-". The gap is printed as it
// is, so a negative one is visible, though clicking it enters 0.
void SingleTradePanel::showForecastResult(bool empty, double earn, qlonglong gap)
{
    if (empty) {
        showForecastEarn(0);
        labelLack->setText(QStringLiteral("库存缺口：-"));
        m_nInventoryGap = -1;
        return;
    }
    showForecastEarn(earn);
    labelLack->setText(QStringLiteral("库存缺口：") + QString::number(gap));
    m_nInventoryGap = gap;
}
