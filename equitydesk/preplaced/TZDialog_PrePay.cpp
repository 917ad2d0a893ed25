/*
 * Runs the entry form for pre-placed orders of one or two legs: a typed code becomes a security
 * with its own price types and limits, and saving checks the legs and hands one record to the
 * manager. Both legs share the same methods through a Leg that bundles one leg's widgets and
 * state. Answers and requests from other windows arrive as window messages in nativeEvent. The
 * form rests closed; newOrder or openForChange opens it, and a save closes it again. Many steps
 * work through widget signals, so the order of setting values, clearing texts and switching inputs
 * matters throughout.
 */
#include "equitydesk/preplaced/TZDialog_PrePay.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "equitydesk/EquityDeskValues.h"
#include "equitydesk/TradeConstants.h"
#include "equitydesk/preplaced/CTZ_PrePayDataManager.h"
#include "include/AnswerHead.h"
#include "include/WindowMessageIds.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/WindowMessages.h"
#include "ui_TZDialog_PrePay.h"
#include <QApplication>
#include <QListView>
#include <QRegularExpression>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Pause between attempts to get the code table while the dialog has none.
constexpr int kCodeTableRetryMs = 500;
constexpr int kFocusTrackMs = 100;
// The next three ids are what nativeEvent compares with the answer head: the first among trade
// answers, the other two among market answers.
constexpr int kHoldingsFunction = 110302;
constexpr int kSnapshotType = 1101;
constexpr int kCodeTableType = 1010;
// Securities of this type take a price even for market orders (the protection price) and have
// their own tick and quantity checks.
constexpr int kStarMarketType = 21;
constexpr std::int64_t kHighestOrderPrice = 99999900;   // 9999.99 yuan
// In shares per order: 1000000 still passes, 1000001 is refused.
constexpr std::int64_t kAfterHoursLimit = 1000000;
constexpr int kPhaseOpeningAuction = 'O';
constexpr int kPhaseIntradayAuction = 'I';

// Fixed-size fields may be filled to their last byte without a terminator, so the length is
// bounded by the field's size.
QString gbkField(const char* field, size_t size)
{
    return win32::fromGbk(field, int(strnlen(field, size)));
}

// 0.1 to the power of the decimals: 0.01 for 2.
double stepOf(int decimals)
{
    return std::pow(0.1, decimals);
}

// Decimals go first because the box rounds its range to them: with 2 decimals still set, a maximum
// of 9999999.999 would be rounded up to 10000000.00. The minimum of 0 matters too, as it is the
// value at which the box shows the name of a followed level.
void setPriceBoxDecimals(QDoubleSpinBox* box, int decimals)
{
    const double step = stepOf(decimals);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setRange(0, 1e7 - step);
}

// Empties the box's text. The value goes to the box's minimum too, so that an emptied box never
// still holds the price or trigger of an earlier order behind an empty text.
void clearPriceBox(QDoubleSpinBox* box)
{
    // The value is set before the text is cleared because setValue writes the number back into the
    // box. The earlier blocking state is restored, so a caller that blocks signals itself stays in
    // control.
    const bool blocked = box->blockSignals(true);
    box->setValue(box->minimum());
    box->blockSignals(blocked);
    box->clear();
}

// Tells an emptied box from one that holds a number; value() cannot, since it gives a number in
// both cases.
bool isEmptyText(const QAbstractSpinBox* box)
{
    return box->text().trimmed().isEmpty();
}

// The price tick in 1/10000 yuan; 0 for a tick that is missing or cannot be one.
std::int32_t tickOf(double tickYuan)
{
    // A tick of 0.01 yuan gives 100 and one of 0.001 gives 10. Rounding absorbs the error of the
    // multiplication, and the upper bound keeps the result within 32 bits. The caller must refuse
    // 0 before dividing by it.
    const double scaled = tickYuan * 10000;
    if (!std::isfinite(scaled) || scaled < 1 || scaled > 1e9)
        return 0;
    return static_cast<std::int32_t>(std::lround(scaled));
}

// A typed price in 1/10000 yuan: the small addition keeps 10.15 from becoming 10.1499.
std::int64_t typedPrice(double value)
{
    // The addition is worth 0.05 of a unit: 10.15 ends at about 101500.05 and is cut to 101500,
    // while 0 stays 0.
    return static_cast<std::int64_t>((value + 0.000005) * 10000);
}

} // namespace

