/*
 * Runs the entry form for one security, from the typed code to the order. A complete code selects
 * the security in the data helper and clears the old figures; the helper's snapshot, fund and
 * holdings answers then fill in price, buyable and sellable quantity. The price comes from typing,
 * from a board click or from a followed level, and levelPricing says whether a level is in force.
 * Widget signals drive most steps, so setting a box in code can run another handler before the
 * next line, and several sequences here depend on that. Prices from the records are integers in
 * units of 1/10000.
 */
#include "equitydesk/entry/TZ_QOrderEntryBase.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/market/TZQBiz_QMarketBoard.h"
#include "equitydesk/TZ_QBaseData.h"
#include "equitydesk/TradeConstants.h"
#include "equitydesk/entry/TZ_QOrderSender.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/win32/CodePage.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

QString fixedText(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString grouped(std::int64_t value)
{
    QString digits = QString::number(value);
    equitydesk::groupThousands(digits);
    return digits;
}

} // namespace

// The rules are kept by reference, so the object passed in must outlive the dialog. setupUi has to
// run first, since the helper is given pointers to the widgets it creates.
TZ_QOrderEntryBase::TZ_QOrderEntryBase(int ownerKind, TZ_QOrderEntryForm::Variant variant,
                                       const TZ_QOrderRules& orderRules, QWidget* parent)
    : QWidget(parent), rules(orderRules)
{
    ui.setupUi(this, variant);
    data = new TZ_QBaseData;
    TZ_QEntryForm helperForm;
    helperForm.editStockCode = ui.editStockCode;
    helperForm.dSpinEntrustPrice = ui.dSpinEntrustPrice;
    data->setOwner(ownerKind, this, &helperForm);
}

TZ_QOrderEntryBase::~TZ_QOrderEntryBase()
{
    // Runs before QWidget destroys its child widgets, so the boxes handed to the helper still
    // exist while it is deleted.
    delete data;
}

// To be called once, from the derived constructor; a second call would connect every signal twice.
void TZ_QOrderEntryBase::initialise()
{
    data->startLoading();
    ui.labelFundAccountValue->setText(data->fundAccount());

    connect(ui.widgetMarketBoard, &TZQBiz_QMarketBoard::ButtonClickedSignal, this, &TZ_QOrderEntryBase::onBoardClicked);
    connect(ui.cmbPriceType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { onPriceTypeChanged(); });
    connect(ui.cmbFloatType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TZ_QOrderEntryBase::onLevelChosen);
    connect(ui.dSpinEntrustPrice, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &TZ_QOrderEntryBase::onPriceEdited);
    connect(ui.iSpinEntrustAmount, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int) { onQuantityEdited(); });
    connect(ui.editStockCode, &QLineEdit::textChanged, this, &TZ_QOrderEntryBase::onCodeChanged);
    for (QPushButton* button : {ui.btnCanBuy, ui.btnCanSell, ui.btnHold})
        connect(button, &QPushButton::clicked, this, [this, button] { onQuantityButton(button); });
    connect(ui.btnEtfListInfo, &QPushButton::clicked, this, [this] { data->showEtfList(); });

    ui.widgetMarketBoard->OnSetMarketBoardType(1);
    ui.widgetMarketBoard->OnSetBSHandicapNum(5);
    ui.widgetMarketBoard->SetProHQ_Font(11, QStringLiteral("Arial"));

    {
        // textChanged is already connected, and without the blocker clearing the box could run the
        // whole code entry during start.
        const QSignalBlocker blocker(ui.editStockCode);
        ui.editStockCode->clear();
    }
    ui.editStockCode->setMaxLength(6);
    ui.labelStockName->clear();
    ui.iSpinEntrustAmount->clear();
    ui.iSpinEntrustAmount->setSingleStep(100);
    ui.dSpinEntrustPrice->setSingleStep(0.01);
    ui.dSpinEntrustPrice->setDecimals(2);
    levelPricing = false;
    ui.btnCanBuy->setText(QStringLiteral("可买：-"));
    ui.btnCanSell->setText(QStringLiteral("可卖：-"));
    ui.btnHold->setText(QStringLiteral("持仓：-"));
    ui.labelHoldCostValue->setText(QStringLiteral("持仓成本价：-"));
    for (QCheckBox* box : {ui.checkFastKey, ui.checkOrderConfirm, ui.checkOrderClear})
        box->setChecked(false);

    equitydesk::fillPriceTypeCombo(ui.cmbPriceType, -1, false, data->securityType);
    // Called explicitly so that priceTypeCode and the enabled inputs match the new list even if
    // refilling it emitted no index change.
    onPriceTypeChanged();

    ui.btnEtfListInfo->hide();
    ui.dSpinEntrustPrice->clear();
    {
        // Keeps the filling of the list from being taken for a choice of level by onLevelChosen.
        const QSignalBlocker blocker(ui.cmbFloatType);
        equitydesk::fillFiveLevelCombo(ui.cmbFloatType);
    }
}

