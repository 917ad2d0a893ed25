/*
 * Loads a basket, prices it against market snapshots and turns it into orders that open a new
 * combination position. The basket comes from an ETF code, the basket manager or a workbook; each
 * route fills m_items, requests a snapshot and ends in refreshPricing. Answers arrive as window
 * messages in nativeEvent, and a timer prices again while the tab is visible. Pricing and orders
 * work from m_settings, so ReadOrderSettings has to run after a control changes. m_importRunning
 * and m_listRefilling keep handlers quiet while code itself changes the controls. The adjust
 * window shares this through Variant and the virtual onTradeButton.
 */
#include "spreadbook/tabs/TZ_BasketTrade.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "include/AnswerHead.h"
#include "include/ETFRecords.h"
#include "include/MarketTypes.h"
#include "include/SnapshotRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/listkeeper/CBasketCodeTable.h"
#include "platform/listkeeper/ListKeeper.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "quotefeed/TZDCMarketApi.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/common/HeldBackNotes.h"
#include "spreadbook/import/BasketSheet.h"
#include "spreadbook/import/WorkbookReader.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

namespace comb {

namespace {

constexpr int kHoldingsAnswer = 110302;
// Serves both as the length limit of the code field and as the length at which OnBasketCodeChanged
// starts loading.
constexpr int kEtfCodeLength = 6;
constexpr int kTradeableMarketType = 100;
// The mode in which a basket brings its own directions is recognised by this text alone, see
// basketDefinedShown, so code that enters the mode has to put exactly this entry into the box.
const char* const kOwnDirections = "自设方式";

QLabel* addLabel(QHBoxLayout* row, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(name);
    row->addWidget(label);
    return label;
}

QComboBox* makeCombo(QComboBox* box, const char* name, int minimumWidth)
{
    box->setObjectName(name);
    box->setMinimumSize(minimumWidth, 25);
    box->setView(new QListView(box));
    return box;
}

QCheckBox* makeCheck(const char* name, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text));
    box->setObjectName(name);
    return box;
}

QHBoxLayout* addRow(QVBoxLayout* parent, const char* name, int spacing = 6)
{
    auto* row = new QHBoxLayout;
    row->setObjectName(name);
    row->setSpacing(spacing);
    parent->addLayout(row);
    return row;
}

void addStretch(QHBoxLayout* row)
{
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// Copies a source record's code (at most 23 characters) and name (at most 39 bytes, cut on a
// character boundary) into a zero-filled item that takes part.
BasketItemRecord makeItem(const char* code, std::size_t codeField, const char* name, int nameField,
                          std::int64_t quantity, int direction)
{
    BasketItemRecord item;
    std::memset(&item, 0, sizeof item);
    item.takePart = 1;
    // The source field may be full without a terminating zero, so two bounds apply: reading stops
    // at codeField, and the last byte of item.code is left as the zero from memset.
    std::strncpy(item.code, code, std::min(codeField, sizeof item.code - 1));
    win32::copyGbk(item.name, int(sizeof item.name), name, nameField);
    item.sampleQuantity = quantity;
    item.direction = direction;
    return item;
}

} // namespace

TZ_BasketTrade::TZ_BasketTrade(QWidget* parent) : TZ_BasketTrade(parent, Variant::Trade)
{
}

TZ_BasketTrade::TZ_BasketTrade(QWidget* parent, Variant variant) : CombTradeTab(parent), m_variant(variant)
{
    setAttribute(Qt::WA_StyledBackground);
    buildLayout();
    // The controls are connected before the lists are filled, because choosing the first direction
    // has to reach OnEntrustTypeChanged, which gives the button its look. The pricing handlers
    // that run as well only post an empty sample list while there are no items.
    connectControls();

    // Called directly, because a box that starts unchecked sends no toggled signal. It hides the
    // basket list and makes the code field the source.
    OnSelfBasketToggled(false);
    fillChoiceLists();
    m_lineEditBasket->setMaxLength(kEtfCodeLength);
    ResetBasket();

    if (m_variant == Variant::Adjust) {
        // no fund account is shown here and nothing is retried without an account
        if (GetTradeAccountInfo())
            ReqHoldData(win32::handleOf(this));
    } else if (GetTradeAccountInfo()) {
        loadTradeAccount();
    } else {
        // The account may not be there yet when the window is made, so it is looked for every 500
        // ms until timerEvent finds it and stops the timer.
        m_accountTimer.start(500, this);
    }
    if (GetMarketAccountInfo()) {
        ReqMarketCodeTable(win32::handleOf(this));
        GetMarketCodeTable();
    }
    m_refreshTimer.start(3000, this);
    m_codeTableTimer.start(500, this);
}

TZ_BasketTrade::~TZ_BasketTrade()
{
    // The basket list and detail come from the basket manager and go back through its release
    // call, while the request list was made here with new[] and is deleted here.
    releaseBasketList();
    releaseBasketDetail();
    delete[] m_pReqList;
    m_pReqList = nullptr;
    m_nReqListCount = 0;
    m_nReqListCapacity = 0;
    m_refreshTimer.stop();
    m_codeTableTimer.stop();
    m_accountTimer.stop();
}