// Signals are connected before the first fill and reset, so those steps already run through the
// handlers. The reset comes after the combos are filled and leaves the form closed until an order
// is begun or opened.
TZDialog_PrePay::TZDialog_PrePay(QWidget* parent) : QWidget(parent), ui(new Ui::TZDialog_PrePay)
{
    std::memset(&basicInfo, 0, sizeof basicInfo);
    ui->setupUi(this);
    for (QComboBox* box : findChildren<QComboBox*>())
        box->setView(new QListView(box));

    codeTableTimer.setInterval(kCodeTableRetryMs);
    focusTimer.setInterval(kFocusTrackMs);
    connect(&codeTableTimer, &QTimer::timeout, this, [this] { onCodeTableTimer(); });
    connect(ui->btnNewPrePay, &QPushButton::clicked, this, [this] { newOrder(); });
    connect(ui->checkMakeBargainTrigger, &QCheckBox::toggled, this, [this](bool on) {
        // setLegEnabled opens the price inputs whatever the price type is, so applyPriceInputs has
        // to follow and narrow them again.
        const Leg second = leg(1);
        setLegEnabled(second, on);
        applyPriceInputs(second);
    });
    connect(ui->cmbPriceType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
        // Stored first, because leg(0) hands this member on to applyPriceInputs.
        priceType1 = equitydesk::priceTypeFromCombo(ui->cmbPriceType);
        applyPriceInputs(leg(0));
    });
    connect(ui->cmbPriceType_Pre, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
        priceType2 = equitydesk::priceTypeFromCombo(ui->cmbPriceType_Pre);
        applyPriceInputs(leg(1));
    });
    connect(ui->editStockCode, &QLineEdit::textChanged, this, [this](const QString& text) { onCodeTextChanged(text); });
    connect(ui->btnPreCast, &QPushButton::clicked, this, [this] { savePrePay(false); });
    connect(ui->btnModification, &QPushButton::clicked, this, [this] { savePrePay(true); });
    connect(ui->cmbFloatType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onFollowChanged(0, index); });
    connect(ui->cmbFloatType_Pre, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { onFollowChanged(1, index); });
    connect(ui->widgetMarketBoard, &TZQBiz_QMarketBoard::ButtonClickedSignal, this,
            [this](PRICETYPE level, void* snapshot) { onBoardClicked(level, snapshot); });
    connect(&focusTimer, &QTimer::timeout, this, [this] { trackFocus(); });
    // a typed price replaces the board level the leg followed
    connect(ui->dSpinEntrustPrice, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        // Setting the index to -1 runs onFollowChanged, which ends the following. The threshold
        // lets the setValue(0) made when a level is chosen pass without dropping that same level.
        if (v > 1e-7)
            ui->cmbFloatType->setCurrentIndex(-1);
    });
    connect(ui->dSpinEntrustPrice_Pre, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        if (v > 1e-7)
            ui->cmbFloatType_Pre->setCurrentIndex(-1);
    });
    for (int index : {0, 1}) {
        QDoubleSpinBox* box = index == 0 ? ui->dSpinEntrustPrice : ui->dSpinEntrustPrice_Pre;
        // Completes what onFollowChanged puts off while the user is typing: the level's name is
        // taken off once editing ends. The leg is looked up at that moment to see the current
        // follow flag.
        connect(box, &QDoubleSpinBox::editingFinished, this, [this, index, box] {
            if (!leg(index).followPrice && !box->specialValueText().isEmpty())
                box->setSpecialValueText(QString());
        });
    }

    GetTradeAccountInfo();
    GetMarketAccountInfo();
    GetMarketCodeTable();
    // The timer is needed just when the table was not there at once; onCodeTableTimer stops it
    // later.
    if (!m_pCodeTable || m_nCodeTableCount <= 0)
        codeTableTimer.start();
    refillPriceTypes();
    ui->widgetMarketBoard->OnSetMarketBoardType(1);
    ui->widgetMarketBoard->OnSetBSHandicapNum(PRCBOARD_FIVE);
    ui->widgetMarketBoard->SetProHQ_Font(11, QStringLiteral("Arial"));
    equitydesk::fillFiveLevelCombo(ui->cmbFloatType);
    equitydesk::fillFiveLevelCombo(ui->cmbFloatType_Pre);
    resetIdleWithSettings();
    requestHoldings();
}

TZDialog_PrePay::~TZDialog_PrePay()
{
    delete ui;
}

// Index 0 is the first leg, and every other index gives the second; the number inside the Leg is 1
// or 2, as shown in messages. Price type, follow flag and follow level refer to the dialog's
// members, so writing them through a const Leg changes the dialog's state.
TZDialog_PrePay::Leg TZDialog_PrePay::leg(int index)
{
    if (index == 0)
        return Leg{1, ui->cmbPriceCalculation, ui->dSpinTriggerPrice, ui->cmbEntrustType, ui->cmbPriceType,
                   ui->dSpinEntrustPrice, ui->cmbFloatType, ui->iSpinEntrustAmount, priceType1, followPrice1,
                   followLevel1};
    return Leg{2, ui->cmbPriceCalculation_Pre, ui->dSpinTriggerPrice_Pre, ui->cmbEntrustType_Pre, ui->cmbPriceType_Pre,
               ui->dSpinEntrustPrice_Pre, ui->cmbFloatType_Pre, ui->iSpinEntrustAmount_Pre, priceType2, followPrice2,
               followLevel2};
}

// Switches all seven inputs of a leg alike, without regard to its price type. Opening a leg
// therefore needs a later step that shuts the price inputs again where the type takes no price.
void TZDialog_PrePay::setLegEnabled(const Leg& l, bool enabled)
{
    for (QWidget* widget : {static_cast<QWidget*>(l.condition), static_cast<QWidget*>(l.triggerPrice),
                            static_cast<QWidget*>(l.direction), static_cast<QWidget*>(l.priceTypeBox),
                            static_cast<QWidget*>(l.entrustPrice), static_cast<QWidget*>(l.follow),
                            static_cast<QWidget*>(l.quantity)})
        widget->setEnabled(enabled);
}

void TZDialog_PrePay::applyPriceInputs(const Leg& l)
{
    equitydesk::enablePriceInputs(l.entrustPrice, l.follow, l.priceType, securityType == kStarMarketType);
    // a leg that cannot be edited keeps its price inputs shut too
    if (!l.priceTypeBox->isEnabled()) {
        l.entrustPrice->setEnabled(false);
        l.follow->setEnabled(false);
    }
}

// Reads market and securityType, so both must be set before the call. The chosen types are read
// back after the refill, so they fit the new lists whether or not the combos signalled a change.
// The second leg's inputs are left alone while its check box is off.
void TZDialog_PrePay::refillPriceTypes()
{
    const bool star = securityType == kStarMarketType;
    equitydesk::fillPriceTypeCombo(ui->cmbPriceType, market, star, securityType);
    equitydesk::fillPriceTypeCombo(ui->cmbPriceType_Pre, market, star, securityType);
    priceType1 = equitydesk::priceTypeFromCombo(ui->cmbPriceType);
    priceType2 = equitydesk::priceTypeFromCombo(ui->cmbPriceType_Pre);
    applyPriceInputs(leg(0));
    if (ui->checkMakeBargainTrigger->isChecked())
        applyPriceInputs(leg(1));
}

void TZDialog_PrePay::onCodeTableTimer()
{
    // The check comes before the request, so a table that arrives now stops the timer on the next
    // tick, after one more fetch.
    if (m_pCodeTable && m_nCodeTableCount > 0)
        codeTableTimer.stop();
    GetMarketAccountInfo();
    GetMarketCodeTable();
}

void TZDialog_PrePay::requestHoldings()
{
    // the account may have come with a login after the dialog was built
    if (!currentAccount())
        GetTradeAccountInfo();
    // The answer comes to this window as a trade message and is taken up in nativeEvent; until
    // then sells are checked against the holdings already there.
    ReqHoldData(win32::handleOf(this));
}