void TZ_QOrderEntryBase::showBox(const QString& text, int width)
{
    OnMessageBoxWnd(this, QStringLiteral("提示"), text, QSize(width, 150), QRect(25, 0, 25, 0),
                    QColor(240, 240, 240, 255));
}

void TZ_QOrderEntryBase::focusAndSelect(QWidget* box)
{
    box->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(box))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(box))
        spin->selectAll();
}

// Reads the shown text and not the value, so a cleared box gives an empty string, which
// updateBuyable converts to 0.
QString TZ_QOrderEntryBase::quantityText() const
{
    return ui.iSpinEntrustAmount->text().remove(QLatin1Char(','));
}

// Tells only that the helper has records, not that one of them belongs to the selected code;
// snapshotOfCode checks that.
bool TZ_QOrderEntryBase::hasSnapshotData() const
{
    char* records = nullptr;
    int count = 0;
    data->snapshotData(records, count);
    return records && count > 0;
}

// The result points into the helper's record block and is no copy, so use it at once and do not
// keep it.
const CTZDCM_struStockMarketData* TZ_QOrderEntryBase::snapshotOfCode() const
{
    char* records = nullptr;
    int count = 0;
    data->snapshotData(records, count);
    if (!records || data->code.isEmpty())
        return nullptr;
    const QByteArray local = win32::toGbk(data->code);
    const auto* snapshots = reinterpret_cast<const CTZDCM_struStockMarketData*>(records);
    for (int i = 0; i < count; ++i) {
        // The comparison is bounded by the field's size, so a code that fills the field without a
        // terminator is not read past its end.
        if (strncmp(snapshots[i].code, local.constData(), sizeof snapshots[i].code) == 0)
            return &snapshots[i];
    }
    return nullptr;
}