void TZ_BasketTrade::buildLayout()
{
    // Both variants share this layout, but the account row, the import button, the percentage row
    // and the stock switch are made for the trade variant only. Code that runs in both variants
    // tests those pointers first.
    const bool trade = m_variant == Variant::Trade;
    const char* const name = trade ? "TZ_BasketTrade" : "TZ_BasketAdjust";
    setObjectName(name);
    setWindowTitle(QString::fromLatin1(name));
    resize(trade ? 400 : 396, 375);
    setMinimumSize(0, 375);
    // 16777215 is Qt's own upper limit for a widget's size, so the width is free while the height
    // is fixed at 375.
    setMaximumSize(16777215, 375);
    auto* layout = new QVBoxLayout(this);
    m_layout = layout;
    layout->setObjectName("verticalLayout");
    layout->setSpacing(trade ? 8 : 5);
    layout->setContentsMargins(15, 5, 15, 0);

    QHBoxLayout* row = nullptr;
    if (trade) {
        row = addRow(layout, "horizontalLayout_2", 0);
        auto* account = new QHBoxLayout;
        account->setObjectName("horizontalLayout");
        account->setSpacing(6);
        account->setContentsMargins(0, 10, 0, 0);
        row->addLayout(account);
        addLabel(account, "labelFundAccount", "资金账号：");
        m_labelFundAccountName = addLabel(account, "labelFundAccountName", "-");
        m_labelFundAccountName->setMinimumWidth(100);
        addStretch(row);
        m_btnImportBasket = new QPushButton(QStringLiteral("导入篮子"));
        m_btnImportBasket->setObjectName("btnImportBasket");
        m_btnImportBasket->setFixedSize(75, 25);
        row->addWidget(m_btnImportBasket);
    }

    row = addRow(layout, "horizontalLayout_3");
    addLabel(row, "labelSelectBasket", "选择篮子：");
    m_cmbSelectBasket = new TZ_QComboBox;
    row->addWidget(makeCombo(m_cmbSelectBasket, "cmbSelectBasket", 100));
    m_lineEditBasket = new QLineEdit;
    m_lineEditBasket->setObjectName("lineEditBasket");
    m_lineEditBasket->setFixedSize(100, 25);
    m_lineEditBasket->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_lineEditBasket->setMaxLength(kEtfCodeLength);
    row->addWidget(m_lineEditBasket);
    m_checkSelfBasket = makeCheck("checkSelfBasket", "自建篮子");
    row->addWidget(m_checkSelfBasket);
    addStretch(row);

    row = addRow(layout, "horizontalLayout_4");
    addLabel(row, "labelEntrustType", "委托方式：");
    m_cmbEntrustType = makeCombo(new QComboBox, "cmbEntrustType", 100);
    row->addWidget(m_cmbEntrustType);
    addStretch(row);

    row = addRow(layout, "horizontalLayout_5");
    addLabel(row, "labelEntrustPrice", "委托价格：");
    m_cmbEntrustPrice = makeCombo(new QComboBox, "cmbEntrustPrice", 100);
    row->addWidget(m_cmbEntrustPrice);
    m_cmbFloatPrice = makeCombo(new QComboBox, "cmbFloatPrice", 65);
    row->addWidget(m_cmbFloatPrice);
    addStretch(row);

    row = addRow(layout, "horizontalLayout_6");
    addLabel(row, "labelEntrustAmount", "篮子份数：");
    m_cmbEntrustAmount = makeCombo(new QComboBox, "cmbEntrustAmount", 100);
    m_cmbEntrustAmount->setEditable(true);
    row->addWidget(m_cmbEntrustAmount);
    addLabel(row, "labelUnit", "份");
    addStretch(row);

    if (trade) {
        row = addRow(layout, "horizontalLayout_7");
        m_checkEntrustCondition = makeCheck("checkEntrustCondition", "按可交易数百分比交易");
        row->addWidget(m_checkEntrustCondition);
        m_cmbEntrustPercent = makeCombo(new QComboBox, "cmbEntrustPercent", 65);
        m_cmbEntrustPercent->setEditable(true);
        row->addWidget(m_cmbEntrustPercent);
        addLabel(row, "labelPercent", "%");
        addStretch(row);
    }

    row = addRow(layout, "horizontalLayout_8");
    row->setContentsMargins(0, trade ? 10 : 5, 0, trade ? 15 : 10);
    addStretch(row);
    // The text is state as well as a caption: setTradeLook changes it with the direction and
    // confirmOrder reads it back.
    m_btnTrade = new QPushButton(QStringLiteral("买入"));
    m_btnTrade->setObjectName("btnTrade");
    m_btnTrade->setMinimumSize(85, 42);
    row->addWidget(m_btnTrade);
    addStretch(row);

    row = addRow(layout, "horizontalLayout_9");
    addLabel(row, "labelEntrustMoney", "委托金额：");
    m_labelEntrustMoneyValue = addLabel(row, "labelEntrustMoneyValue", "-");
    m_labelEntrustMoneyValue->setMinimumWidth(70);
    addLabel(row, "labelEntrustPos", "委托样本：");
    m_labelEntrustPosValue = addLabel(row, "labelEntrustPosValue", "-");
    addStretch(row);

    row = addRow(layout, "horizontalLayout_10");
    addLabel(row, "labelPosCount", "样本数：");
    m_labelPosCountValue = addLabel(row, "labelPosCountValue", "-");
    addLabel(row, "labelHighLimit", "涨停：");
    m_labelHighLimitValue = addLabel(row, "labelHighLimitValue", "-");
    addLabel(row, "labelLowLimit", "跌停：");
    m_labelLowLimitValue = addLabel(row, "labelLowLimitValue", "-");
    addLabel(row, "labelStop", "停牌：");
    m_labelStopValue = addLabel(row, "labelStopValue", "-");

    row = addRow(layout, "horizontalLayout_11");
    if (trade) {
        m_checkUseSave = makeCheck("checkUseSave", "使用库存");
        row->addWidget(m_checkUseSave);
    }
    m_checkHighLimitUnSell = makeCheck("checkHighLimitUnSell", "涨停不卖");
    row->addWidget(m_checkHighLimitUnSell);
    m_checkLowLimitUnBuy = makeCheck("checkLowLimitUnBuy", "跌停不买");
    row->addWidget(m_checkLowLimitUnBuy);

    // the adjust window adds its tip row above this spacer
    layout->addItem(new QSpacerItem(20, trade ? 17 : 16, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void TZ_BasketTrade::connectControls()
{
    // An import checks this box itself. Without the guard OnSelfBasketToggled would then reload
    // the stored baskets over the imported one.
    connect(m_checkSelfBasket, &QCheckBox::toggled, this, [this](bool checked) {
        if (!m_importRunning)
            OnSelfBasketToggled(checked);
    });
    connect(m_cmbSelectBasket, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (!m_importRunning && !m_listRefilling)
            OnBasketSelected(index);
    });
    // The refill leaves entry 0 current without calling the handler. Going back to the former
    // index is not silenced: index 2 is a change from 0 and loads that basket again through
    // OnBasketSelected, while index 0 is no change and sends nothing.
    connect(m_cmbSelectBasket, &TZ_QComboBox::clicked, this, [this] {
        LoadBasketList();
        m_cmbSelectBasket->setCurrentIndex(m_currentBasket);
    });
    connect(m_lineEditBasket, &QLineEdit::textChanged, this, [this](const QString& text) { OnBasketCodeChanged(text); });
    connect(m_cmbEntrustType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { OnEntrustTypeChanged(index); });
    if (m_btnImportBasket)
        connect(m_btnImportBasket, &QPushButton::clicked, this, [this] { OnBtnImportBasket(); });
    // The button is dead during an import, when the items and the controls may not belong together
    // yet. Going through onTradeButton lets the adjust window use the same button for its own
    // orders.
    connect(m_btnTrade, &QPushButton::clicked, this, [this] {
        if (!m_importRunning)
            onTradeButton();
    });
    connect(m_cmbEntrustPrice, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { refreshPricing(); });
    connect(m_cmbFloatPrice, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { refreshPricing(); });
    connect(m_cmbEntrustAmount, &QComboBox::currentTextChanged, this, [this] { refreshPricing(); });
    if (m_checkUseSave)
        connect(m_checkUseSave, &QCheckBox::toggled, this, [this] { refreshPricing(); });
}

void TZ_BasketTrade::fillChoiceLists()
{
    fillDirections(1);
    m_cmbEntrustPrice->addItems(priceKindChoices());
    // The starting choices for the price and the float are positions in lists made elsewhere; a
    // new order of those lists changes the defaults here.
    m_cmbEntrustPrice->setCurrentIndex(1);
    m_cmbFloatPrice->addItems(floatChoices());
    m_cmbFloatPrice->setCurrentIndex(5);
    m_cmbEntrustAmount->addItems(copiesChoices());
    m_cmbEntrustAmount->setCurrentIndex(0);
    if (m_cmbEntrustPercent) {
        m_cmbEntrustPercent->addItems(percentChoices());
        m_cmbEntrustPercent->setCurrentText(QStringLiteral("100"));
    }
}

void TZ_BasketTrade::setTradeLook(Look look)
{
    const QColor colour = look == Look::Buy    ? kBuyDirectionColour
                          : look == Look::Sell ? kSellDirectionColour
                                               : kBasketDirectionColour;
    // confirmOrder compares this text with "委托" to choose the kind of its box, so a changed
    // caption has to be changed there too.
    m_btnTrade->setText(look == Look::Buy    ? QStringLiteral("买入")
                        : look == Look::Sell ? QStringLiteral("卖出")
                                             : QStringLiteral("委托"));
    m_btnTrade->setStyleSheet(QStringLiteral("color:rgb(%1,%2,%3);font: bold %4px;")
                                  .arg(colour.red())
                                  .arg(colour.green())
                                  .arg(colour.blue())
                                  .arg(22));
}

// Gives the direction list buy and sell again and chooses the given direction; filling makes
// "买入" current first, which gives the button its buy look.
void TZ_BasketTrade::fillDirections(int direction)
{
    m_cmbEntrustType->setEnabled(true);
    // A count other than 2 means a new box or the single entry of a basket with its own
    // directions. Refilling runs OnEntrustTypeChanged, which writes buy into the items still held,
    // so callers clear or rebuild the items afterwards.
    if (m_cmbEntrustType->count() != 2) {
        m_cmbEntrustType->clear();
        m_cmbEntrustType->addItems(directionChoices());
    }
    // Any value but 2 chooses buy, including the 0 that ReadOrderSettings gives when no direction
    // is chosen.
    m_cmbEntrustType->setCurrentIndex(direction == 2 ? 1 : 0);
}

bool TZ_BasketTrade::basketDefinedShown() const
{
    // No flag stores this mode: the count and the text of the single entry are the only record of
    // it.
    return m_cmbEntrustType->count() == 1 && m_cmbEntrustType->itemText(0) == QString::fromUtf8(kOwnDirections);
}

void TZ_BasketTrade::ReadOrderSettings()
{
    const int direction = m_cmbEntrustType->currentIndex();
    // Index 0 becomes 1 (buy), index 1 becomes 2 (sell), and no choice becomes 0. With the
    // basket's own directions the setting is 1, while the items keep the directions they carry.
    m_settings.direction = basketDefinedShown() ? 1 : direction == 0 ? 1 : direction == 1 ? 2 : 0;
    m_settings.priceType = combTools().priceTypeFromIndex(m_cmbEntrustPrice->currentIndex());
    m_settings.fixedPrice = 0;
    m_settings.floatType = combTools().floatTypeFromIndex(m_cmbFloatPrice->currentIndex());
    bool number = false;
    const double copies = m_cmbEntrustAmount->currentText().toDouble(&number);
    // Text that is not a number counts as 0 copies here; confirmOrder reads the field again and
    // refuses it with a message.
    m_settings.copies = number ? copies : 0.0;
    // The adjust window has no stock switch, so its value is 0 there.
    m_settings.windowValue = m_checkUseSave && m_checkUseSave->isChecked() ? 1 : 0;
    std::memset(m_settings.windowBytes, 0, sizeof m_settings.windowBytes);
    // Byte 0 carries the limit-up switch and byte 1 the limit-down switch; the others stay zero.
    m_settings.windowBytes[0] = m_checkHighLimitUnSell->isChecked() ? 1 : 0;
    m_settings.windowBytes[1] = m_checkLowLimitUnBuy->isChecked() ? 1 : 0;
}

void TZ_BasketTrade::ResetBasket()
{
    // Clears the items, the samples shown and the figures, but neither the basket box nor
    // m_currentBasket. Callers that drop the choice set those themselves.
    m_skipped = 0;
    m_items.clear();
    publishNone();
    for (QLabel* label : {m_labelEntrustMoneyValue, m_labelEntrustPosValue, m_labelPosCountValue,
                          m_labelHighLimitValue, m_labelLowLimitValue, m_labelStopValue})
        label->setText(QStringLiteral("-"));
}

void TZ_BasketTrade::publishItems()
{
    // the message carries its own copy: the items change again before the samples tab reads it
    CombModule::postRecordCopy(WM_COMB_SHOW_SAMPLES, m_items);
}

void TZ_BasketTrade::publishNone()
{
    // Zero parameters stand for no samples, so there is no record copy to hand over.
    PostMessage(CombModule::mainWindow(), WM_COMB_SHOW_SAMPLES, 0, 0);
}

void TZ_BasketTrade::refreshPricing()
{
    // With no items the samples tab is emptied and the settings are left as they are; code that
    // needs fresh settings for an empty basket calls ReadOrderSettings itself.
    if (m_items.empty()) {
        publishNone();
        return;
    }
    ReadOrderSettings();
    RefreshBasketInfo();
}

bool TZ_BasketTrade::showMessage(const QString& text, QSize size)
{
    // The text is shown as rich text, so callers escape what comes from data. The result is the
    // user's answer, which linksReady takes as consent to go on.
    return OnMessageBoxWnd(this, QStringLiteral("提示"), text, size, QRect(25, 0, 25, 0), QColor(240, 240, 240));
}

bool TZ_BasketTrade::showImportMessage(const QString& text)
{
    // cell texts, sheet and file names are the file's: shown as they are, never as markup
    QString shown = text.toHtmlEscaped();
    // Line breaks are replaced after the escaping, or the <br> tags would be escaped too and show
    // as text. The box is measured from the unescaped text, because an escape such as &lt; is four
    // characters long but shows as one.
    shown.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return showMessage(shown, BasketSheet::MessageSize(text));
}

int TZ_BasketTrade::marketOfCode(const char* code)
{
    if (!code || !code[0])
        return -1;
    const int index = IsValidCode(code);
    // The index points into the code table, which may not be loaded yet, so the pointer and the
    // count are tested before it is used. An empty code, an unknown code and a missing table all
    // give -1.
    if (index < 0 || !m_pCodeTable || index >= m_nCodeTableCount)
        return -1;
    return m_pCodeTable[index].market;
}

bool TZ_BasketTrade::passesCodeCheck(const QString& code)
{
    // The cheap prefix test comes first: a code that starts with 60 is refused without a lookup,
    // one that starts with 51 or 159 must still be in the code table.
    if (!code.startsWith(QLatin1String("51")) && !code.startsWith(QLatin1String("159")))
        return false;
    return IsValidCode(code.toLatin1().constData()) >= 0;
}

void TZ_BasketTrade::OnSelfBasketToggled(bool checked)
{
    ReadOrderSettings();
    m_cmbSelectBasket->setVisible(checked);
    m_lineEditBasket->setVisible(!checked);
    if (checked) {
        m_basketSource = true;
        // Read before LoadBasketList clears the box; an empty text means that no basket was
        // chosen.
        const QString shown = m_cmbSelectBasket->currentText();
        LoadBasketList();
        if (shown.isEmpty()) {
            ResetBasket();
            // The refill has made its first entry current, so the box is set back to show no
            // choice.
            m_cmbSelectBasket->setCurrentIndex(-1);
            m_currentBasket = -1;
            return;
        }
        if (m_basketList && m_currentBasket >= 0 && m_currentBasket < m_basketCount) {
            const int index = m_currentBasket;
            // Uses the detail loaded when this basket was chosen. The box is then set under the
            // flag, because OnBasketSelected would load and check the same basket again.
            applyDirectionMode(index);
            m_listRefilling = true;
            m_cmbSelectBasket->setCurrentIndex(index);
            m_listRefilling = false;
        } else {
            ResetBasket();
        }
        return;
    }
    m_lineEditBasket->setFocus();
    // Coming from a basket with its own directions, this gives the box buy and sell again. The
    // settings are read once more afterwards because the refill can change the direction.
    fillDirections(m_settings.direction);
    ReadOrderSettings();
    m_basketSource = false;
    const QString code = m_lineEditBasket->text();
    if (code.isEmpty()) {
        ResetBasket();
        return;
    }
    if (!passesCodeCheck(code)) {
        ResetBasket();
        showMessage(QStringLiteral("请输入正确的篮子代码！"));
        return;
    }
    LoadEtfList(code);
    ReqBasketSnapShot();
    refreshPricing();
}

void TZ_BasketTrade::OnBasketCodeChanged(const QString& text)
{
    // Runs at each change of the field. While the code is incomplete the basket is emptied, so
    // items of an earlier code do not stay beside a half-typed new one.
    if (text.size() != kEtfCodeLength) {
        ResetBasket();
        return;
    }
    if (!passesCodeCheck(text)) {
        ResetBasket();
        showMessage(QStringLiteral("请输入正确的篮子代码！"));
        // Clearing the field calls this handler again with an empty text, which only resets the
        // basket once more.
        m_lineEditBasket->clear();
        m_lineEditBasket->setFocus();
        return;
    }
    LoadEtfList(text);
    ReqBasketSnapShot();
    refreshPricing();
}

void TZ_BasketTrade::LoadEtfList(const QString& code)
{
    QByteArray etfCode = code.toLatin1();
    const int market = marketOfCode(etfCode.constData());
    char* head = nullptr;
    char* list = nullptr;
    // The call hands back both buffers through its pointer arguments; either one still null
    // afterwards means that there is no list.
    TZ_DCMarketETFInfo(currentMarketServerId(), etfCode.data(), market, head, list, 0);
    m_items.clear();
    m_skipped = 0;
    ReadOrderSettings();
    if (head && list) {
        CTZMD_struETFRedemptionHead etf;
        // The records are copied out of the byte buffer instead of being read through a cast
        // pointer, so the buffer's alignment does not matter.
        std::memcpy(&etf, head, sizeof etf);
        for (int i = 0; i < etf.componentCount; ++i) {
            CTZMD_struETFRedemptionCodeList component;
            std::memcpy(&component, list + std::size_t(i) * sizeof component, sizeof component);
            // Components without a quantity make no item but are counted, so the sample count
            // shown still includes them: 50 components with 2 at zero give 48 items and m_skipped
            // 2.
            if (component.quantity > 0)
                m_items.push_back(makeItem(component.code, sizeof component.code, component.name,
                                           int(sizeof component.name), component.quantity, m_settings.direction));
            else
                ++m_skipped;
        }
        publishNone();
    } else {
        showMessage(QStringLiteral("无法获取ETF清单数据！"));
        m_lineEditBasket->setFocus();
        m_lineEditBasket->end(false);
    }
    void* released = head;
    // Both buffers are handed back whether or not the list was usable, and only after the
    // components have been copied into m_items.
    TZ_MarketReleaseData(released, true);
    released = list;
    TZ_MarketReleaseData(released, true);
}

void TZ_BasketTrade::releaseBasketList()
{
    // Pointers to entries inside the list end here, which is why they are worked out again from
    // m_basketList and an index after each load.
    TZMGR_ReleasePtr(m_basketList, true);
    m_basketCount = 0;
}

void TZ_BasketTrade::releaseBasketDetail()
{
    TZMGR_ReleasePtr(m_detail, true);
    m_detailCount = 0;
}

void TZ_BasketTrade::LoadBasketList()
{
    // Clearing the box and adding the first entry both change its current index; the flag keeps
    // OnBasketSelected from taking these for the user's choices. The first entry is current at the
    // end, so callers set the index they want.
    m_listRefilling = true;
    m_cmbSelectBasket->clear();
    releaseBasketList();
    TZMGR_GetBasketList(m_basketList, m_basketCount);
    if (m_basketList && m_basketCount > 0) {
        for (int i = 0; i < m_basketCount; ++i)
            m_cmbSelectBasket->addItem(basketName(i));
    } else {
        releaseBasketList();
    }
    m_listRefilling = false;
}

QString TZ_BasketTrade::basketName(int index) const
{
    if (!m_basketList || index < 0 || index >= m_basketCount)
        return QString();
    // Steps in bytes by BASKET_ENTRY_SIZE, while other methods step by m_basketList + index. Both
    // reach the same entry only as long as that constant equals the size of BasketEntry.
    const char* entry = reinterpret_cast<const char*>(m_basketList) + std::size_t(index) * BASKET_ENTRY_SIZE;
    return win32::fromGbk(entry + offsetof(BasketEntry, name), int(sizeof(BasketEntry::name)));
}

bool TZ_BasketTrade::LoadBasketDetail(int index)
{
    // The index must lie within the list; OnBasketSelected checks it before the call. On false the
    // detail has been released again and the user has been told why.
    releaseBasketDetail();
    const BasketEntry* entry = m_basketList + index;
    TZMGR_GetBasketDetail(entry, m_detail, m_detailCount);
    // the name goes into rich text: it is data, never markup
    const QString name = basketName(index).toHtmlEscaped();
    if (!m_detail || m_detailCount <= 0) {
        showMessage(QStringLiteral("你选择的篮子:【 %1 】<br><br>无样本股数量<br>请重新选择篮子！").arg(name),
                    QSize(280, 200));
        releaseBasketDetail();
        return false;
    }
    bool anyQuantity = false;
    // One sample with a quantity is enough. The samples at zero stay in the detail and are skipped
    // later by BuildBasketItems.
    for (int i = 0; i < m_detailCount && !anyQuantity; ++i)
        anyQuantity = m_detail[i].quantity > 0;
    if (!anyQuantity) {
        showMessage(QStringLiteral("你选择的篮子:【 %1 】<br><br>样本数量全部为0<br>请重新选择篮子！").arg(name),
                    QSize(280, 200));
        releaseBasketDetail();
        return false;
    }
    return true;
}

void TZ_BasketTrade::OnBasketSelected(int index)
{
    if (index < 0) {
        m_currentBasket = -1;
        return;
    }
    if (!m_basketList || index >= m_basketCount)
        return;
    // The flag silences OnBasketSelected, which would otherwise record the -1, so m_currentBasket
    // is set here by hand.
    auto dropChoice = [this] {
        m_listRefilling = true;
        m_cmbSelectBasket->setCurrentIndex(-1);
        m_listRefilling = false;
        m_currentBasket = -1;
    };
    if (!LoadBasketDetail(index)) {
        ResetBasket();
        dropChoice();
        return;
    }
    const BasketEntry* entry = m_basketList + index;
    int* types = nullptr;
    int typeCount = 0;
    TZMGR_GetMarketType(entry, types, typeCount);
    // The basket must have exactly one market type and it must be the tradeable one. The answer is
    // kept in a bool because the array is released before it is used.
    const bool tradeable = types && typeCount == 1 && types[0] == kTradeableMarketType;
    TZMGR_ReleasePtr(types, true);
    if (!tradeable) {
        ResetBasket();
        showMessage(QStringLiteral("篮子中包含不能委托的品种，请重新设置篮子！"), QSize(360, 150));
        dropChoice();
        return;
    }
    if (combTools().basketHasUnorderableItem(reinterpret_cast<const char*>(m_detail), m_detailCount)) {
        ResetBasket();
        dropChoice();
        showMessage(QStringLiteral("篮子设置的委托方式不正确，请重新设置篮子！"), QSize(360, 150));
        return;
    }
    // Set only after all checks have passed, so a refused basket is not left as the current one.
    m_currentBasket = index;
    applyDirectionMode(index);
}

// Basket-defined when the basket carries its own order settings, else window-defined; then
// the items are built in that mode.
void TZ_BasketTrade::applyDirectionMode(int index)
{
    if (TZMGR_IsSetEntrust(m_basketList + index) != 0) {
        // The box is reduced to the one entry and locked. OnEntrustTypeChanged ignores this entry,
        // so the button's look is set here directly.
        m_cmbEntrustType->clear();
        m_cmbEntrustType->addItem(QString::fromUtf8(kOwnDirections));
        m_cmbEntrustType->setCurrentIndex(0);
        m_cmbEntrustType->setEnabled(false);
        setTradeLook(Look::BasketDefined);
        ReadOrderSettings();
        BuildBasketItems(index, DirectionMode::Basket);
        return;
    }
    // The choice is read before the box may be refilled and given back to it, so a window set to
    // sell stays on sell for the next basket. Coming from a basket with its own directions the
    // value read is 1, which gives buy.
    ReadOrderSettings();
    fillDirections(m_settings.direction);
    ReadOrderSettings();
    BuildBasketItems(index, DirectionMode::Window);
}

void TZ_BasketTrade::BuildBasketItems(int index, DirectionMode mode)
{
    ReadOrderSettings();
    // Works from m_detail, not from the index, so the detail has to belong to the basket meant.
    if (!m_detail || m_detailCount <= 0) {
        ResetBasket();
        return;
    }
    m_items.clear();
    m_skipped = 0;
    for (int i = 0; i < m_detailCount; ++i) {
        const BasketDetailRecord& record = m_detail[i];
        // Samples without a quantity are counted in m_skipped, while a sample whose direction
        // comes out as -1 below is dropped without being counted.
        if (record.quantity <= 0) {
            ++m_skipped;
            continue;
        }
        const int direction =
            mode == DirectionMode::Basket ? combTools().directionFromIndex(record.direction) : m_settings.direction;
        if (direction == -1)
            continue;
        m_items.push_back(makeItem(record.code, sizeof record.code, record.name, int(sizeof record.name),
                                   record.quantity, direction));
    }
    Q_UNUSED(index);
    // Empties the samples tab first; refreshPricing then posts the new items, if there are any.
    publishNone();
    ReqBasketSnapShot();
    refreshPricing();
}

void TZ_BasketTrade::OnEntrustTypeChanged(int index)
{
    // the single "自设方式" entry of a basket with its own directions changes nothing
    if ((index != 0 && index != 1) || basketDefinedShown())
        return;
    setTradeLook(index == 0 ? Look::Buy : Look::Sell);
    const int direction = index == 0 ? 1 : 2;
    ReadOrderSettings();
    // The window's direction replaces the direction of all items, which is why a basket with its
    // own directions has to return before this point.
    for (BasketItemRecord& item : m_items)
        item.direction = direction;
    refreshPricing();
}

QString TZ_BasketTrade::chooseImportFile()
{
    // The dialog is a child of this tab, and exec runs an event loop in which the tab can be
    // destroyed along with it. The guarded pointer turns null then, and the code after exec
    // touches no member.
    QPointer<QFileDialog> dialog = new QFileDialog(this);
    dialog->setWindowTitle(tr("选中Excel文件"));
    dialog->setDirectory(QStringLiteral("."));
    dialog->setNameFilter(tr("Excel文件(*.xls *.xlsx)"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    // our own dialog, so that the lock screen can hide it
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The module knows the dialog only while exec runs; it is taken back before the dialog is
    // deleted, so no dead pointer stays behind.
    CombModule::setImportFileDialog(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    CombModule::setImportFileDialog(nullptr);
    if (!dialog)
        return QString();
    const QStringList chosen = dialog->selectedFiles();
    delete dialog;
    return accepted && !chosen.isEmpty() ? chosen.first() : QString();
}

void TZ_BasketTrade::OnBtnImportBasket()
{
    if (m_importRunning)
        return;
    // The tab may be destroyed while the file dialog is open, so this pointer is tested before a
    // member is touched again.
    QPointer<TZ_BasketTrade> alive(this);
    const QString path = chooseImportFile();
    if (!alive || path.isEmpty())
        return;
    // Each return from here on has to clear the flag, or the basket box, the own-basket switch,
    // the trade button and further imports would stay dead.
    m_importRunning = true;
    // the workbook is only read, never opened in a program: no macro or link of it runs
    WorkbookReader reader;
    const bool read = reader.read(path);
    // a code the sheet stored as a number means the code of the table that it lost zeros of
    const auto known = [this](const QString& code) { return IsValidCode(win32::toGbk(code).constData()) >= 0; };
    const BasketSheet::Reading reading = read ? BasketSheet::Read(reader, known) : BasketSheet::Reading();
    if (!read || reading.empty) {
        const QString reason = read ? QStringLiteral("工作簿中没有数据") : reader.error();
        qWarning().noquote() << QStringLiteral("导入篮子失败 %1: %2").arg(path, reason);
        m_importRunning = false;
        const QString text = BasketSheet::FailureMessage(path, reason);
        showImportMessage(text);
        return;
    }
    qDebug().noquote() << QStringLiteral("导入篮子 %1: 由%2读取").arg(path, reader.kind());
    const std::vector<BasketDetailRecord>& records = reading.records;
    // a sheet without a row to import never drops the basket shown
    if (std::none_of(records.begin(), records.end(), [](const BasketDetailRecord& record) { return record.quantity > 0; })) {
        const QString text = BasketSheet::ResultMessage(reading, false);
        showImportMessage(text);
        m_importRunning = false;
        return;
    }
    ResetBasket();
    if (combTools().basketHasUnorderableItem(reinterpret_cast<const char*>(records.data()), int(records.size()))) {
        ResetBasket();
        m_importRunning = false;
        showMessage(QStringLiteral("篮子设置的委托方式不正确，请重新设置篮子！"), QSize(370, 150));
        return;
    }
    // One row with a direction makes the whole basket use its own directions; only when all rows
    // hold -1 does the window's direction apply.
    const bool basketDefined = std::any_of(records.begin(), records.end(),
                                           [](const BasketDetailRecord& record) { return record.direction != -1; });
    if (basketDefined) {
        m_cmbEntrustType->clear();
        m_cmbEntrustType->addItem(QString::fromUtf8(kOwnDirections));
        m_cmbEntrustType->setCurrentIndex(0);
        m_cmbEntrustType->setEnabled(false);
        setTradeLook(Look::BasketDefined);
    } else {
        ReadOrderSettings();
        fillDirections(m_settings.direction);
        // Set directly, because fillDirections sends no signal when the box already shows this
        // direction.
        setTradeLook(m_settings.direction == 2 ? Look::Sell : Look::Buy);
    }
    ReadOrderSettings();
    std::vector<BasketItemRecord> items;
    int skipped = 0;
    for (const BasketDetailRecord& record : records) {
        if (record.quantity <= 0) {
            ++skipped;
            continue;
        }
        const int known = IsValidCode(record.code);
        // The name is taken from the code table by the row's code. A code that is not in the table
        // gives an item with an empty name instead of being dropped.
        const bool named = known >= 0 && m_pCodeTable && known < m_nCodeTableCount;
        const char* name = named ? m_pCodeTable[known].name : "";
        const int nameLength = named ? int(strnlen(name, sizeof m_pCodeTable[known].name)) : 0;
        // The sheet's 0 and 1 become the 1 (buy) and 2 (sell) used by the items; another value
        // becomes 0. Without own directions all rows take the window's choice.
        const int direction = !basketDefined          ? m_settings.direction
                              : record.direction == 0 ? 1
                              : record.direction == 1 ? 2
                                                      : 0;
        items.push_back(makeItem(record.code, sizeof record.code, name, nameLength, record.quantity, direction));
    }
    if (items.empty()) {
        m_skipped = skipped;
        const QString text = BasketSheet::ResultMessage(reading, false);
        showImportMessage(text);
        m_importRunning = false;
        return;
    }
    // the name is the file's, up to its last "."
    const QString fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString name = dot >= 0 ? fileName.left(dot) : fileName;
    // The toggled handler is silenced during an import, so the two fields are switched by hand in
    // the next lines and m_basketSource is set in takeImportedItems.
    m_checkSelfBasket->setChecked(true);
    m_lineEditBasket->hide();
    m_cmbSelectBasket->show();
    m_listRefilling = true;
    m_cmbSelectBasket->clear();
    m_cmbSelectBasket->addItem(name);
    m_cmbSelectBasket->setCurrentIndex(0);
    m_listRefilling = false;
    // The items are moved into the window first. What follows works on the records, so handing the
    // basket to the manager cannot change what is shown here.
    takeImportedItems(std::move(items), skipped);
    keepImportedBasket(name, records, basketDefined);
    const QString text = BasketSheet::ResultMessage(reading, true);
    showImportMessage(text);
    m_importRunning = false;
}

// The basket manager keeps the imported basket for the rest of the run, so that the batch
// adjust and the manager window offer it beside the stored ones.
void TZ_BasketTrade::keepImportedBasket(const QString& name, std::vector<BasketDetailRecord> records, bool basketDefined)
{
    for (BasketDetailRecord& record : records) {
        const int known = IsValidCode(record.code);
        const bool inTable = known >= 0 && m_pCodeTable && known < m_nCodeTableCount;
        // The records are this method's own copy, so filling in the market and the name does not
        // touch the caller's reading. A code outside the table gets -1 and the unknown market type
        // and keeps the name it had.
        record.market = inTable ? m_pCodeTable[known].market : -1;
        record.marketType = inTable ? CBasketCodeTable::MarketTypeOf(m_pCodeTable[known].market, m_pCodeTable[known].kind)
                                    : BASKET_MARKET_UNKNOWN;
        if (inTable)
            win32::copyGbk(record.name, int(sizeof record.name), m_pCodeTable[known].name,
                           int(strnlen(m_pCodeTable[known].name, sizeof m_pCodeTable[known].name)));
        // Without own directions the rows are stored with none, so that a later user of the basket
        // chooses the direction in the window.
        if (!basketDefined)
            record.direction = BASKET_DIRECTION_NONE;
    }
    // A failure is only logged: the import has already reached this window and can be traded from
    // here.
    if (TZMGR_KeepImportedBasket(win32::toGbk(name).constData(), records.data(), int(records.size()), basketDefined) != 0)
        qWarning().noquote() << QStringLiteral("导入的篮子 %1 未能交给篮子管理").arg(name);
}

void TZ_BasketTrade::takeImportedItems(std::vector<BasketItemRecord> items, int skipped)
{
    m_items = std::move(items);
    m_skipped = skipped;
    m_basketSource = true;
    // The imported basket has no entry in m_basketList. This marker makes tradeBasketName take its
    // name from the box instead of the list.
    m_currentBasket = kImportedBasket;
    ReqBasketSnapShot();
    refreshPricing();
}

void TZ_BasketTrade::ReqBasketSnapShot()
{
    // With no items the former request list stays and nothing is sent.
    if (m_items.empty())
        return;
    delete[] m_pReqList;
    const int count = int(m_items.size());
    m_pReqList = new STTZ_SecurityCode[std::size_t(count)];
    // The zeroed entries keep each code terminated, since strncpy below writes at most one byte
    // less than the field.
    std::memset(m_pReqList, 0, std::size_t(count) * sizeof(STTZ_SecurityCode));
    for (int i = 0; i < count; ++i) {
        const BasketItemRecord& item = m_items[std::size_t(i)];
        STTZ_SecurityCode& entry = m_pReqList[i];
        std::strncpy(entry.code, item.code, sizeof entry.code - 1);
        // the request's name field is 32 bytes: the name is cut on a character boundary
        win32::copyGbk(entry.name, int(sizeof entry.name), item.name, int(sizeof item.name));
        // A code that is not in the table goes into the request with market -1.
        entry.market = marketOfCode(item.code);
    }
    m_nReqListCount = count;
    m_nReqListCapacity = count;
    // Lets the next snapshot answer price the basket at once instead of waiting up to three
    // seconds for the timer. It is set before the request goes out, so the answer cannot come
    // first.
    m_priceAfterSnapshot = true;
    ReqMarketSnapShot(win32::handleOf(this));
}

void TZ_BasketTrade::RefreshBasketInfo()
{
    // Until a snapshot has arrived the figures stay as they are, but the items are still published
    // below, so the samples can be seen before they have prices.
    if (!m_items.empty() && m_pSnapShot && m_nSnapShotCount > 0) {
        BasketPricingCounts counts;
        CTZDCM_struStockMarketData* snapshots = reinterpret_cast<CTZDCM_struStockMarketData*>(m_pSnapShot);
        combTools().priceBasketItems(m_items, &snapshots, m_nSnapShotCount, m_pHoldData, m_nHoldDataCount, m_settings,
                                     counts);
        // The amount is shown in units of ten thousand: 1234567 becomes 123.46万.
        m_labelEntrustMoneyValue->setText(QString::number(counts.totalAmount / 10000.0, 'f', 2) +
                                          QStringLiteral("万"));
        m_labelEntrustPosValue->setText(QString::number(counts.withQuantity));
        // Rows skipped for lack of a quantity count as samples: 2 skipped and 48 matched show 50.
        m_labelPosCountValue->setText(QString::number(m_skipped + counts.matched));
        m_labelHighLimitValue->setText(QString::number(counts.limitUp));
        m_labelLowLimitValue->setText(QString::number(counts.limitDown));
        m_labelStopValue->setText(QString::number(counts.suspended));
    }
    publishItems();
}

void TZ_BasketTrade::ActivatePosition(const ArbPositionRecord&)
{
    // Clearing a filled field already resets the basket through its handler; the ResetBasket below
    // covers a field that was empty and a basket from the list.
    m_lineEditBasket->clear();
    m_listRefilling = true;
    m_cmbSelectBasket->setCurrentIndex(-1);
    m_listRefilling = false;
    // Set by hand, because the flag kept OnBasketSelected from seeing the -1.
    m_currentBasket = -1;
    ResetBasket();
    if (m_checkUseSave)
        m_checkUseSave->setChecked(false);
    m_checkHighLimitUnSell->setChecked(false);
    m_checkLowLimitUnBuy->setChecked(false);
}

bool TZ_BasketTrade::OnBasketsChanged()
{
    m_listRefilling = true;
    m_cmbSelectBasket->clear();
    m_listRefilling = false;
    // A basket loaded by its ETF code does not depend on the manager's list and stays. The emptied
    // box makes OnSelfBasketToggled start without a choice later, and a press on it loads the new
    // list.
    if (m_checkSelfBasket->isChecked()) {
        m_currentBasket = -1;
        ResetBasket();
    }
    return true;
}

void TZ_BasketTrade::SetSampleTraded(const char* code, bool notTraded)
{
    if (markSample(code, notTraded))
        RefreshBasketInfo();
}

void TZ_BasketTrade::onSampleToggled(const char* code, bool notTraded)
{
    // a press on the check header marks every sample: the codes are looked up in an index
    // made once for the run (the samples do not change within it), not searched one by one
    if (!code)
        m_runIndex = notTraded ? combTools().sampleIndex(m_items) : CombTools::SampleIndex();
    CombTradeTab::onSampleToggled(code, notTraded);
}

bool TZ_BasketTrade::markSample(const char* code, bool notTraded)
{
    // Within a run over the check header the index finds the sample. Outside a run it is empty and
    // the items are searched directly.
    if (!m_runIndex.empty())
        return combTools().setSampleTraded(m_items, m_runIndex, code, notTraded);
    return combTools().setSampleTraded(m_items, code, notTraded);
}

void TZ_BasketTrade::recomputeMarkedSamples()
{
    RefreshBasketInfo();
}

void TZ_BasketTrade::OnBtnTrade()
{
    QString name;
    // checkedBasketName also reads the controls into m_settings, so the question and the orders
    // below use the same settings.
    if (!linksReady() || !checkedBasketName(name))
        return;
    double percentage = 0;
    // the name goes into rich text: it is data, never markup (a basket named from a file must
    // show as it is written)
    if (!confirmOrder(tr("<br>篮子交易：") + name.toHtmlEscaped(), percentage))
        return;
    std::vector<ComEntrustItem> orders;
    // The orders are built after the answer, from the items as last priced; the timer can have
    // priced them again while the question was open.
    if (pricedOrders(orders, QStringLiteral("成分股没有委托数量，无法下单！"), QSize(290, 150)))
        placePosition(name, percentage, orders);
}

bool TZ_BasketTrade::pricedOrders(std::vector<ComEntrustItem>& orders, const QString& noQuantity, QSize size)
{
    // An empty basket and a basket whose items yield no orders are told apart, because the second
    // needs the caller's own wording.
    if (m_items.empty()) {
        showMessage(QStringLiteral("篮子没有成分股，无法下单！"), QSize(280, 150));
        return false;
    }
    orders = orderItems();
    if (orders.empty()) {
        showMessage(noQuantity, size);
        return false;
    }
    return true;
}

bool TZ_BasketTrade::linksReady()
{
    // A missing trade link refuses the order outright, whereas a missing market link only asks.
    // With the market link up the question is skipped, otherwise the user's answer is the result.
    if (!CTZ_TradeManager::CheckTradeServerLinkStatus(m_nTradeServerId)) {
        showMessage(QStringLiteral("交易服务器尚未连接,不允许进行交易！"), QSize(320, 150));
        return false;
    }
    return CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId)
           || showMessage(QStringLiteral("现货行情服务器尚未连接,是否继续委托下单？"), QSize(370, 150));
}

bool TZ_BasketTrade::checkedBasketName(QString& name)
{
    if (!tradeBasketName(name))
        return false;
    // Callers rely on this reading: confirmOrder and orderItems use m_settings and do not read the
    // direction or price boxes into it again.
    ReadOrderSettings();
    // Only a typed ETF code is looked up in the code table; the name of a listed or imported
    // basket just has to be there.
    if (name.isEmpty() || (!m_basketSource && IsValidCode(name.toLatin1().constData()) < 0)) {
        showMessage(QStringLiteral("请输入正确的篮子代码！"));
        return false;
    }
    return true;
}

bool TZ_BasketTrade::tradeBasketName(QString& name)
{
    if (!m_basketSource) {
        name = m_lineEditBasket->text();
        return true;
    }
    // Tested before the range check, since an imported basket has no place in the manager's list
    // and would be reported as missing.
    if (m_currentBasket == kImportedBasket) {
        name = m_cmbSelectBasket->currentText();
        return true;
    }
    if (!m_basketList || m_currentBasket < 0 || m_currentBasket >= m_basketCount) {
        showMessage(QStringLiteral("当前无篮子，请前往篮子管理！"), QSize(280, 150));
        return false;
    }
    name = basketName(m_currentBasket);
    return true;
}

// Builds the rich-text question and asks it; every text that comes from data is escaped.
bool TZ_BasketTrade::confirmOrder(const QString& heading, double& percentage)
{
    QString text = QStringLiteral("<p style='line-height:120%'>");
    text += heading;
    text += tr("<br>委托方式：") + m_cmbEntrustType->currentText().toHtmlEscaped();
    text += tr("<br>委托价格：%1&nbsp;&nbsp;&nbsp;%2")
                .arg(CTZ_TradeManager::PriceTypeToStr(m_settings.priceType).toHtmlEscaped(),
                     CTZ_TradeManager::FloatTypeToStr(m_settings.floatType).toHtmlEscaped());
    bool number = false;
    const double copies = m_cmbEntrustAmount->currentText().toDouble(&number);
    // The small bound refuses zero and negative numbers as well as values too small to mean a
    // share of the basket.
    if (!number || copies < 0.00000001) {
        showMessage(QStringLiteral("请输入正确的篮子份额！"));
        return false;
    }
    // The tiny addition only affects the text shown: 1.005 is stored slightly below its value and
    // would show as 1.00, with the addition it shows as 1.01.
    text += tr("<br>交易份数：%1份").arg(QString::number(copies + 0.00000005, 'f', 2));
    // The adjust window has no such box. Without it, or with it unchecked, percentage keeps the
    // value the caller gave it.
    const bool withPercentage = m_checkEntrustCondition && m_checkEntrustCondition->isChecked();
    if (withPercentage) {
        const QString typed = m_cmbEntrustPercent->currentText();
        percentage = typed.toDouble(&number);
        // Accepts values above 0.00005 up to and including 100, in percent; placePosition turns
        // them into a fraction.
        if (!number || percentage > 100 || percentage <= 0.00005) {
            showMessage(QStringLiteral("请选择或输入正确的交易百分比！"), QSize(280, 150));
            return false;
        }
        text += tr("<br>百分比交易：%1%").arg(typed.toHtmlEscaped());
    }
    text += tr("<br><br>确定是否下单？") + QStringLiteral("</p>");

    TZQBiz_MessageBoxDlg box(this);
    box.SetWndSize(320, withPercentage ? 255 : 230);
    box.SetShowLabelPadding(0, 0, 0, 50);
    // The caption "委托" marks a basket with its own directions, for which m_settings.direction says
    // nothing about the single items; otherwise the direction chooses between the buy and the sell
    // look.
    const int kind = m_btnTrade->text() == QStringLiteral("委托") ? TZQBiz_MessageBoxDlg::TanKind
                     : CombTools::isBuy(m_settings.direction)     ? TZQBiz_MessageBoxDlg::OrangeKind
                                                                  : TZQBiz_MessageBoxDlg::GreenKind;
    box.ShowMessage(text, QStringLiteral("确认下单"), kind, 1);
    return box.exec() == QDialog::Accepted;
}

std::vector<ComEntrustItem> TZ_BasketTrade::orderItems()
{
    // The market of each code is looked up through marketOfCode, so it comes from this window's
    // code table and is -1 for an unknown code.
    return combTools().orderItems(m_items, m_settings, [this](const char* code) { return marketOfCode(code); });
}

// Creates the position and its combination, configures it and opens it; the new position is
// selected whether the opening itself went through or not.
bool TZ_BasketTrade::placePosition(const QString& name, double percentage, const std::vector<ComEntrustItem>& orders)
{
    std::string positionId;
    if (!TZ_COMPOS_CreateArbPos(ARB_POS_TYPE, 0, positionId, std::string())) {
        showMessage(QStringLiteral("创建头寸失败！"));
        PostMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, 0, 0);
        return false;
    }
    // Posted as soon as the position exists, so the position list also hears of it when one of the
    // later steps fails.
    PostMessage(CombModule::mainWindow(), WM_COMB_REFRESH_POSLIST, 0, 0);
    // Shows the text and gives false, so that each step below can report and leave in one return.
    auto failed = [this](const char* text) {
        showMessage(QString::fromUtf8(text));
        return false;
    };
    std::string comId;
    if (!TZ_COMPOS_SetArbPosName(ARB_POS_TYPE, positionId, win32::toGbk(name).toStdString()))
        return failed("设置头寸名称失败！");
    // Fills comId, which the settings below and the opening need; the settings come before the
    // opening so that they are in place when the orders are handed over.
    if (!TZ_COMPOS_CreateCom(ARB_POS_TYPE, positionId, 1, comId, std::string()))
        return failed("创建头寸组合失败！");
    if (!TZ_COMPOS_SetComAccount(ARB_POS_TYPE, positionId, comId, currentAccountEntry()))
        return failed("设置账户信息失败！");
    // The stock and percentage boxes are used without a null test, because this method belongs to
    // the trade variant, which has them.
    if (!TZ_COMPOS_SetComUseStore(ARB_POS_TYPE, positionId, comId, m_checkUseSave->isChecked()))
        return failed("设置使用库存失败！");
    if (!TZ_COMPOS_SetComLimitUpDown(ARB_POS_TYPE, positionId, comId, m_checkHighLimitUnSell->isChecked(),
                                     m_checkLowLimitUnBuy->isChecked()))
        return failed("设置涨跌停限制失败！");
    // the manager takes the percentage as a fraction: 100 % is 1.0
    if (m_checkEntrustCondition->isChecked()
        && !TZ_COMPOS_SetComLimitPercent(ARB_POS_TYPE, positionId, comId, percentage / 100.0))
        return failed("设置百分比交易限制失败！");
    const bool opened = HeldBackNotes::placeAndTell(
        ARB_POS_TYPE, positionId, QStringLiteral("开仓失败！"),
        [&] { return TZ_COMPOS_ComEntrustOpen(ARB_POS_TYPE, positionId, comId, orders); },
        [this](const QString& text, const QSize& size) { showMessage(text, size); });
    // Sent, not posted: the pointer leads into the local positionId, which has to live until the
    // main window has handled the message. The 1 marks a selection after placing orders.
    SendMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, reinterpret_cast<WPARAM>(positionId.c_str()), 1);
    return opened;
}

void TZ_BasketTrade::loadTradeAccount()
{
    // Without an account entry the label keeps its "-"; the holdings are requested either way.
    const CTZTradeAccount* account = currentAccount();
    if (account)
        m_labelFundAccountName->setText(win32::fromGbk(account->fundAccount, int(sizeof account->fundAccount)));
    ReqHoldData(win32::handleOf(this));
    m_tradeAccountLoaded = true;
}

void TZ_BasketTrade::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_refreshTimer.timerId()) {
        // A hidden tab is not priced, so it also posts no samples over those of the tab in view;
        // showEvent catches up when it appears.
        if (isVisible())
            RefreshBasketInfo();
    } else if (event->timerId() == m_codeTableTimer.timerId()) {
        // The tick that finds the table loaded stops the timer and still fetches once more below.
        // Until then the account is asked for as well, since it may come later than the window.
        if (m_pCodeTable && m_nCodeTableCount > 0)
            m_codeTableTimer.stop();
        GetMarketAccountInfo();
        GetMarketCodeTable();
    } else if (event->timerId() == m_accountTimer.timerId()) {
        if (GetTradeAccountInfo()) {
            loadTradeAccount();
            m_accountTimer.stop();
        }
    } else {
        // Timers other than the three of this window belong to the base classes and have to reach
        // them.
        CombTradeTab::timerEvent(event);
    }
}