void TZDialog_PrePay::showBox(const QString& text, int width)
{
    OnMessageBoxWnd(this, QStringLiteral("提示"), text, QSize(width, 150), QRect(25, 0, 25, 0),
                    QColor(240, 240, 240, 255));
}

// ---- the security ----

void TZDialog_PrePay::onCodeTextChanged(const QString& text)
{
    // Runs on every change of the code text, also those made by setText and clear in other
    // methods. Fewer than six digits clear the security, so emptying the edit is enough to reset
    // it. With six digits, the security is looked up and the form is set to its rules.
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
    if (!digitsOnly.match(text).hasMatch()) {
        // every character that is not a digit goes, wherever the cursor put it; the digits
        // left run through the code entry once more
        QString digits = text;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        // Calls this method again before it returns: 60001a becomes 60001, which clears the
        // security as an incomplete code, and then the box is shown.
        ui->editStockCode->setText(digits);
        showBox(QStringLiteral("你只能在此键入数字!"), 250);
        return;
    }
    // Withdrawn before the lookup, so each early return below leaves a code that savePrePay
    // refuses.
    codeValid = false;
    stockCode = text;
    if (text.size() != 6) {
        clearSecurity();
        return;
    }
    const QByteArray code = win32::toGbk(text);
    const int index = IsValidCode(code.constData());
    const bool inTable = m_pCodeTable && index >= 0 && index < m_nCodeTableCount;
    // Codes found in the table with a kind up to 15 are refused just like unknown ones.
    if (index == -1 || (inTable && m_pCodeTable[index].kind <= 15)) {
        clearSecurity();
        showBox(QStringLiteral("请输入正确的证券代码！"), 250);
        ui->editStockCode->setFocus();
        // The whole code is selected, so the next digit typed replaces it.
        ui->editStockCode->selectAll();
        return;
    }
    // Reached when the code was not refused but has no usable table entry, for example before the
    // table is loaded. The text stays, but codeValid is false and the order cannot be saved.
    if (!inTable)
        return;
    const STTZ_SecurityCode& entry = m_pCodeTable[index];
    ui->labelStockName->setText(gbkField(entry.name, sizeof entry.name));
    market = entry.market;
    // Zeroed before the lookup, so a field it does not fill reads 0 and not the limit or tick of
    // the security before.
    std::memset(&basicInfo, 0, sizeof basicInfo);
    GetStockBasicInfo(code.constData(), market, basicInfo);
    securityType = entry.kind;
    // Must follow the new market and securityType, from which the lists are built.
    refillPriceTypes();
    ReqMarketSnapShot(win32::handleOf(this), code.constData(), market, 0);
    codeValid = true;
    // Tests the upper four bits of the type's low byte: 0x35 gives 0x30 and sets the flag, while
    // 21 (0x15) gives 0x10 and does not. The flag bars clicks on the limit-up and limit-down
    // levels and skips the lot and holdings checks in saveLeg.
    noPriceLimit = (securityType & 0xF0) == 0x30 || (securityType & 0xF0) == 0x40;
    ui->widgetMarketBoard->SetStockCode(code.constData(), market);
    emit MarketAnslysisSignal(market, code.constData());
}

void TZDialog_PrePay::clearSecurity()
{
    // Leaves 100 as the value under an empty text. saveLeg looks at the text before the value, so
    // this 100 is not taken for an entered quantity.
    ui->iSpinEntrustAmount->setValue(100);
    ui->iSpinEntrustAmount->clear();
    for (QDoubleSpinBox* box : {ui->dSpinTriggerPrice, ui->dSpinTriggerPrice_Pre, ui->dSpinEntrustPrice,
                                ui->dSpinEntrustPrice_Pre})
        clearPriceBox(box);
    ui->iSpinEntrustAmount_Pre->clear();
    // The price boxes are at 0 by now, so a level that was set is dropped through the branch of
    // onFollowChanged that also removes its name from the box.
    ui->cmbFloatType->setCurrentIndex(-1);
    ui->cmbFloatType_Pre->setCurrentIndex(-1);
    stockCode.clear();
    ui->labelStockName->clear();
    market = -1;
    noPriceLimit = false;
    securityType = 0;
    // Comes after market and type are reset, so the lists no longer offer the price types of the
    // security before.
    refillPriceTypes();
    std::memset(&basicInfo, 0, sizeof basicInfo);
    // Board and listeners are told the same thing: an empty code and market -1 mean no security.
    ui->widgetMarketBoard->SetStockCode("", -1);
    emit MarketAnslysisSignal(-1, "");
}

void TZDialog_PrePay::updateDecimals()
{
    if (!m_pSnapShot || m_nSnapShotCount <= 0)
        return;
    const int decimals = snapshots()[0].decimals;
    // Unchanged decimals end here, so the snapshots that keep arriving do not rewrite a price
    // being typed. Values outside 0 to 4 are ignored.
    if (decimals == priceDecimals || decimals < 0 || decimals > 4)
        return;
    priceDecimals = decimals;
    for (QDoubleSpinBox* box : {ui->dSpinEntrustPrice, ui->dSpinEntrustPrice_Pre}) {
        setPriceBoxDecimals(box, decimals);
        // Setting decimals and range writes the number back into the box; one that holds no price
        // is emptied again so that it does not show zeros.
        if (box->value() <= 1e-6)
            box->clear();
    }
}

// ---- modes ----

void TZDialog_PrePay::newOrder()
{
    // Opens the form for a fresh order under a new number. openForChange starts from here as well
    // and then puts the stored number in place of the new one.
    ui->editStockCode->setEnabled(true);
    setLegEnabled(leg(0), true);
    ui->checkMakeBargainTrigger->setEnabled(true);
    ui->checkMakeBargainTrigger->setChecked(false);
    // Needed besides the check box: setChecked(false) gives no signal when the box was already
    // off, and the second leg would stay as it was.
    setLegEnabled(leg(1), false);
    for (QComboBox* box : {ui->cmbPriceCalculation, ui->cmbEntrustType, ui->cmbPriceType, ui->cmbPriceCalculation_Pre,
                           ui->cmbEntrustType_Pre, ui->cmbPriceType_Pre})
        box->setCurrentIndex(0);
    ui->btnPreCast->setEnabled(true);
    ui->btnModification->setEnabled(false);
    ui->editStockCode->clear();
    // Clearing the edit gives no signal when it was already empty, so the security is cleared here
    // explicitly.
    clearSecurity();
    orderNumber.clear();
    if (prePayManager)
        prePayManager->CreatePrePayNo(orderNumber);
    ui->labelPrePayNumber->setText(orderNumber);
    ui->editStockCode->setFocus();
    // the available shares a sell is checked against are those of now
    requestHoldings();
}

