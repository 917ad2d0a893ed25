/*
 * Lets the user type one stock code, choose direction, price and quantity, and send the result as
 * an order into a chosen position. The stock is held as a single entry in m_items; a change of
 * direction, price kind or quantity rebuilds m_settings, reprices that entry and posts a copy to
 * the main window. Market, holdings and fund answers arrive as window messages, which nativeEvent
 * uses to refresh buffers and limit labels. Prices are counted in ten-thousandths, so 12.34 is
 * 123400. OnBtnTrade runs its checks in a fixed order, and confirmOrder must precede orderItems
 * because it refreshes the settings they share.
 */
#include "spreadbook/tabs/TZ_SingleAdjust.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "deskwidgets/TZ_QComboBox.h"
#include "include/AnswerHead.h"
#include "include/MarketTypes.h"
#include "include/SnapshotRecords.h"
#include "include/WindowMessageIds.h"
#include "platform/portfoliostore/PositionManagerCalls.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "spreadbook/common/CombConstants.h"
#include "spreadbook/common/CombMessages.h"
#include "spreadbook/common/CombModule.h"
#include "spreadbook/common/CombTools.h"
#include "spreadbook/common/HeldBackNotes.h"
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

namespace comb {

namespace {

// Compared with the answer head's id in nativeEvent: a holdings answer refreshes the sell limit, a
// funds answer the buy limit.
constexpr int kHoldingsAnswer = 110302;
constexpr int kFundsAnswer = 110301;
// Both the edit field's limit and the exact length at which a typed code is looked up; shorter
// text counts as no stock.
constexpr int kCodeLength = 6;
// Goes into the settings as the price type when the user enters a price, in place of the kind
// chosen in the list.
constexpr int kSpecifiedPriceKind = 24;

// Form labels share one fixed size and right alignment so that the controls beside them line up;
// value and unit labels pass false and keep their natural size.
QLabel* addLabel(QHBoxLayout* row, const char* name, const char* text, bool formLabel = true)
{
    auto* label = new QLabel(QString::fromUtf8(text));
    label->setObjectName(name);
    if (formLabel) {
        label->setFixedSize(75, 25);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    row->addWidget(label);
    return label;
}

// A template, so that the caller gets back the concrete type it passed in: the position box stays
// a TZ_QComboBox and its clicked signal can be connected.
template <typename Box>
Box* addCombo(QHBoxLayout* row, Box* box, const char* name, QSize minimum)
{
    box->setObjectName(name);
    box->setMinimumSize(minimum);
    box->setView(new QListView(box));
    row->addWidget(box);
    return box;
}

// The row joins its parent layout before it is filled, so widgets added later are reparented to
// the tab, which then owns them.
QHBoxLayout* addRow(QVBoxLayout* parent, const char* name)
{
    auto* row = new QHBoxLayout;
    row->setObjectName(name);
    row->setSpacing(6);
    parent->addLayout(row);
    return row;
}

void addStretch(QHBoxLayout* row)
{
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// The class sits in bits 4 to 7 of kind: 0x35 shifted right by four gives 3, and the mask drops
// higher bits.
int securityClassOf(const CTZDCM_struStockMarketData& snapshot)
{
    return (snapshot.kind >> 4) & 0xF;
}

} // namespace

TZ_SingleAdjust::TZ_SingleAdjust(QWidget* parent) : CombTradeTab(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    buildLayout();
    m_lineEditStockCode->setMaxLength(kCodeLength);
    // connected first, so that the initial choices run their reactions (buy, price kind 23)
    connectControls();
    fillChoiceLists();
    ClearStock();
    // The code table is asked for only once the market account is known. Otherwise the timer keeps
    // looking for both.
    if (GetMarketAccountInfo()) {
        ReqMarketCodeTable(win32::handleOf(this));
        GetMarketCodeTable();
    }
    // Polls every half second until the code table is there; timerEvent stops it.
    m_timer.start(500, this);
    GetTradeAccountInfo();
    // Both answers come back to this window as messages, and nativeEvent then fills the can-sell
    // and can-buy labels.
    ReqHoldData(win32::handleOf(this));
    ReqFundData(win32::handleOf(this));
}

TZ_SingleAdjust::~TZ_SingleAdjust()
{
    m_timer.stop();
}

// Builds the controls without choices or signals; connectControls and fillChoiceLists follow, in
// that order. Both use the pointers stored here, so this must run first.
void TZ_SingleAdjust::buildLayout()
{
    setObjectName("TZ_SingleAdjust");
    setWindowTitle(QStringLiteral("TZ_SingleAdjust"));
    resize(396, 375);
    setMinimumSize(0, 375);
    setMaximumSize(16777215, 375);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("verticalLayout");
    layout->setSpacing(8);
    layout->setContentsMargins(15, 5, 15, 0);

    QHBoxLayout* row = addRow(layout, "horizontalLayout");
    addStretch(row);
    m_btnNewPos = new QPushButton(QStringLiteral("新建头寸"));
    m_btnNewPos->setObjectName("btnNewPos");
    m_btnNewPos->setFixedSize(75, 25);
    row->addWidget(m_btnNewPos);

    row = addRow(layout, "horizontalLayout_2");
    addLabel(row, "labelSelectPos", "选中头寸：");
    m_cmbSelectPos = addCombo(row, new TZ_QComboBox, "cmbSelectPos", QSize(130, 25));
    addStretch(row);

    row = addRow(layout, "horizontalLayout_3");
    addLabel(row, "labelSelectBasket", "选择股票：");
    m_lineEditStockCode = new QLineEdit;
    m_lineEditStockCode->setObjectName("lineEditStockCode");
    m_lineEditStockCode->setFixedSize(100, 25);
    m_lineEditStockCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_lineEditStockCode);
    m_labelStockName = addLabel(row, "labelStockName", "", false);
    m_labelStockName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    row = addRow(layout, "horizontalLayout_4");
    addLabel(row, "labelEntrustType", "委托方式：");
    m_cmbEntrustType = addCombo(row, new QComboBox, "cmbEntrustType", QSize(100, 25));
    addStretch(row);

    row = addRow(layout, "horizontalLayout_5");
    m_btnEntrustPrice = new QPushButton(QStringLiteral("跟盘/指定："));
    m_btnEntrustPrice->setObjectName("btnEntrustPrice");
    m_btnEntrustPrice->setMinimumSize(75, 25);
    row->addWidget(m_btnEntrustPrice);
    m_cmbEntrustPrice = addCombo(row, new QComboBox, "cmbEntrustPrice", QSize(100, 25));
    m_cmbEntrustPrice->setFixedSize(100, 25);
    m_doubleSpinBoxPrice = new QDoubleSpinBox;
    m_doubleSpinBoxPrice->setObjectName("doubleSpinBoxPrice");
    m_doubleSpinBoxPrice->setFixedSize(100, 25);
    m_doubleSpinBoxPrice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_doubleSpinBoxPrice->setDecimals(3);
    m_doubleSpinBoxPrice->setMaximum(999999.999);
    m_doubleSpinBoxPrice->setSingleStep(0.001);
    // Matches the initial m_followMarket of true: the price field starts hidden and the two lists
    // stand in its place until togglePriceMode swaps them.
    m_doubleSpinBoxPrice->hide();
    row->addWidget(m_doubleSpinBoxPrice);
    m_cmbFloatPrice = addCombo(row, new QComboBox, "cmbFloatPrice", QSize(65, 25));
    addStretch(row);

    row = addRow(layout, "horizontalLayout_6");
    addLabel(row, "labelEntrustAmount", "委托数量：");
    m_spinEntrustAmount = new QSpinBox;
    m_spinEntrustAmount->setObjectName("spinEntrustAmount");
    m_spinEntrustAmount->setFixedSize(100, 25);
    m_spinEntrustAmount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Zero can be entered, so the quantity is checked again in confirmOrder before an order goes
    // out.
    m_spinEntrustAmount->setRange(0, 999999999);
    m_spinEntrustAmount->setSingleStep(100);
    row->addWidget(m_spinEntrustAmount);
    addLabel(row, "labelUnit", "股", false);
    addStretch(row);

    row = addRow(layout, "horizontalLayout_7");
    row->setContentsMargins(-1, 5, -1, 10);
    addStretch(row);
    m_btnTrade = new QPushButton(QStringLiteral("买入"));
    m_btnTrade->setObjectName("btnTrade");
    m_btnTrade->setMinimumSize(85, 42);
    row->addWidget(m_btnTrade);
    addStretch(row);

    row = addRow(layout, "horizontalLayout_8");
    addLabel(row, "labelCanBuy", "可买：");
    m_labelCanBuyValue = addLabel(row, "labelCanBuyValue", "-", false);
    m_labelCanBuyValue->setMinimumWidth(70);
    addLabel(row, "labelCanSell", "可卖：");
    m_labelCanSellValue = addLabel(row, "labelCanSellValue", "-", false);
    addStretch(row);

    row = addRow(layout, "horizontalLayout_9");
    // shown only while the chosen position is closing (no orders go into it then)
    m_labelTip = addLabel(row, "labelTip", "已平仓头寸不能进行", false);
    m_labelTip->hide();
    row->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    layout->addItem(new QSpacerItem(20, 2, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

void TZ_SingleAdjust::connectControls()
{
    connect(m_cmbEntrustType, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { onDirectionChanged(index); });
    connect(m_btnEntrustPrice, &QPushButton::clicked, this, [this] { togglePriceMode(); });
    connect(m_cmbEntrustPrice, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        m_priceKind = combTools().priceTypeFromIndex(index);
        // The order matters: recomputeSamples rebuilds m_settings, which canBuyPrice reads for the
        // chosen stock. The other way round the limit would be worked out with the previous price
        // kind.
        recomputeSamples();
        UpdateCanBuy();
    });
    connect(m_cmbSelectPos, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        // Clearing the box reports index -1, which is no position and must not be announced.
        if (index >= 0)
            announcePosition(m_cmbSelectPos->itemText(index), 0);
    });
    // The list is read again at each click, so the user chooses among the positions open at that
    // moment.
    connect(m_cmbSelectPos, &TZ_QComboBox::clicked, this, [this] { LoadPositionList(); });
    connect(m_lineEditStockCode, &QLineEdit::textChanged, this, [this](const QString& text) { OnStockCodeChanged(text); });
    connect(m_spinEntrustAmount, qOverload<int>(&QSpinBox::valueChanged), this, [this](int value) {
        // The items carry their own quantity, so it has to be written into them before the
        // repricing.
        for (BasketItemRecord& item : m_items)
            item.sampleQuantity = value;
        recomputeSamples();
    });
    connect(m_btnTrade, &QPushButton::clicked, this, [this] { OnBtnTrade(); });
    connect(m_btnNewPos, &QPushButton::clicked, this, [this] { OnBtnNewPos(); });
}

void TZ_SingleAdjust::fillChoiceLists()
{
    m_cmbEntrustType->addItems(directionChoices());
    m_cmbEntrustType->setCurrentIndex(0);
    m_cmbEntrustPrice->addItems(priceKindChoices());
    m_cmbEntrustPrice->setCurrentIndex(1);
    m_cmbFloatPrice->addItems(floatChoices());
    // No signal is connected to this list; its index is read whenever buildSettings runs.
    m_cmbFloatPrice->setCurrentIndex(5);
}

void TZ_SingleAdjust::onDirectionChanged(int index)
{
    // An emptied list reports -1; the direction then stays as it was.
    if (index != 0 && index != 1)
        return;
    // The first entry is buy, stored as 1, and the second is sell, stored as 2. The button's text
    // and colour follow, so it shows what a click will do.
    m_direction = index == 0 ? 1 : 2;
    const QColor colour = index == 0 ? kBuyDirectionColour : kSellDirectionColour;
    m_btnTrade->setText(index == 0 ? QStringLiteral("买入") : QStringLiteral("卖出"));
    m_btnTrade->setStyleSheet(QStringLiteral("color:rgb(%1,%2,%3);font: bold %4px;")
                                  .arg(colour.red())
                                  .arg(colour.green())
                                  .arg(colour.blue())
                                  .arg(22));
    // The items keep a direction of their own, which the conflict check and the order use, so it
    // must move together with m_direction.
    for (BasketItemRecord& item : m_items)
        item.direction = m_direction;
    recomputeSamples();
}

// Either the two follow lists or the price field is visible, never both. The flag is flipped first
// because the visibility is taken from it.
void TZ_SingleAdjust::togglePriceMode()
{
    m_followMarket = !m_followMarket;
    m_cmbEntrustPrice->setVisible(m_followMarket);
    m_cmbFloatPrice->setVisible(m_followMarket);
    m_doubleSpinBoxPrice->setVisible(!m_followMarket);
}

// Rebuilds the settings from the controls from scratch, so nothing of an earlier price mode stays
// behind. It runs before each pricing and again in confirmOrder.
void TZ_SingleAdjust::buildSettings()
{
    std::memset(&m_settings, 0, sizeof m_settings);
    m_settings.direction = m_direction;
    m_settings.priceType = m_followMarket ? m_priceKind : kSpecifiedPriceKind;
    // Following the market leaves the fixed price at zero; a typed 12.34 becomes 123400, the scale
    // of the snapshot prices.
    m_settings.fixedPrice = m_followMarket ? 0.0 : m_doubleSpinBoxPrice->text().toDouble() * 10000.0;
    m_settings.floatType = combTools().floatTypeFromIndex(m_cmbFloatPrice->currentIndex());
    // The stock is a basket of one item taken once, so the item's sample quantity is not
    // multiplied.
    m_settings.copies = 1.0;
}

void TZ_SingleAdjust::recomputeSamples()
{
    // Without a stock, a message with no record tells the main window that there are no samples to
    // show.
    if (m_code.isEmpty()) {
        PostMessage(CombModule::mainWindow(), WM_COMB_SHOW_SAMPLES, 0, 0);
        return;
    }
    buildSettings();
    BasketPricingCounts counts;
    auto* snapshots = reinterpret_cast<CTZDCM_struStockMarketData*>(m_pSnapShot);
    // Missing buffers are passed with a count of zero, so the count never belongs to a null
    // pointer. The results are written into m_items, where canBuyPrice later reads orderQuantity.
    combTools().priceBasketItems(m_items, &snapshots, m_pSnapShot ? m_nSnapShotCount : 0, m_pHoldData,
                                 m_pHoldData ? m_nHoldDataCount : 0, m_settings, counts);
    // the message carries its own copy: the item changes again before the samples tab reads it
    CombModule::postRecordCopy(WM_COMB_SHOW_SAMPLES, m_items);
}

// Runs at each edit of the field, also when text is set by code. Only a full-length code that is
// found in the table becomes the current stock; anything else clears it.
void TZ_SingleAdjust::OnStockCodeChanged(const QString& text)
{
    if (text.size() != kCodeLength) {
        ClearStock();
        return;
    }
    const QByteArray latin = text.toLatin1();
    const int index = IsValidCode(latin.constData());
    // The result is used as a position in the code table, so it is checked against the table's
    // present state: a negative index, no table and an index past its end are all refused.
    if (index < 0 || !m_pCodeTable || index >= m_nCodeTableCount) {
        ClearStock();
        showMessage(QStringLiteral("请输入正确的证券代码！"));
        m_lineEditStockCode->setFocus();
        // With the whole text selected, the next key replaces the refused code.
        m_lineEditStockCode->selectAll();
        return;
    }
    const STTZ_SecurityCode& entry = m_pCodeTable[index];
    m_code = text;
    m_name = win32::fromGbk(entry.name, int(sizeof entry.name));
    m_market = entry.market;
    m_labelStockName->setText(m_name);

    BasketItemRecord item;
    // Clears the fields not set below. It also ends the code with a zero, since strncpy is given
    // one byte less than the field holds.
    std::memset(&item, 0, sizeof item);
    item.takePart = 1;
    std::strncpy(item.code, latin.constData(), sizeof item.code - 1);
    win32::copyGbk(item.name, int(sizeof item.name), entry.name, int(sizeof entry.name));
    item.sampleQuantity = m_spinEntrustAmount->text().toLongLong();
    item.direction = m_direction;
    m_items.clear();
    m_items.push_back(item);

    // Empties the shown samples first, so nothing of the previous stock stays visible before the
    // new item is posted.
    PostMessage(CombModule::mainWindow(), WM_COMB_SHOW_SAMPLES, 0, 0);
    recomputeSamples();
    // Set before the request, so that the answer to it fills in the price and the limits once.
    // Later answers for the same stock then leave a price typed by the user alone.
    m_snapshotPending = true;
    ReqMarketSnapShot(win32::handleOf(this), latin.constData(), m_market, 0);
}

void TZ_SingleAdjust::ClearStock()
{
    m_code.clear();
    m_name.clear();
    m_market = -1;
    m_items.clear();
    m_labelStockName->clear();
    m_hundredExempt = false;
    m_labelCanBuyValue->setText(QStringLiteral("-"));
    m_labelCanSellValue->setText(QStringLiteral("-"));
    // Comes last: with m_code already empty, it takes the branch that clears the main window's
    // samples.
    recomputeSamples();
}

// Works on the digits without the sign and inserts from the right. For 1234567 the commas go in at
// 4 and then at 1, giving 1,234,567; the next place would be -2 and ends the loop. Inserting from
// the right keeps the places still to come valid. Five commas are enough for 18 digits.
QString TZ_SingleAdjust::groupThousands(qint64 value)
{
    QString digits = QString::number(value < 0 ? -value : value);
    for (int at = digits.size() - 3, groups = 0; at > 0 && groups < 5; at -= 3, ++groups)
        digits.insert(at, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

// Gives the price for the can-buy estimate in ten-thousandths, or 0 when none can be had, which
// UpdateCanBuy shows as a limit of 0.
std::int64_t TZ_SingleAdjust::canBuyPrice() const
{
    if (!m_pSnapShot || m_nSnapShotCount <= 0)
        return 0;
    const CTZDCM_struStockMarketData* list = snapshots();
    if (!m_followMarket) {
        // The small addition keeps a binary fraction just below the typed value from being cut to
        // one unit less: 12.34 becomes 123400.05 and is cut to 123400.
        const auto price = std::int64_t((m_doubleSpinBoxPrice->text().toDouble() + 0.000005) * 10000.0);
        if (price != 0)
            return price;
        // With no price typed, the last price stands in, or the previous close when there has been
        // no trade yet.
        return list[0].last != 0 ? list[0].last : list[0].preClose;
    }
    const QByteArray code = m_code.toLatin1();
    for (int i = 0; i < m_nSnapShotCount; ++i) {
        if (std::strncmp(list[i].code, code.constData(), sizeof list[i].code) == 0) {
            const std::int64_t quantity = m_items.empty() ? 0 : m_items.front().orderQuantity;
            return combTools().stockOrderPrice(list + i, m_settings, quantity, 1);
        }
    }
    return 0;
}

// Divides the available money by the price and rounds down to full hundreds. With 50000 available
// and a price of 123400, 500000000 / 123400 gives 4051, shown as 4,000. A dash means no stock is
// chosen; 0 means that money or price is lacking.
void TZ_SingleAdjust::UpdateCanBuy()
{
    if (m_code.isEmpty()) {
        m_labelCanBuyValue->setText(QStringLiteral("-"));
        return;
    }
    const std::int64_t price = canBuyPrice();
    const CTZStockAnsFun0301* funds = nullptr;
    for (int i = 0; m_pFundData && i < m_nFundDataCount; ++i) {
        // Only the first fund record with this currency counts; if there is none, the limit is 0.
        if (m_pFundData[i].currency == '0') {
            funds = m_pFundData + i;
            break;
        }
    }
    if (!funds || !(funds->available > 0) || price <= 0) {
        m_labelCanBuyValue->setText(QStringLiteral("0"));
        return;
    }
    auto quantity = std::int64_t(funds->available * 10000.0 / double(price));
    if (quantity <= 0) {
        m_labelCanBuyValue->setText(QStringLiteral("0"));
        return;
    }
    // Securities of class 3 or 4 are exempt from lots of a hundred, so their limit keeps the odd
    // units.
    if (!m_hundredExempt)
        quantity -= quantity % 100;
    m_labelCanBuyValue->setText(groupThousands(quantity));
}

// Shows the sellable quantity from the holdings, not the quantity held. A stock missing from the
// holdings gets a dash, while holdings that have not arrived leave the label as it is.
void TZ_SingleAdjust::UpdateCanSell()
{
    if (m_code.isEmpty()) {
        m_labelCanSellValue->setText(QStringLiteral("-"));
        return;
    }
    if (!m_pHoldData)
        return;
    const QByteArray code = m_code.toLatin1();
    for (int i = 0; i < m_nHoldDataCount; ++i) {
        if (std::strncmp(m_pHoldData[i].code, code.constData(), sizeof m_pHoldData[i].code) == 0) {
            m_labelCanSellValue->setText(groupThousands(m_pHoldData[i].sellable));
            return;
        }
    }
    m_labelCanSellValue->setText(QStringLiteral("-"));
}

void TZ_SingleAdjust::applySnapshotAnswer()
{
    const QByteArray code = m_code.toLatin1();
    GetMarketSnapShot(code.constData(), m_market);
    const bool present = m_pSnapShot && m_nSnapShotCount > 0;
    // A hidden tab does not post samples, which would replace those of the tab in view; showEvent
    // makes up for it.
    if (isVisible() && present)
        recomputeSamples();
    // From here on the work is done once for each chosen stock, so that repeated snapshots do not
    // overwrite the typed price.
    if (!m_snapshotPending)
        return;
    // the stock's class and price come first: can-buy depends on both
    for (int i = 0; present && i < m_nSnapShotCount; ++i) {
        const CTZDCM_struStockMarketData& snapshot = snapshots()[i];
        if (std::strncmp(snapshot.code, code.constData(), sizeof snapshot.code) != 0)
            continue;
        const int securityClass = securityClassOf(snapshot);
        m_hundredExempt = securityClass == 3 || securityClass == 4;
        // Set before the value, because the spin box rounds a value to the decimals it has at that
        // time.
        m_doubleSpinBoxPrice->setDecimals(snapshot.decimals == 2 ? 2 : 3);
        // Falls back to the previous close while there is no trade, and turns ten-thousandths into
        // the shown price: 123400 becomes 12.34.
        m_doubleSpinBoxPrice->setValue((snapshot.last != 0 ? snapshot.last : snapshot.preClose) / 10000.0);
        break;
    }
    UpdateCanBuy();
    UpdateCanSell();
    m_snapshotPending = false;
}

// SendMessage returns only after the main window has handled the message, so the pointer into the
// local byte array stays valid. Posting it would leave the receiver with freed memory.
void TZ_SingleAdjust::announcePosition(const QString& positionId, LPARAM front)
{
    const QByteArray id = positionId.toLatin1();
    showClosedTip(id.toStdString());
    SendMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, reinterpret_cast<WPARAM>(id.constData()), front);
}

void TZ_SingleAdjust::showClosedTip(const std::string& positionId)
{
    m_labelTip->setVisible(combTools().isClosingPosition(positionId));
}

void TZ_SingleAdjust::ActivatePosition(const char* positionId)
{
    if (!positionId || !positionId[0])
        return;
    // The length is bounded by the record's id field, which may be filled to its end without a
    // closing zero.
    const QString id = QString::fromLatin1(positionId, int(strnlen(positionId, sizeof(ArbPositionRecord::id))));
    // Adding the first entry selects it and would announce it by signal; blocked, the position is
    // announced just once, below.
    const QSignalBlocker quiet(m_cmbSelectPos);
    m_cmbSelectPos->clear();
    m_cmbSelectPos->addItem(id);
    m_cmbSelectPos->setCurrentIndex(0);
    announcePosition(id, 0);
}

void TZ_SingleAdjust::OnPositionDeleted(bool all, const char* positionId)
{
    const bool shown = positionId && positionId[0] && m_cmbSelectPos->currentText() == QString::fromLatin1(positionId);
    // The deletion of a position other than the chosen one changes nothing here.
    if (!all && !shown)
        return;
    m_cmbSelectPos->clear();
    ClearStock();
    showClosedTip(std::string());
}

// Reprices only when the mark was applied to the item; a code that is not in this tab causes no
// message.
void TZ_SingleAdjust::SetSampleTraded(const char* code, bool notTraded)
{
    if (markSample(code, notTraded))
        recomputeSamples();
}

// Marks without repricing; the recalculation is a separate step in recomputeMarkedSamples.
bool TZ_SingleAdjust::markSample(const char* code, bool notTraded)
{
    return combTools().setSampleTraded(m_items, code, notTraded);
}

void TZ_SingleAdjust::recomputeMarkedSamples()
{
    recomputeSamples();
}

void TZ_SingleAdjust::LoadPositionList()
{
    const QString kept = m_cmbSelectPos->currentText();
    {
        // the refill itself announces nothing; only a changed choice is announced below
        const QSignalBlocker quiet(m_cmbSelectPos);
        m_cmbSelectPos->clear();
        int keptIndex = -1;
        for (const ArbPositionRecord& record : combTools().openPositions()) {
            const QString id = QString::fromLatin1(record.id, int(strnlen(record.id, sizeof record.id)));
            m_cmbSelectPos->addItem(id);
            if (id == kept)
                keptIndex = m_cmbSelectPos->count() - 1;
        }
        // Set explicitly even when the old position is gone, because adding to an empty box has
        // already selected its first entry. -1 leaves the box without a choice.
        m_cmbSelectPos->setCurrentIndex(keptIndex);
    }
    if (m_cmbSelectPos->currentIndex() >= 0 && m_cmbSelectPos->currentText() != kept)
        announcePosition(m_cmbSelectPos->currentText(), 0);
}

void TZ_SingleAdjust::OnBtnNewPos()
{
    std::string positionId;
    if (!TZ_COMPOS_CreateArbPos(ARB_POS_TYPE, 0, positionId, std::string())) {
        showMessage(QStringLiteral("创建头寸失败！"));
        PostMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, 0, 0);
        return;
    }
    // The position takes the stock code as its name. Without a stock it stays unnamed here, and
    // OnBtnTrade names it at the first order.
    if (!m_code.isEmpty()
        && !TZ_COMPOS_SetArbPosName(ARB_POS_TYPE, positionId, m_code.toLatin1().toStdString())) {
        showMessage(QStringLiteral("设置头寸名称失败！"));
        return;
    }
    const QString id = QString::fromStdString(positionId);
    {
        // inserting shifts the current entry; only the new position's selection is announced
        const QSignalBlocker quiet(m_cmbSelectPos);
        m_cmbSelectPos->insertItem(0, id);
        m_cmbSelectPos->setCurrentIndex(-1);
    }
    m_cmbSelectPos->setCurrentIndex(0);
    announcePosition(id, 0);
    PostMessage(CombModule::mainWindow(), WM_COMB_REFRESH_POSLIST, 0, 0);
}

// Returns the user's answer, which matters only where the text is a question. The padding is the
// same on both sides, and less of it leaves long texts more room.
bool TZ_SingleAdjust::showMessage(const QString& text, int width, int sidePadding)
{
    return OnMessageBoxWnd(this, QStringLiteral("提示"), text, QSize(width, 150), QRect(sidePadding, 0, sidePadding, 0),
                           QColor(240, 240, 240));
}

void TZ_SingleAdjust::OnBtnTrade()
{
    if (!CTZ_TradeManager::CheckTradeServerLinkStatus(m_nTradeServerId)) {
        showMessage(QStringLiteral("交易服务器尚未连接,不允许进行交易！"), 320);
        return;
    }
    // A missing trade link stops the order, but a missing market link only asks, and the user may
    // go on.
    if (!CTZ_MarketManager::CheckMarketServerLinkStatus(m_nMarketServerId)
        && !showMessage(QStringLiteral("现货行情服务器尚未连接,是否继续委托下单？"), 370))
        return;
    const QString positionId = m_cmbSelectPos->currentText();
    if (positionId.isEmpty()) {
        showMessage(QStringLiteral("请新建头寸或选中已有头寸进行调整！"), 320);
        return;
    }
    if (m_code.isEmpty()) {
        showMessage(QStringLiteral("请选择正确的证券代码！"));
        return;
    }
    // Also rebuilds m_settings from the controls, so the order below uses the values the user has
    // just confirmed.
    if (!confirmOrder(positionId))
        return;
    const std::string id = positionId.toLatin1().toStdString();
    if (!directionsMatchPosition(id))
        return;
    if (m_items.empty()) {
        showMessage(QStringLiteral("篮子没有成分股，无法下单！"), 280);
        return;
    }
    const std::vector<ComEntrustItem> orders = orderItems();
    // An item can be present and still yield no order when it has no quantity to trade.
    if (orders.empty()) {
        showMessage(QStringLiteral("成分股没有委托数量，不能调整！"), 280);
        return;
    }
    ArbPositionRecord position;
    std::memset(&position, 0, sizeof position);
    if (!TZ_COMPOS_GetArbPosInfoByIdentify(ARB_POS_TYPE, id, reinterpret_cast<char*>(&position))) {
        showMessage(QStringLiteral("获取头寸信息失败！"));
        return;
    }
    // The status is read again from the store, since the position may have begun closing after it
    // was chosen in the list.
    if (position.status >= CombTools::kClosingStatus) {
        showMessage(QStringLiteral("不允许向非开仓状态的头寸调入股票！"), 320);
        return;
    }
    // A position created without a stock gets its name from the first one ordered into it; an
    // existing name is kept.
    if (position.name[0] == '\0'
        && !TZ_COMPOS_SetArbPosName(ARB_POS_TYPE, id, m_code.toLatin1().toStdString())) {
        showMessage(QStringLiteral("设置头寸名称失败！"));
        return;
    }
    std::string comId;
    if (findCombination(id, comId)) {
        // The order is placed inside the callback, and the second callback shows resulting texts
        // through this tab's own message box.
        HeldBackNotes::placeAndTell(
            ARB_POS_TYPE, id, QStringLiteral("调整失败！"),
            [&] { return TZ_COMPOS_ComAdjustEntrust(ARB_POS_TYPE, id, comId, orders, nullptr); },
            [this](const QString& text, const QSize& size) { showMessage(text, size.width()); });
    }
    // Reached once the combination step has run, even if no combination was found. The 1 sets this
    // apart from a mere selection, which passes 0.
    announcePosition(positionId, 1);
}

// The rich-text question of the order; the texts that come from data are escaped.
bool TZ_SingleAdjust::confirmOrder(const QString& positionId)
{
    // Refreshed here so that the question shows what will be ordered, even if a control changed
    // without causing a recalculation.
    buildSettings();
    QString text = QStringLiteral("<p style='line-height:120%'>");
    text += tr("<br>调入头寸：") + positionId.toHtmlEscaped();
    text += tr("<br>证券代码：") + m_code.toHtmlEscaped();
    text += tr("<br>委托方式：") + m_cmbEntrustType->currentText().toHtmlEscaped();
    if (m_followMarket) {
        text += tr("<br>委托价格：%1&nbsp;&nbsp;&nbsp;%2")
                    .arg(CTZ_TradeManager::PriceTypeToStr(m_settings.priceType).toHtmlEscaped(),
                         CTZ_TradeManager::FloatTypeToStr(m_settings.floatType).toHtmlEscaped());
    } else {
        const double price = m_doubleSpinBoxPrice->text().toDouble();
        // Written as a negation so that a value that is not a number is refused too.
        if (!(price > 0)) {
            showMessage(QStringLiteral("请输入正确的委托价格！"));
            return false;
        }
        text += tr("<br>委托价格：%1").arg(QString::number(price, 'f', 3));
    }
    const qint64 quantity = m_spinEntrustAmount->text().toLongLong();
    // Only buying is tied to full hundreds: 150 is refused for a buy unless the security is
    // exempt, while a sale of 150 passes. Zero also passes here and is caught by the check for
    // less than 1.
    if (m_direction == 1 && !m_hundredExempt && quantity % 100 != 0) {
        showMessage(QStringLiteral("买入股数须为100的整数倍！"));
        m_spinEntrustAmount->setFocus();
        return false;
    }
    text += tr("<br>委托数量：%1股").arg(quantity);
    if (quantity < 1) {
        showMessage(QStringLiteral("请输入正确的委托数量！"));
        m_spinEntrustAmount->setFocus();
        return false;
    }
    text += tr("<br><br>确定是否下单？") + QStringLiteral("</p>");

    TZQBiz_MessageBoxDlg box(this);
    box.SetWndSize(320, 230);
    box.SetShowLabelPadding(0, 0, 0, 50);
    box.ShowMessage(text, QStringLiteral("确认下单"),
                    m_direction == 1 ? TZQBiz_MessageBoxDlg::OrangeKind : TZQBiz_MessageBoxDlg::GreenKind, 1);
    return box.exec() == QDialog::Accepted;
}

// A stock the position already holds is adjusted only in the direction in which it was opened.
bool TZ_SingleAdjust::directionsMatchPosition(const std::string& positionId)
{
    if (!combTools().conflictsWithPosition(positionId, m_items))
        return true;
    showMessage(QStringLiteral("当前委托股票同原头寸内个股开仓方式不一致,不允许委托！"), 430, 5);
    return false;
}

std::vector<ComEntrustItem> TZ_SingleAdjust::orderItems() const
{
    // Rounded, not cut, so 12.345 becomes 123450 even if the product falls just short of it.
    const std::int64_t price = std::llround(m_doubleSpinBoxPrice->text().toDouble() * 10000.0);
    // The market lookup ignores the code it is given, because the basket holds only the current
    // stock.
    return combTools().orderItems(m_items, m_settings, [this](const char*) { return m_market; }, price);
}

// The position's first combination, made on the spot with the current fund account when the
// position has none; false (after the notice) when that fails.
bool TZ_SingleAdjust::findCombination(const std::string& positionId, std::string& comId)
{
    // The result is null on success and otherwise the text to show, so the pointer serves as both
    // flag and message.
    const char* failed = combTools().combinationOf(positionId, currentAccountEntry(), comId);
    if (failed)
        showMessage(QString::fromUtf8(failed));
    return !failed;
}

void TZ_SingleAdjust::timerEvent(QTimerEvent* event)
{
    // Other timers of the widget belong to the base class.
    if (event->timerId() != m_timer.timerId()) {
        CombTradeTab::timerEvent(event);
        return;
    }
    // A hidden tab skips its turn but the timer goes on, so the search resumes when the tab is
    // shown.
    if (!isVisible())
        return;
    // Stops on the turn after the table has arrived; the two calls below still run that last time.
    if (m_pCodeTable && m_nCodeTableCount > 0)
        m_timer.stop();
    GetMarketAccountInfo();
    GetMarketCodeTable();
}

void TZ_SingleAdjust::showEvent(QShowEvent* event)
{
    CombTradeTab::showEvent(event);
    // Samples are not recomputed for snapshots that arrive while the tab is hidden, and the main
    // window may be showing another tab's data, so samples and position are sent again.
    recomputeSamples();
    showClosedTip(m_cmbSelectPos->currentText().toLatin1().toStdString());
    if (m_cmbSelectPos->currentText().isEmpty())
        PostMessage(CombModule::mainWindow(), WM_COMB_POS_SELECTED, 0, 0);
    else
        announcePosition(m_cmbSelectPos->currentText(), 0);
}

// Takes the market and trade answers sent to this window. The message's wParam is the address of
// the answer, so a message without one goes to the base class.
bool TZ_SingleAdjust::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType != "windows_generic_MSG" || !msg || !msg->wParam
        || (msg->message != WM_MARKET_ANSWER && msg->message != WM_TRADE_ANSWER))
        return CombTradeTab::nativeEvent(eventType, message, result);
    AnswerHead head;
    // Copied out as bytes, so nothing is assumed about the alignment of the buffer.
    std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
    // A failed answer changes nothing on screen but still counts as handled.
    if (head.result == 0) {
        if (msg->message == WM_MARKET_ANSWER) {
            if (head.id == DATATYPE_STOCK_SNAPSHOT)
                applySnapshotAnswer();
            else if (head.id == DATATYPE_STOCK_CODELIST)
                GetMarketCodeTable();
        } else if (head.id == kHoldingsAnswer) {
            // The buffer is fetched before the label is updated, since the label is worked out
            // from that buffer.
            GetHoldData();
            UpdateCanSell();
        } else if (head.id == kFundsAnswer) {
            GetFundData();
            UpdateCanBuy();
        }
    }
    if (result)
        *result = 0;
    return true;
}

} // namespace comb