// Runs on each change of the code box. Only six digits known to the code table select a security;
// a shorter text resets the form, so that no order can go out on the previous security while a
// code is being edited.
void TZ_QOrderEntryBase::onCodeChanged(const QString& text)
{
    waitingCode.clear();
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
    if (!digitsOnly.match(text).hasMatch()) {
        // every character that is not a digit goes at once, wherever a paste put it; the
        // digits left run through the code entry once more
        QString digits = text;
        digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
        // setText runs this method again for the cleaned text, and that inner call has finished
        // before the message box opens. "60a519" thus becomes "60519", which has five digits and
        // resets the form.
        ui.editStockCode->setText(digits);
        showBox(QStringLiteral("你只能在此键入数字!"));
        return;
    }
    if (text.size() != 6) {
        resetForm();
        return;
    }
    if (!data->selectCode(text)) {
        // right after the login the code table may not be there yet: the code waits for it
        if (!data->codeTableLoaded()) {
            // The reset leaves the code box alone, so the typed code stays visible until
            // onCodeTableArrived checks it again.
            resetForm();
            waitingCode = text;
            return;
        }
        showBox(QStringLiteral("请输入正确的证券代码!"));
        resetForm();
        focusAndSelect(ui.editStockCode);
        return;
    }
    // the new security's status is known with its first snapshot
    marketStatus = 0;
    equitydesk::fillPriceTypeCombo(ui.cmbPriceType, data->market, data->isStarMarket(), data->securityType);
    onPriceTypeChanged();
    // Lets just the next snapshot fill the price box; later ones must not overwrite a price the
    // user has entered.
    fillPriceOnSnapshot = true;
    lookUpEtf(text);
    ui.labelStockName->setText(data->name);
    ui.iSpinEntrustAmount->clear();
    // a subscription code keeps the issue price the helper put into the price box
    if (!TZ_QOrderSender::isNewIssue(*data))
        ui.dSpinEntrustPrice->clear();
    // Looks the new code up in the holdings already received, so the sellable quantity does not
    // wait for another answer.
    onHoldArrived();
    const QByteArray local = win32::toGbk(text);
    ui.widgetMarketBoard->SetStockCode(local.constData(), data->market);
    // The pointer is into a local byte array and ends with this call, so a receiver that needs the
    // code later has to copy it.
    emit MarketAnslysisSignal(data->market, local.constData());
}

// With the table loaded, a code that still cannot be selected now ends in the message for a wrong
// code instead of waiting again.
void TZ_QOrderEntryBase::onCodeTableArrived()
{
    // only a code still in the box: one typed over meanwhile was checked as it was typed
    const QString code = waitingCode;   // checking the code clears the member
    waitingCode.clear();
    if (!code.isEmpty() && code == ui.editStockCode->text())
        onCodeChanged(code);
}

// Drops the selected security from both the form and the helper. It does not touch the code box,
// so onCodeChanged can call it without being triggered again.
void TZ_QOrderEntryBase::resetForm()
{
    // clear() empties only the shown text, and the value 100 stays behind it. Setting the value
    // can also run updateBuyable through onQuantityEdited, which is why the captions are blanked
    // after it.
    ui.iSpinEntrustAmount->setValue(100);
    ui.iSpinEntrustAmount->clear();
    ui.btnEtfListInfo->hide();
    if (rules.resetClearsName)
        ui.labelStockName->clear();
    ui.dSpinEntrustPrice->clear();
    ui.btnCanBuy->setText(QStringLiteral("可买：-"));
    ui.btnCanSell->setText(QStringLiteral("可卖：-"));
    ui.btnHold->setText(QStringLiteral("持仓：-"));
    ui.labelHoldCostValue->setText(QStringLiteral("持仓成本价：-"));
    // -1 stands for unknown, as opposed to a true 0; the sweep's volume cap relies on the
    // difference.
    buyable = sellable = holding = -1;
    data->code.clear();
    data->name.clear();
    data->etfCode.clear();
    data->etfType = 0;
    data->market = -1;
    data->securityType = 0;
    bondUnits = false;
    fundInLots = false;
    equitydesk::fillPriceTypeCombo(ui.cmbPriceType, -1, false, data->securityType);
    onPriceTypeChanged();
    data->releaseEtfInfo();
    // Also wipes priceLimitFlag, which onBoardClicked would otherwise still read from the previous
    // security.
    std::memset(&data->basicInfo, 0, sizeof data->basicInfo);
    ui.widgetMarketBoard->SetStockCode("", -1);
    emit MarketAnslysisSignal(-1, "");
}

void TZ_QOrderEntryBase::onPriceTypeChanged()
{
    priceTypeCode = equitydesk::priceTypeFromCombo(ui.cmbPriceType);
    equitydesk::enablePriceInputs(ui.dSpinEntrustPrice, ui.cmbFloatType, priceTypeCode, data->isStarMarket());
}