void TZDialog_PrePay::onFollowChanged(int legIndex, int index)
{
    // Keeps the follow state of a leg in step with its level combo. While a leg follows a level,
    // its price box holds 0 and shows the level's name; the price itself is worked out in
    // legOrderPrice when the order is saved.
    const Leg l = leg(legIndex);
    if (index == -1) {
        l.followPrice = false;
        l.followLevel = -1;
        // The level's name goes. A price being typed (which dropped the level) stays as typed:
        // the name is taken off when the typing ends, since that redraws the box's text.
        if (l.entrustPrice->value() <= 1e-7) {
            l.entrustPrice->setSpecialValueText(QString());
            clearPriceBox(l.entrustPrice);
        } else if (!l.entrustPrice->hasFocus()) {
            l.entrustPrice->setSpecialValueText(QString());
        }
        return;
    }
    const QString text = l.follow->itemText(index);
    const int level = equitydesk::priceTypeFromText(text);
    // An entry that names no known level changes nothing.
    if (text.isEmpty() || level == -1)
        return;
    // The box shows this text while its value is at the minimum, so the value has to go to 0 for
    // the name to appear. With 10.15 typed before, the number gives way to the level's name.
    l.entrustPrice->setSpecialValueText(text);
    l.entrustPrice->setValue(0);
    l.followPrice = true;
    l.followLevel = level;
}

void TZDialog_PrePay::trackFocus()
{
    // Polled while the dialog is visible, to know which price box a click on the board is meant
    // for. Focus on the board, on the dialog itself or nowhere keeps the last answer, since the
    // click itself may take the focus from the price box.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || focused == this || focused == ui->widgetMarketBoard || ui->widgetMarketBoard->isAncestorOf(focused))
        return;
    // Even numbers are trigger boxes and odd ones order price boxes; half the number, rounded
    // down, is the leg's index. onBoardClicked relies on this numbering.
    if (focused == ui->dSpinTriggerPrice)
        focusedPriceBox = 0;
    else if (focused == ui->dSpinEntrustPrice)
        focusedPriceBox = 1;
    else if (focused == ui->dSpinTriggerPrice_Pre)
        focusedPriceBox = 2;
    else if (focused == ui->dSpinEntrustPrice_Pre)
        focusedPriceBox = 3;
    else {
        // Moving to one of these ends the choice of a price box, so later clicks on the board fill
        // nothing. Widgets outside the list leave it as it was.
        const QWidget* resetting[] = {ui->editStockCode, ui->cmbPriceCalculation, ui->cmbEntrustType, ui->cmbPriceType,
                                      ui->cmbFloatType, ui->iSpinEntrustAmount, ui->cmbPriceCalculation_Pre,
                                      ui->cmbEntrustType_Pre, ui->cmbPriceType_Pre, ui->cmbFloatType_Pre,
                                      ui->iSpinEntrustAmount_Pre, ui->btnModification, ui->btnPreCast,
                                      ui->btnNewPrePay};
        for (const QWidget* widget : resetting) {
            if (focused == widget)
                focusedPriceBox = -1;
        }
    }
}

void TZDialog_PrePay::onBoardClicked(PRICETYPE level, void* snapshotData)
{
    // Without a security on the form, a click on the board has no meaning.
    if (level < 0 || !snapshotData || stockCode.isEmpty())
        return;
    if (noPriceLimit && (level == PRICETYPE_LIMITUP || level == PRICETYPE_LIMITDOWN))
        return;
    // the board's own copy stays as it is
    CTZDCM_struStockMarketData snapshot;
    std::memcpy(&snapshot, snapshotData, sizeof snapshot);
    // In 1/10000 yuan these are 9999.99 and 0.01, so the two limit levels give the ends of the
    // price range instead of the limits in the snapshot.
    if (securityType == kStarMarketType && basicInfo.priceLimitFlag == 'P') {
        snapshot.limitUp = 99999900;
        snapshot.limitDown = 100;
    }
    const std::int64_t raw = CTZ_MarketManager::GetStockMarketPrice(&snapshot, level, 0, 1, 0, 0.0, 0);
    const int decimals = snapshot.decimals > 0 ? snapshot.decimals : 3;
    // Going through text rounds to the decimals the security is quoted in: 101500 with 2 decimals
    // becomes 10.15. Decimals of 0 or less are taken as 3.
    const double price = QString::number(raw / 10000.0, 'f', decimals).toDouble();
    if (focusedPriceBox < 0 || focusedPriceBox > 3)
        return;
    // boxes 0 and 2 are the legs' trigger boxes, 1 and 3 their order price boxes
    const Leg l = leg(focusedPriceBox / 2);
    // Box 3 gives leg index 1 and an odd remainder: the second leg's order price.
    if (focusedPriceBox % 2 == 0) {
        l.triggerPrice->setValue(price);
        return;
    }
    // The level goes first; dropping it while the box holds 0 empties the box, and the clicked
    // price is then written into it.
    l.follow->setCurrentIndex(-1);
    l.entrustPrice->setValue(price);
    // Set explicitly because the combo gives no signal when its index was already -1.
    l.followPrice = false;
}