void TZ_BasketTrade::showEvent(QShowEvent* event)
{
    CombTradeTab::showEvent(event);
    // Brings the figures up to date after the time hidden and posts this tab's items, or none, so
    // the samples tab follows the tab now shown.
    refreshPricing();
}

bool TZ_BasketTrade::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    // The order of the tests matters: the event type and the pointer are checked before the
    // message's fields are read, and wParam must be set because the answer's head is read through
    // it.
    if (eventType != "windows_generic_MSG" || !msg || !msg->wParam
        || (msg->message != WM_MARKET_ANSWER && msg->message != WM_TRADE_ANSWER))
        return CombTradeTab::nativeEvent(eventType, message, result);
    AnswerHead head;
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    if (msg->message == WM_MARKET_ANSWER) {
        if (head.result == 0 && head.id == DATATYPE_STOCK_SNAPSHOT) {
            GetMarketSnapShot();
            // Only the first snapshot after a request is priced here. Later ones just update the
            // stored data, which the timer picks up.
            if (m_priceAfterSnapshot) {
                m_priceAfterSnapshot = false;
                RefreshBasketInfo();
            }
        } else if (head.result == 0 && head.id == DATATYPE_STOCK_CODELIST) {
            GetMarketCodeTable();
        }
    } else if (head.id == kHoldingsAnswer && head.result == 0) {
        GetHoldData();
    }
    // Returning true tells Qt that the message is dealt with, also for an answer that reported an
    // error or has another id.
    if (result)
        *result = 0;
    return true;
}

} // namespace comb