void TZ_QOrderEntryBase::onSnapshotArrived()
{
    char* records = nullptr;
    int count = 0;
    data->snapshotData(records, count);
    if (!records || count <= 0)
        return;
    CTZDCM_struStockMarketData first;
    std::memcpy(&first, records, sizeof first);
    priceDecimals = first.decimals;
    const int boxDecimals = std::max(0, priceDecimals);
    ui.dSpinEntrustPrice->setSingleStep(priceDecimals == 2 ? 0.01 : std::pow(0.1, boxDecimals));
    // The decimals must be set before the price: a box with two decimals would round 1.234 to
    // 1.23.
    ui.dSpinEntrustPrice->setDecimals(boxDecimals);
    if (fillPriceOnSnapshot) {
        // A last price of 0 means there is none yet, and the previous close takes its place.
        // 123400 is shown as 12.34.
        const std::uint32_t price = first.last != 0 ? first.last : first.preClose;
        ui.dSpinEntrustPrice->setValue(fixedText(price / 10000.0, priceDecimals == 2 ? 2 : 3).toDouble());
        focusAndSelect(ui.dSpinEntrustPrice);
        fillPriceOnSnapshot = false;
    }
    // Only the high four bits count: 0x34 gives 0x30 and sets bondUnits, 0x22 gives 0x20 and does
    // not.
    const int nibble = first.kind & 0xF0;
    bondUnits = nibble == 0x30 || nibble == 0x40;
    fundInLots = data->hasEtfList(data->code, data->market);
    data->securityType = first.kind;
    marketStatus = CTZ_MarketManager::GetStockMarketStatus(&first);
    // Comes last because it reads bondUnits and fundInLots, which were set just above from this
    // snapshot.
    updateBuyable();
}

void TZ_QOrderEntryBase::onFundArrived()
{
    char* records = nullptr;
    int count = 0;
    data->fundData(records, count);
    if (!records || count <= 0)
        return;
    // While the price follows a level, the buyable quantity depends on the book as well as on the
    // funds, so the snapshot is requested along with it.
    if (levelPricing && !data->code.isEmpty())
        data->GetMarketSnapShot(win32::toGbk(data->code).constData(), data->market);
    if (hasSnapshotData())
        updateBuyable();
}

// Serves both a new holdings answer and a newly selected code. The first record with the code is
// used; without one both quantities become unknown (-1), and the "-" in the captions is what
// onQuantityButton recognises as no number.
void TZ_QOrderEntryBase::onHoldArrived()
{
    char* records = nullptr;
    int count = 0;
    data->holdData(records, count);
    const CTZStockAnsFun0302* match = nullptr;
    if (!data->code.isEmpty() && records) {
        const QByteArray local = win32::toGbk(data->code);
        const auto* holdings = reinterpret_cast<const CTZStockAnsFun0302*>(records);
        for (int i = 0; i < count && !match; ++i) {
            if (strncmp(holdings[i].code, local.constData(), sizeof holdings[i].code) == 0)
                match = &holdings[i];
        }
    }
    if (!match) {
        ui.btnCanSell->setText(QStringLiteral("可卖：-"));
        ui.btnHold->setText(QStringLiteral("持仓：-"));
        ui.labelHoldCostValue->setText(QStringLiteral("持仓成本价：-"));
        sellable = holding = -1;
        return;
    }
    sellable = match->sellable;
    holding = match->holding;
    ui.btnCanSell->setText(QStringLiteral("可卖：") + grouped(sellable));
    ui.btnHold->setText(QStringLiteral("持仓：") + grouped(holding));
    ui.labelHoldCostValue->setText(
        QStringLiteral("持仓成本价：%1").arg(fixedText(match->costPrice / 10000.0, std::max(0, priceDecimals))));
}