QString TZDialog_PrePay::priceTypeText(int priceType)
{
    // fillLeg searches the price type combo for exactly this text, so the wording must match the
    // combo's entries; otherwise the combo keeps its selection.
    switch (priceType) {
    case equitydesk::PRICE_LIMIT: return QStringLiteral("限价委托");
    case equitydesk::PRICE_OPPONENT_BEST: return QStringLiteral("对手最优价格");
    case equitydesk::PRICE_OWN_BEST: return QStringLiteral("本方最优价格");
    case equitydesk::PRICE_IMMEDIATE_CANCEL: return QStringLiteral("即时成交剩余撤销");
    case equitydesk::PRICE_BEST_FIVE_CANCEL: return QStringLiteral("最优五档剩余撤销");
    case equitydesk::PRICE_ALL_OR_CANCEL: return QStringLiteral("全额成交或撤销");
    case equitydesk::PRICE_BEST_FIVE_LIMIT: return QStringLiteral("最优五档剩余转限");
    case equitydesk::PRICE_AFTER_HOURS: return QStringLiteral("盘后固定价");
    default: return QString();
    }
}

// Expects the price type lists to be filled for the security already. The type is chosen before
// the price, because it decides whether the price box takes one.
void TZDialog_PrePay::fillLeg(const Leg& l, const PrePayLeg& stored)
{
    l.condition->setCurrentIndex(stored.condition);
    l.triggerPrice->setValue(stored.triggerPrice);
    l.direction->setCurrentIndex(stored.direction);
    const int typeIndex = l.priceTypeBox->findText(priceTypeText(stored.priceType));
    if (typeIndex >= 0)
        l.priceTypeBox->setCurrentIndex(typeIndex);
    l.quantity->setValue(gbkField(stored.quantityText, 32).toInt());
    // Read back from the combo, so that the type used below is the one shown even if the stored
    // one was not in the list.
    l.priceType = equitydesk::priceTypeFromCombo(l.priceTypeBox);
    // A leg that has left the untriggered state is shown but cannot be edited.
    setLegEnabled(l, stored.state == PREPAY_UNTRIGGERED);
    // For these the stored price is shown, which for a market order of the star type is its
    // protection price. For other market orders the price inputs are emptied and shut.
    if (securityType == kStarMarketType || l.priceType == equitydesk::PRICE_LIMIT) {
        l.entrustPrice->setValue(stored.orderPrice);
    } else {
        clearPriceBox(l.entrustPrice);
        l.entrustPrice->setEnabled(false);
        l.follow->setCurrentIndex(-1);
        l.follow->setEnabled(false);
    }
}

bool TZDialog_PrePay::openForChange(const TZ_struPrePay& posted)
{
    // The posted record serves just for its number; the data come from the manager, so a state
    // that changed since the posting is seen. When the order is not found, the form is left
    // untouched.
    const QString number = gbkField(posted.number, sizeof posted.number);
    TZ_struPrePay record;
    if (!prePayManager || number.isEmpty() || !prePayManager->GetPrePayData(number, record))
        return false;
    newOrder();
    ui->editStockCode->setEnabled(false);
    // Setting the text runs the full code lookup, which sets security type, limits and price type
    // lists. Both fillLeg calls depend on that and must come later.
    ui->editStockCode->setText(gbkField(record.code, sizeof record.code));
    orderNumber = number;
    ui->labelPrePayNumber->setText(orderNumber);
    // The stored market replaces the one the code lookup found.
    market = record.market;

    fillLeg(leg(0), PrePayLeg(record, 0));
    ui->checkMakeBargainTrigger->setEnabled(true);
    const Leg second = leg(1);
    if (record.leg2Enabled) {
        // newOrder left the box off, so this signals and opens the second leg; fillLeg then shuts
        // it again if it has already been triggered.
        ui->checkMakeBargainTrigger->setChecked(true);
        fillLeg(second, PrePayLeg(record, 1));
        // The second leg can be taken out of the order just as long as it is untriggered.
        ui->checkMakeBargainTrigger->setEnabled(record.state2 == PREPAY_UNTRIGGERED);
    } else {
        setLegEnabled(second, false);
        if (record.state2 > PREPAY_UNTRIGGERED)
            ui->checkMakeBargainTrigger->setEnabled(false);
    }
    repaint();
    // Exactly one of the two save buttons is open, which decides whether savePrePay adds an order
    // or changes the stored one.
    ui->btnPreCast->setEnabled(false);
    ui->btnModification->setEnabled(true);
    PostMessage(equitydesk::mainWindowOf(this), equitydesk::WM_SHOW_PREPLACED_ORDERS, 0, 0);
    return true;
}

void TZDialog_PrePay::disableInputs()
{
    // The button for a new order is left out on purpose of use: it remains the way to open the
    // form again.
    ui->editStockCode->setEnabled(false);
    setLegEnabled(leg(0), false);
    setLegEnabled(leg(1), false);
    ui->checkMakeBargainTrigger->setEnabled(false);
    ui->btnPreCast->setEnabled(false);
    ui->btnModification->setEnabled(false);
}

void TZDialog_PrePay::resetIdle()
{
    // Used when the order on the form was removed elsewhere. The boxes are cleared one by one
    // although clearing the code does much of it, because an already empty code gives no signal.
    for (QComboBox* box : {ui->cmbPriceCalculation, ui->cmbEntrustType, ui->cmbPriceCalculation_Pre,
                           ui->cmbEntrustType_Pre})
        box->setCurrentIndex(0);
    ui->editStockCode->clear();   // clears the security as well
    ui->labelStockName->clear();
    for (QDoubleSpinBox* box : {ui->dSpinTriggerPrice, ui->dSpinTriggerPrice_Pre, ui->dSpinEntrustPrice,
                                ui->dSpinEntrustPrice_Pre})
        clearPriceBox(box);
    ui->iSpinEntrustAmount->clear();
    ui->iSpinEntrustAmount_Pre->clear();
    ui->checkMakeBargainTrigger->setChecked(false);
    orderNumber.clear();
    ui->labelPrePayNumber->clear();
    std::memset(&basicInfo, 0, sizeof basicInfo);
    refillPriceTypes();
    // last: the steps above switch price inputs on
    disableInputs();
}

void TZDialog_PrePay::resetIdleWithSettings()
{
    // Used at construction and after a save. Besides emptying the form it sets lengths, steps,
    // maximums and the current price decimals.
    ui->checkMakeBargainTrigger->setChecked(false);
    ui->editStockCode->clear();
    ui->labelStockName->clear();
    orderNumber.clear();
    ui->labelPrePayNumber->clear();
    ui->editStockCode->setMaxLength(6);
    for (QSpinBox* box : {ui->iSpinEntrustAmount, ui->iSpinEntrustAmount_Pre}) {
        box->setSingleStep(100);
        box->setMaximum(999999999);
    }
    for (QDoubleSpinBox* box : {ui->dSpinTriggerPrice, ui->dSpinEntrustPrice, ui->dSpinTriggerPrice_Pre,
                                ui->dSpinEntrustPrice_Pre})
        setPriceBoxDecimals(box, priceDecimals);
    for (QComboBox* box : {ui->cmbPriceCalculation, ui->cmbEntrustType, ui->cmbPriceCalculation_Pre,
                           ui->cmbEntrustType_Pre})
        box->setCurrentIndex(0);
    priceType1 = equitydesk::priceTypeFromCombo(ui->cmbPriceType);
    applyPriceInputs(leg(0));
    if (ui->checkMakeBargainTrigger->isChecked())
        applyPriceInputs(leg(1));
    // Has to follow setPriceBoxDecimals, which writes numbers back into the boxes.
    for (QDoubleSpinBox* box : {ui->dSpinTriggerPrice, ui->dSpinEntrustPrice, ui->dSpinTriggerPrice_Pre,
                                ui->dSpinEntrustPrice_Pre})
        clearPriceBox(box);
    ui->iSpinEntrustAmount->clear();
    ui->iSpinEntrustAmount_Pre->clear();
    // Comes last, because the steps above may open price inputs.
    disableInputs();
}

// ---- events ----

void TZDialog_PrePay::showEvent(QShowEvent* event)
{
    focusTimer.start();
    QWidget::showEvent(event);
}

void TZDialog_PrePay::hideEvent(QHideEvent* event)
{
    // The last focused price box stays remembered while the dialog is hidden.
    focusTimer.stop();
    QWidget::hideEvent(event);
}

bool TZDialog_PrePay::nativeEvent(const QByteArray& eventType, void* message, long* result)
{
    // Messages of this dialog end here with true; all others go on to QWidget. The event type is
    // checked before the message is read as a Windows one.
    const MSG* msg = static_cast<const MSG*>(message);
    if (eventType != "windows_generic_MSG" || !msg)
        return QWidget::nativeEvent(eventType, message, result);
    switch (msg->message) {
    case WM_TRADE_ANSWER: {
        if (!msg->wParam)
            return true;
        AnswerHead head;
        // Copied out, so that reading the head puts no demand on the alignment of the answer's
        // memory.
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
        // A failed answer leaves the holdings as they were.
        if (head.result == 0 && head.id == kHoldingsFunction)
            equitydesk::answerFetched(GetHoldData(), head);
        return true;
    }
    case WM_MARKET_ANSWER: {
        if (!msg->wParam)
            return true;
        AnswerHead head;
        std::memcpy(&head, reinterpret_cast<const void*>(msg->wParam), sizeof head);
        if (head.result != 0)
            return true;
        if (head.id == kSnapshotType) {
            // An answer may arrive after the code was cleared or changed to an incomplete one;
            // then no snapshot is fetched.
            if (codeValid)
                GetMarketSnapShot(win32::toGbk(stockCode).constData(), market);
            // After the fetch, so that the decimals are those of the new snapshot.
            updateDecimals();
        } else if (head.id == kCodeTableType) {
            GetMarketCodeTable();
        }
        return true;
    }
    case equitydesk::WM_PREPLACED_REMOVED: {
        // A non-zero wParam resets the form whatever it shows. Otherwise lParam points to the
        // removed record, and the form is reset if that is the order shown.
        bool shown = msg->wParam != 0;
        if (!shown && msg->lParam) {
            const auto* removed = reinterpret_cast<const TZ_struPrePay*>(msg->lParam);
            // An idle form has an empty number, which must not match a record whose number is
            // empty.
            shown = !orderNumber.isEmpty() && gbkField(removed->number, sizeof removed->number) == orderNumber;
        }
        if (shown)
            resetIdle();
        return true;
    }
    case equitydesk::WM_PREPLACED_EDIT: {
        if (!msg->wParam)
            return false;
        // the view posts a copy of its row for this dialog to free
        auto* posted = reinterpret_cast<TZ_struPrePay*>(msg->wParam);
        // Copied and freed before openForChange, so that none of its exits can leak the record.
        const TZ_struPrePay record = *posted;
        delete posted;
        return openForChange(record);
    }
    default:
        return QWidget::nativeEvent(eventType, message, result);
    }
}

// ---- saving ----

const CTZDCM_struStockMarketData* TZDialog_PrePay::snapshotOfCode() const
{
    // Code and market must both match, since the same code can exist in two markets. The result
    // points into the snapshot block and is not a copy; null means there is no snapshot of this
    // security.
    const QByteArray code = win32::toGbk(stockCode);
    for (int i = 0; m_pSnapShot && i < m_nSnapShotCount; ++i) {
        // The block is stepped through by the record size it came with, not by the size of the
        // struct.
        const auto* snapshot = reinterpret_cast<const CTZDCM_struStockMarketData*>(m_pSnapShot + size_t(i) * m_nSnapShotSize);
        if (std::strncmp(snapshot->code, code.constData(), sizeof snapshot->code) == 0 && snapshot->market == market)
            return snapshot;
    }
    return nullptr;
}