// Divides the available funds by the price and cuts the result to lots where needed. Funds of
// 10000 at 12.34 (price 123400) give 10000 * 10000 / 123400 = 810, which becomes 800 in lots of
// 100. Without a snapshot the price stays 0 and so does the quantity.
void TZ_QOrderEntryBase::updateBuyable()
{
    if (data->code.isEmpty() || data->market == -1) {
        ui.btnCanBuy->setText(QStringLiteral("可买：-"));
        buyable = 0;
        return;
    }
    std::int64_t price = 0;
    if (hasSnapshotData()) {
        const CTZDCM_struStockMarketData* snapshot = snapshotOfCode();
        const double boxValue = ui.dSpinEntrustPrice->value();
        if (priceTypeCode == equitydesk::PRICE_LIMIT && levelPricing) {
            // Depending on the dialog's rules, the estimate uses the automatic level whatever
            // level was chosen. The quantity is passed along because the price found may depend on
            // it.
            const int level = rules.buyableFollowsAutomaticLevel ? int(PRICETYPE_AUTO) : levelPriceType;
            price = snapshot ? CTZ_MarketManager::GetStockMarketPrice(snapshot, level, 0, 1,
                                                                      quantityText().toLongLong(), 0, 0)
                             : 0;
        } else {
            // The small addition makes up for binary fractions before the cast truncates: a
            // product of 123399.9999 still becomes 123400.
            price = priceTypeCode == equitydesk::PRICE_LIMIT ? std::int64_t((boxValue + 0.000005) * 10000)
                                                             : std::int64_t(boxValue * 10000 + 0.00000005);
            // An empty or zero price box falls back to the last price, then to the previous close.
            if (price == 0 && snapshot)
                price = snapshot->last != 0 ? snapshot->last : snapshot->preClose;
        }
    }
    char* records = nullptr;
    int count = 0;
    data->fundData(records, count);
    const auto* funds = reinterpret_cast<const CTZStockAnsFun0301*>(records);
    std::int64_t quantity = 0;
    for (int i = 0; funds && i < count; ++i) {
        // Only the first record with currency '0' counts; the loop ends there even if its funds
        // are zero or negative.
        if (funds[i].currency != '0')
            continue;
        if (funds[i].available > 0 && price != 0)
            quantity = std::int64_t(funds[i].available * 10000 / double(price));
        if (quantity < 0)
            quantity = 0;
        break;
    }
    // the broker takes a fund's buy in lots only, though its kind is of the group traded in units
    if (!bondUnits || fundInLots)
        quantity -= quantity % 100;
    buyable = quantity;
    ui.btnCanBuy->setText(QStringLiteral("可买：") + grouped(buyable));
}

// Takes the number from the caption itself: "可卖：1,200" gives 1200. The captions set elsewhere must
// therefore keep the full-width colon and use "-" for an unknown quantity.
void TZ_QOrderEntryBase::onQuantityButton(QPushButton* button)
{
    const QString text = button->text();
    const int colon = text.indexOf(QStringLiteral("："));
    const QString value = text.mid(colon + 1).remove(QLatin1Char(','));
    if (value == QLatin1String("-"))
        ui.iSpinEntrustAmount->clear();
    else
        ui.iSpinEntrustAmount->setValue(value.toInt());
    focusAndSelect(ui.iSpinEntrustAmount);
}

void TZ_QOrderEntryBase::onLevelChosen(int index)
{
    if (index == -1) {
        ui.dSpinEntrustPrice->setSpecialValueText(QString());
        ui.dSpinEntrustPrice->clear();
        levelPricing = false;
        levelPriceType = PRICETYPE_NONE;
        return;
    }
    const QString text = ui.cmbFloatType->itemText(index);
    const int type = equitydesk::priceTypeFromText(text);
    if (text.isEmpty() || type == -1)
        return;
    // Qt shows the special text only while the value is at the box's minimum, so setting 0 makes
    // the level's name appear in place of a price.
    ui.dSpinEntrustPrice->setSpecialValueText(text);
    ui.dSpinEntrustPrice->setValue(0);
    levelPricing = true;
    levelPriceType = type;
}