bool TZDialog_PrePay::legOrderPrice(const Leg& l, std::int64_t& price)
{
    // Gives the order price in 1/10000 yuan, or tells the user why there is none and returns
    // false. A market order outside the star type succeeds with price 0.
    const bool star = securityType == kStarMarketType;
    const auto refusePrice = [&](const QString& text) {
        showBox(text, 250);
        l.entrustPrice->setFocus();
        return false;
    };
    price = 0;
    if (l.priceType == equitydesk::PRICE_LIMIT || star) {
        if (l.followPrice) {
            // The level is turned into a price now, at saving, and the record receives that
            // number. Without a snapshot the price stays 0: a limit order is refused just below, a
            // star market order by the protection price check.
            if (const CTZDCM_struStockMarketData* snapshot = snapshotOfCode()) {
                if (l.followLevel == PRICETYPE_AUTO) {
                    // the trading core's direction: 1 buy, 2 sell
                    price = CTZ_MarketManager::GetStockMarketPrice(snapshot, PRICETYPE_AUTO, 0,
                                                                   l.direction->currentIndex() + 1,
                                                                   std::int64_t(l.quantity->value()), 0.0, 0);
                } else {
                    price = CTZ_MarketManager::GetStockMarketPrice(snapshot, l.followLevel, 0, 1, 0, 0.0, 0);
                }
            }
            // without a price of the level the leg could never go out
            if (price <= 0 && l.priceType == equitydesk::PRICE_LIMIT)
                return refusePrice(QStringLiteral("请输入正确的委托价格！"));
        } else {
            // The text is asked first, because an emptied box still has a value.
            price = isEmptyText(l.entrustPrice) ? 0 : typedPrice(l.entrustPrice->value());
            if (price <= 0)
                return refusePrice(QStringLiteral("请输入正确的委托价格！"));
            // the order would go out at another price than the one the user sees: refused
            if (price > kHighestOrderPrice)
                return refusePrice(QStringLiteral("委托价格不能超过9999.99元！"));
            if (star) {
                const std::int32_t tick = tickOf(basicInfo.priceTick);
                // Must come before the remainder below, which would divide by zero.
                if (tick == 0) {
                    showBox(QStringLiteral("最小价格变动数据有误！"), 250);
                    return false;
                }
                const CTZDCM_struStockMarketData* snapshot = snapshotOfCode();
                // The tick is counted from the previous close: with a close of 100300 and a tick
                // of 100, a price of 101500 differs by 1200 and passes, while 101550 leaves 50 and
                // is refused. Without a snapshot this check is skipped.
                if (snapshot && (price - std::int64_t(snapshot->preClose)) % tick != 0)
                    return refusePrice(QStringLiteral("请输入正确的委托价格！"));
            }
        }
    }
    if (star && l.priceType != equitydesk::PRICE_LIMIT) {
        // a market order: the price is its protection price
        if (price <= 0 || price > std::numeric_limits<std::int32_t>::max() || price < std::int64_t(basicInfo.lowProtectPrice)
            || price > std::int64_t(basicInfo.highProtectPrice))
            return refusePrice(QStringLiteral("请输入正确的保护价格！"));
        const CTZDCM_struStockMarketData* snapshot = snapshotOfCode();
        // The phase is the one in the snapshot at hand when the order is saved; without a snapshot
        // the order passes.
        if (snapshot && (snapshot->status == kPhaseOpeningAuction || snapshot->status == kPhaseIntradayAuction)) {
            showBox(QStringLiteral("集合竞价阶段无法进行市价委托！"), 280);
            return false;
        }
    }
    return true;
}

bool TZDialog_PrePay::saveLeg(const Leg& l, PrePayLeg fields)
{
    // Indexed by the condition combo, so the order must match its entries. All checks come before
    // the first write to the fields, so a refused leg leaves the record as it was. The fields
    // write through to the record from which the caller built them.
    static const char* const conditionTexts[] = {">=", ">", "=", "<", "<="};
    const bool first = l.number == 1;
    const QString number = QString::number(l.number);

    const int condition = l.condition->currentIndex();
    if (isEmptyText(l.triggerPrice) || l.triggerPrice->value() <= 0) {
        if (first)
            showBox(QStringLiteral("[预埋单1]请输入正确的触发价格！"), 250);
        else
            showBox(QStringLiteral("[预埋单2] 请输入正确的触发价格！"), 320);
        l.triggerPrice->setFocus();
        return false;
    }
    const QString conditionText = condition >= 0 && condition < 5 ? QString::fromLatin1(conditionTexts[condition]) : QString();
    // Condition index 1 with a trigger of 10.5 and 2 decimals gives ">10.50".
    const QString triggerText = first ? conditionText + QString::number(l.triggerPrice->value(), 'f', priceDecimals)
                                      : conditionText + l.triggerPrice->text();

    const int direction = l.direction->currentIndex();
    std::int64_t price = 0;
    if (!legOrderPrice(l, price))
        return false;
    // Limit orders show their price, all others the name of their price type.
    const QString priceText = l.priceType == equitydesk::PRICE_LIMIT
                                  ? QString::number(price / 10000.0, 'f', priceDecimals)
                                  : l.priceTypeBox->currentText();

    const auto refuseQuantity = [&](const QString& text, int width) {
        showBox(text, width);
        l.quantity->setFocus();
        return false;
    };
    const QString missingQuantity = QStringLiteral("[预埋单%1] 请输入正确的委托数量！").arg(number);
    // Asked before the value is read, since an emptied box may still hold a number, such as the
    // 100 left by clearSecurity.
    if (isEmptyText(l.quantity))
        return refuseQuantity(missingQuantity, 300);
    const std::int64_t quantity = l.quantity->value();
    if (securityType == kStarMarketType) {
        // The check wants side 1 for a buy and 2 for a sell, while the combo counts from 0.
        if (!checkStarQuantity(stockCode, quantity, l.priceType, direction == 0 ? 1 : 2, l.number))
            return false;
    } else if (direction == 0 && !noPriceLimit) {
        // A buy of 300 passes; 250 and 0 are refused.
        if (quantity % 100 != 0 || quantity <= 0)
            return refuseQuantity(QStringLiteral("[预埋单%1] 委托数量必须为100的整数倍！").arg(number), 320);
    } else if (direction != 0 && !noPriceLimit) {
        if (!hasAvailableShares(stockCode, quantity))
            return refuseQuantity(QStringLiteral("[预埋单%1] 股份可用数不足！").arg(number), 250);
    }
    // no order of 0 shares goes out, whatever the security
    if (quantity <= 0)
        return refuseQuantity(missingQuantity, 300);

    // From here on nothing can fail. The leg's state number is not touched: it was untriggered
    // already, or the caller would not have come here.
    fields.condition = condition;
    fields.triggerPrice = l.triggerPrice->value();
    win32::copyGbk(fields.triggerText, 32, triggerText);
    fields.direction = direction;
    win32::copyGbk(fields.directionText, 32, l.direction->currentText());
    fields.priceType = l.priceType;
    fields.orderPrice = price / 10000.0;
    win32::copyGbk(fields.priceText, 32, priceText);
    win32::copyGbk(fields.quantityText, 32, QString::number(quantity));
    win32::copyGbk(fields.stateText, 32, CTZ_PrePayDataManager::stateText(PREPAY_UNTRIGGERED));
    return true;
}

bool TZDialog_PrePay::savePrePay(bool change)
{
    // Starts a new record from zeros, or a change from the stored record, so that a leg already
    // triggered keeps its data. The form is reset after a save but stays as typed when something
    // is refused.
    TZ_struPrePay record;
    std::memset(&record, 0, sizeof record);
    if (!codeValid || stockCode.size() != 6) {
        showBox(QStringLiteral("请输入正确的证券代码！"), 250);
        ui->editStockCode->setFocus();
        return false;
    }
    if (!prePayManager)
        return false;
    if (change) {
        // Read at the moment of saving, so a leg that was triggered while the form was open is
        // seen as such and is not overwritten.
        if (!prePayManager->GetPrePayData(orderNumber, record)) {
            showBox(QStringLiteral("没有找到预埋单数据！"), 250);
            return false;
        }
    } else {
        win32::copyGbk(record.code, sizeof record.code, stockCode);
        win32::copyGbk(record.number, sizeof record.number, orderNumber);
        record.market = market;
        record.priceDecimals = priceDecimals;
        win32::copyGbk(record.name, sizeof record.name, ui->labelStockName->text());
        record.state1 = PREPAY_UNTRIGGERED;
        record.state2 = PREPAY_UNTRIGGERED;
    }

    // A leg past the untriggered state is passed over, and its inputs are not checked.
    if (record.state1 == PREPAY_UNTRIGGERED && !saveLeg(leg(0), PrePayLeg(record, 0)))
        return false;
    if (record.state2 == PREPAY_UNTRIGGERED) {
        const bool withLeg2 = ui->checkMakeBargainTrigger->isChecked();
        record.leg2Enabled = withLeg2 ? 1 : 0;
        if (withLeg2) {
            if (!saveLeg(leg(1), PrePayLeg(record, 1)))
                return false;
        } else {
            // Taking the second leg off clears its fields, so none of its earlier data stay in the
            // record.
            clearLeg2(record);
        }
    }
    // In this case neither leg was read from the form, so there is nothing to store.
    if (change && record.state1 > PREPAY_UNTRIGGERED && record.state2 > PREPAY_UNTRIGGERED) {
        showBox(QStringLiteral("已触发的预埋单不能修改，如需重新设置，请删除后再添加！"), 250);
        return false;
    }
    if (prePayManager->AddPrePayData(record) != 0) {
        // the order holds for this run, but a restart would not find it
        showBox(QStringLiteral("预埋单未能保存到文件,仅在本次运行中有效,重启后将不再保留!\r\n")
                    + prePayManager->saveFailedText(),
                420);
    }
    // Done after a failed write too, since the order is in the table and counts as saved for this
    // run.
    resetIdleWithSettings();
    return true;
}

bool TZDialog_PrePay::hasAvailableShares(const QString& code, std::int64_t quantity) const
{
    // One row must cover the quantity alone, rows are not added up: two rows of 300 do not allow a
    // sell of 500. Without holdings the answer is false, so the sell is refused.
    const QByteArray local = win32::toGbk(code);
    for (int i = 0; m_pHoldData && i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& holding = m_pHoldData[i];
        if (std::strncmp(holding.code, local.constData(), sizeof holding.code) == 0 && holding.sellable >= quantity)
            return true;
    }
    return false;
}

bool TZDialog_PrePay::checkStarQuantity(const QString& code, std::int64_t quantity, int priceType, int side, int legNumber)
{
    // Checks the quantity of a star type order and tells the user the first rule it breaks. The
    // buy limits come from basicInfo; while that is zeroed the maximum is 0 and every positive buy
    // is refused.
    const QString number = QString::number(legNumber);
    if (priceType == equitydesk::PRICE_AFTER_HOURS && quantity > kAfterHoursLimit) {
        showBox(QStringLiteral("超过盘口固定限价100万"), 250);
        return false;
    }
    if (side == 1) {
        const auto refuse = [&](const QString& text, std::int64_t limit) {
            // The first arg fills the leg number, the second the limit.
            showBox(text.arg(number).arg(limit), 320);
            return false;
        };
        if (priceType == equitydesk::PRICE_LIMIT) {
            if (quantity < basicInfo.minLimitBuyQty)
                return refuse(QStringLiteral("[预埋单%1] 买入股数须不少于%2！"), basicInfo.minLimitBuyQty);
            if (quantity > basicInfo.maxLimitBuyQty)
                return refuse(QStringLiteral("[预埋单%1] 买入股数须不超过%2！"), basicInfo.maxLimitBuyQty);
        } else {
            if (quantity < basicInfo.minMarketBuyQty)
                return refuse(QStringLiteral("[预埋单%1] 市价买入股数须不少于%2！"), basicInfo.minMarketBuyQty);
            if (quantity > basicInfo.maxMarketBuyQty)
                return refuse(QStringLiteral("[预埋单%1] 市价买入股数须不超过%2！"), basicInfo.maxMarketBuyQty);
        }
        // Applies to limit and market buys alike, on top of their own minimums.
        if (quantity < basicInfo.buyQtyFloor)
            return refuse(QStringLiteral("[预埋单%1] 买入股数须大于%2！"), basicInfo.buyQtyFloor);
        return true;
    }
    const QByteArray local = win32::toGbk(code);
    // Every row of the code must cover the quantity: with rows of 600 and 200, a sell of 500 is
    // refused. enough starts as true and means something just when a row was found, so both are
    // tested.
    bool held = false;
    bool enough = true;
    for (int i = 0; m_pHoldData && i < m_nHoldDataCount; ++i) {
        const CTZStockAnsFun0302& holding = m_pHoldData[i];
        if (std::strncmp(holding.code, local.constData(), sizeof holding.code) != 0)
            continue;
        held = true;
        enough = enough && holding.sellable >= quantity;
    }
    if (!held || !enough) {
        showBox(QStringLiteral("[预埋单%1] 股份可用数不足！").arg(number), 250);
        return false;
    }
    return true;
}