void TZ_QOrderEntryBase::onPriceEdited(double value)
{
    // onLevelChosen sets the price to 0 to show the level's name; without this exit that would
    // count as a typed price and drop the level just chosen.
    if (value <= 0.0000001)
        return;
    updateBuyable();
    ui.cmbFloatType->setCurrentIndex(-1);
}

void TZ_QOrderEntryBase::onQuantityEdited()
{
    // updateBuyable hands the quantity to the price lookup, so under the automatic level a new
    // quantity can change the price and with it the buyable quantity.
    if (levelPricing && levelPriceType == PRICETYPE_AUTO)
        updateBuyable();
}

// Puts the price of the clicked level into the box as a fixed price. The price type goes back to
// the first entry even when the click itself is then ignored for lack of a snapshot or a code.
void TZ_QOrderEntryBase::onBoardClicked(PRICETYPE type, void* snapshotPointer)
{
    if (ui.cmbPriceType->currentIndex() != 0) {
        ui.cmbPriceType->setCurrentIndex(0);
        ui.dSpinEntrustPrice->setEnabled(true);
        ui.cmbFloatType->setEnabled(true);
    }
    if (!snapshotPointer || int(type) < 0 || data->code.isEmpty())
        return;
    if (bondUnits && (type == PRICETYPE_LIMITUP || type == PRICETYPE_LIMITDOWN))
        return;
    auto* snapshot = static_cast<CTZDCM_struStockMarketData*>(snapshotPointer);
    // These limits, 9999.99 and 0.01, are written into the caller's record itself. This has to
    // happen before the price lookup, which would otherwise work with the record's former limits.
    if (data->isStarMarket() && data->basicInfo.priceLimitFlag == 'P') {
        snapshot->limitUp = 99999900;
        snapshot->limitDown = 100;
    }
    const std::int64_t price = CTZ_MarketManager::GetStockMarketPrice(snapshot, type, 0, 1, 0, 0, 0);
    // The level is dropped before the price is set, because onLevelChosen(-1) clears the price box
    // and would blank the new price.
    ui.cmbFloatType->setCurrentIndex(-1);
    const int decimals = snapshot->decimals > 0 ? snapshot->decimals : 3;
    ui.dSpinEntrustPrice->setValue(fixedText(price / 10000.0, decimals).toDouble());
    // Set directly as well, since an index that was already -1 emits no signal. updateBuyable then
    // works with the clicked price.
    levelPricing = false;
    updateBuyable();
    afterBoardPrice(type, *snapshot);
}

// The record is read by byte offsets: the code at 60, in at most 24 bytes, and the sellable
// quantity at 191. A null record or a code that is not six bytes long leaves the form unchanged.
void TZ_QOrderEntryBase::fillFromHolding(const char* record)
{
    if (!record)
        return;
    const char* code = record + 60;
    if (strnlen(code, 24) != 6)
        return;
    // Must come before the quantity, because a changed code runs onCodeChanged, which clears the
    // quantity box.
    ui.editStockCode->setText(win32::fromGbk(code, 6));
    // the sellable quantity is 64 bits; the box holds what it can
    std::int64_t quantity = 0;
    // Copied bytewise, as offset 191 is not aligned for a 64-bit integer.
    std::memcpy(&quantity, record + 191, sizeof quantity);
    const std::int64_t shown = std::clamp<std::int64_t>(quantity, ui.iSpinEntrustAmount->minimum(),
                                                        ui.iSpinEntrustAmount->maximum());
    ui.iSpinEntrustAmount->setValue(int(shown));
}

// A new sender is built on this dialog for each order, so the sender object itself carries nothing
// over from one order to the next.
void TZ_QOrderEntryBase::sendOrder(int kind)
{
    TZ_QOrderSender(*this).sendOrder(kind);
}
