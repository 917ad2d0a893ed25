/*
 * Takes one press of an order button from the form to the trade server. The steps run from cheap
 * checks to the send, and the first one that fails shows its message and ends the attempt, so
 * later steps can rely on earlier ones. Prices travel as integers in 1/10000 yuan, so 10.50 is
 * 105000. Price and quantity are read from the dialog at the press, while code, market and
 * reference data come from the data helper. The request array is owned by the sending function
 * until sendRequests takes it over and frees it.
 */
#include "equitydesk/entry/TZ_QOrderSender.h"

#include "deskwidgets/MessageBoxFunctions.h"
#include "deskwidgets/TZQBiz_MessageBoxDlg.h"
#include "equitydesk/TZ_QBaseData.h"
#include "equitydesk/TradeConstants.h"
#include "equitydesk/entry/TZ_QOrderEntryBase.h"
#include "equitydesk/entry/TZ_QOrderRules.h"
#include "include/NewIssueRecords.h"
#include "platform/tradehub/CTZ_LogManager.h"
#include "platform/tradehub/CTZ_MarketManager.h"
#include "platform/tradehub/CTZ_TradeManager.h"
#include "platform/win32/CodePage.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <cstring>
#include <new>

namespace {

// In shares, and inclusive: 1000000 passes and 1000001 is refused.
constexpr int kAfterHoursMaxQuantity = 1000000;

// Goes by position in the price type box, so it depends on the order in which that box is filled.
// Index 0 and those from 5 up do not count as market types.
bool isStarMarketType(int comboIndex)
{
    return comboIndex >= 1 && comboIndex <= 4;
}

} // namespace

// The helper is dereferenced here, so the dialog must have created it before the sender. All three
// members are references, so the dialog, its rules and that same helper must outlive the sender.
TZ_QOrderSender::TZ_QOrderSender(TZ_QOrderEntryBase& entryDialog)
    : dialog(entryDialog), rules(entryDialog.rules), data(*entryDialog.data)
{
}

// Only tells the user; the caller still has to return by itself.
void TZ_QOrderSender::refuse(const QString& text, int width)
{
    OnMessageBoxWnd(&dialog, QStringLiteral("提示"), text, QSize(width, 150), QRect(25, 0, 25, 0),
                    QColor(240, 240, 240, 255));
}

// After the multiplication the addition is worth 0.005 of a unit: enough to lift a product such as
// 104999.9999 to 105000 before the cast cuts the fraction, too little to reach the next unit
// otherwise.
std::int64_t TZ_QOrderSender::typedPrice(double value)
{
    return std::int64_t((value + 0.0000005) * 10000);
}

// Market and code must both match, as the list is searched across markets. The records hold plain
// characters, so the code is converted to GBK first, and the comparison stops at the field size in
// case a code fills it without a terminator. No list or no code gives false.
bool TZ_QOrderSender::isNewIssue(TZ_QBaseData& data)
{
    char* records = nullptr;
    int count = 0;
    data.newIssueData(records, count);
    if (!records || data.code.isEmpty())
        return false;
    const QByteArray local = win32::toGbk(data.code);
    const auto* issues = reinterpret_cast<const CTZDCM_PurchaseOfNewData*>(records);
    for (int i = 0; i < count; ++i) {
        if (issues[i].market == data.market
            && strncmp(issues[i].purchaseCode, local.constData(), sizeof issues[i].purchaseCode) == 0)
            return true;
    }
    return false;
}

bool TZ_QOrderSender::checkLinks()
{
    if (CTZ_TradeManager::CheckTradeServerLinkStatus(data.tradeLinkId()) == 0) {
        refuse(rules.tradeLinkDown, 320);
        return false;
    }
    // The answer to the question is the result, so the user can go on without live quotes.
    if (CTZ_MarketManager::CheckMarketServerLinkStatus(data.marketServerId()) == 0)
        return OnMessageBoxWnd(&dialog, QStringLiteral("提示"), rules.marketLinkDown,
                               QSize(rules.marketQuestionWidth, 150), QRect(25, 0, 25, 0),
                               QColor(240, 240, 240, 255));
    return true;
}

bool TZ_QOrderSender::readQuantity(std::int64_t& quantity)
{
    // Empty or unreadable text also converts to 0, so the one test below covers it.
    quantity = dialog.quantityText().toLongLong();
    if (quantity != 0)
        return true;
    refuse(rules.badQuantity);
    dialog.focusAndSelect(dialog.ui.iSpinEntrustAmount);
    return false;
}

// The automatic level depends on the side and the quantity, so both are passed on; a chosen level
// is looked up with fixed arguments instead. The quantity is read without a refusal here, because
// readQuantity checks it later in the order path.
bool TZ_QOrderSender::levelPrice(int kind, std::int64_t& price)
{
    const CTZDCM_struStockMarketData* snapshot = dialog.snapshotOfCode();
    price = 0;
    if (snapshot) {
        if (dialog.levelPriceType == PRICETYPE_AUTO)
            price = CTZ_MarketManager::GetStockMarketPrice(snapshot, PRICETYPE_AUTO, 0, kind,
                                                           dialog.quantityText().toLongLong(), 0, 0);
        else
            price = CTZ_MarketManager::GetStockMarketPrice(snapshot, dialog.levelPriceType, 0, 1, 0, 0, 0);
    }
    // without a snapshot of the code (or a level without a price) there is no price to send
    if (price > 0)
        return true;
    refuse(rules.badPrice);
    dialog.focusAndSelect(dialog.ui.dSpinEntrustPrice);
    return false;
}

// A chosen level takes precedence over the price box and returns early, so the cap applies to
// typed prices only.
bool TZ_QOrderSender::limitPrice(int kind, std::int64_t& price, bool capTyped, const QString& emptyText)
{
    if (dialog.levelPricing)
        return levelPrice(kind, price);
    QDoubleSpinBox* box = dialog.ui.dSpinEntrustPrice;
    // The text is tested because value() returns a number even for an emptied box.
    if (box->text().isEmpty()) {
        refuse(emptyText);
        dialog.focusAndSelect(box);
        return false;
    }
    price = typedPrice(box->value());
    if (price == 0) {
        refuse(rules.badPrice);
        dialog.focusAndSelect(box);
        return false;
    }
    // For example, 12000.00 becomes 120000000 and is lowered to 99999900, which is 9999.99 yuan.
    if (capTyped && price > kHighestPrice)
        price = kHighestPrice;
    return true;
}

// Checks run in the order price type, snapshot, price, quantity, then the bounds of the side.
// After a refusal price and quantity may be filled in part, so use them only when the result is
// true.
bool TZ_QOrderSender::checkStarOrder(int kind, std::int64_t& price, std::int64_t& quantity)
{
    price = 0;
    quantity = 0;
    QComboBox* priceTypes = dialog.ui.cmbPriceType;
    QDoubleSpinBox* priceBox = dialog.ui.dSpinEntrustPrice;
    if (priceTypes->currentIndex() < 0) {
        refuse(rules.noPriceType);
        return false;
    }
    if (!dialog.hasSnapshotData()) {
        refuse(rules.noSnapshot);
        return false;
    }
    if (dialog.levelPricing) {
        if (!levelPrice(kind, price))
            return false;
    } else {
        if (!limitPrice(kind, price, true, rules.emptyStarPrice))
            return false;
        // The tick is given in yuan and brought to the unit of the price: 0.01 becomes 100. Zero
        // must be refused before the remainder below divides by it.
        const std::int64_t tick = std::int64_t(data.basicInfo.priceTick * 10000);
        if (tick == 0) {
            refuse(rules.zeroTick);
            return false;
        }
        const CTZDCM_struStockMarketData* snapshot = dialog.snapshotOfCode();
        // The grid starts at the previous close, not at zero. With a close of 105000 and a tick of
        // 500, 105500 leaves no remainder and passes, while 105300 leaves 300 and is refused.
        // Prices below the close work too, as an exact multiple leaves 0 with either sign.
        if (snapshot && (price - std::int64_t(snapshot->preClose)) % tick != 0) {
            refuse(rules.offTickGrid);
            dialog.focusAndSelect(priceBox);
            return false;
        }
    }
    if (isStarMarketType(priceTypes->currentIndex())) {
        // For these types the price serves as the protection price, and both limits are themselves
        // allowed. A price taken from a level is checked here as well.
        if (price <= 0 || price > std::int64_t(data.basicInfo.highProtectPrice)
            || price < std::int64_t(data.basicInfo.lowProtectPrice)) {
            refuse(rules.badProtectionPrice);
            dialog.focusAndSelect(priceBox);
            return false;
        }
        const CTZDCM_struStockMarketData* snapshot = dialog.snapshotOfCode();
        if (snapshot && (snapshot->status == 'O' || snapshot->status == 'I')) {
            refuse(rules.callAuction, 280);
            return false;
        }
    }
    QSpinBox* quantityBox = dialog.ui.iSpinEntrustAmount;
    if (!readQuantity(quantity))
        return false;
    const int priceTypeCode = dialog.priceTypeCode;
    if (priceTypeCode == equitydesk::PRICE_AFTER_HOURS && quantity > kAfterHoursMaxQuantity) {
        refuse(rules.afterHoursLimit);
        dialog.focusAndSelect(quantityBox);
        return false;
    }
    // Returns false so that a failed bound can be reported and left in one statement.
    auto bound = [&](const QString& text, std::int64_t value) {
        refuse(text.arg(value), 300);
        dialog.focusAndSelect(quantityBox);
        return false;
    };
    if (kind == 1) {
        // After-hours orders use the limit or the market bounds depending on the dialog's rules;
        // the remaining types use the market bounds. With a least quantity of 200, a buy of 100 is
        // refused and 200 passes.
        const bool limitOrder = priceTypeCode == equitydesk::PRICE_LIMIT
            || (priceTypeCode == equitydesk::PRICE_AFTER_HOURS && rules.limitBoundsForAfterHours);
        const CTZDCM_StockBasicInfoData& info = data.basicInfo;
        const std::int64_t least = limitOrder ? info.minLimitBuyQty : info.minMarketBuyQty;
        const std::int64_t largest = limitOrder ? info.maxLimitBuyQty : info.maxMarketBuyQty;
        if (quantity < least)
            return bound(limitOrder ? rules.limitBuyBelow : rules.marketBuyBelow, least);
        // a largest quantity of 0 means the reference data have none
        if (largest > 0 && quantity > largest)
            return bound(limitOrder ? rules.limitBuyAbove : rules.marketBuyAbove, largest);
        if (quantity < info.buyQtyFloor)
            return bound(rules.buyFloor, info.buyQtyFloor);
        return true;
    }
    char* records = nullptr;
    int count = 0;
    data.holdData(records, count);
    const QByteArray local = win32::toGbk(data.code);
    const auto* holdings = reinterpret_cast<const CTZStockAnsFun0302*>(records);
    // Each holding record is compared by itself, and only a matching one with too few sellable
    // shares refuses the order. With no records the loop is skipped.
    for (int i = 0; holdings && i < count; ++i) {
        if (strncmp(holdings[i].code, local.constData(), sizeof holdings[i].code) == 0
            && holdings[i].sellable < quantity) {
            refuse(rules.notEnoughSellable);
            dialog.focusAndSelect(quantityBox);
            return false;
        }
    }
    return true;
}

bool TZ_QOrderSender::confirm(const QString& text, const QString& title, int kind, int mode)
{
    TZQBiz_MessageBoxDlg box(&dialog);
    box.ShowMessage(text, title, kind, mode);
    // 1 is the value of QDialog::Accepted; closing the box in another way counts as no.
    return box.exec() == 1;
}

// Asks only for plain buys and sells, and not at all when the form's check box turns the question
// off.
bool TZ_QOrderSender::orderConfirmed(int kind, std::int64_t price, std::int64_t quantity)
{
    if (dialog.ui.checkOrderConfirm->isChecked() || (kind != 1 && kind != 2))
        return true;
    const QString title = kind == 1 ? QStringLiteral("普通买入") : QStringLiteral("普通卖出");
    QString unit = QStringLiteral("股");
    QString priceText;
    if (dialog.priceTypeCode == equitydesk::PRICE_LIMIT) {
        if (dialog.bondUnits)
            unit = QStringLiteral("张");
        // Back from the integer unit to yuan: 105000 shows as 10.50, or 10.500 with three
        // decimals.
        priceText = QString::number(price / 10000.0 + 0.00000005, 'f', dialog.priceDecimals == 3 ? 3 : 2);
    } else {
        // Other types show their name, since the price in the request need not be one the user
        // entered.
        priceText = dialog.ui.cmbPriceType->currentText();
        if (dialog.priceTypeCode == equitydesk::PRICE_AFTER_HOURS)
            priceText += QStringLiteral("  ") + dialog.ui.dSpinEntrustPrice->text();
    }
    const QString text = QStringLiteral("<p style='line-height:120%'>") + QStringLiteral("<br>")
        + QObject::tr("%1:%2").arg(title, data.code) + QStringLiteral("<br>")
        + QObject::tr("%1:%2%3").arg(kind == 1 ? QStringLiteral("买入数量") : QStringLiteral("卖出数量"))
              .arg(quantity)
              .arg(unit)
        + QStringLiteral("<br>") + QObject::tr("委托价格:%1元").arg(priceText) + QStringLiteral("<br>")
        + QStringLiteral("<br>") + QObject::tr("确定是否下单?") + QStringLiteral("</p>");
    const int mode = data.isStarMarket() && dialog.priceTypeCode == equitydesk::PRICE_LIMIT ? 2 : 1;
    if (confirm(text, title, kind == 1 ? 1 : 0, mode))
        return true;
    dialog.focusAndSelect(dialog.ui.iSpinEntrustAmount);
    return false;
}

// Nothing is allocated before the user has confirmed; after that, each early return has to free
// the request array.
void TZ_QOrderSender::sendOrder(int kind)
{
    if (!checkLinks())
        return;
    const bool newIssueKind = kind >= 60 && kind <= 63;
    if (kind != 1 && kind != 2 && !(newIssueKind && rules.acceptsNewIssueKinds)) {
        refuse(rules.unsupportedKind);
        return;
    }
    if (data.code.isEmpty()) {
        refuse(rules.badCode);
        dialog.focusAndSelect(dialog.ui.editStockCode);
        return;
    }
    if (dialog.marketStatus == 3) {
        refuse(rules.suspended);
        dialog.focusAndSelect(dialog.ui.editStockCode);
        return;
    }
    std::int64_t price = 0;
    std::int64_t quantity = 0;
    if (data.isStarMarket()) {
        if (!checkStarOrder(kind, price, quantity))
            return;
    } else {
        if (dialog.priceTypeCode == equitydesk::PRICE_LIMIT || dialog.priceTypeCode == equitydesk::PRICE_AFTER_HOURS) {
            if (!limitPrice(kind, price, rules.capLimitPrice, rules.badPrice))
                return;
        } else {
            // These price types take no price from the form, so the request carries a fixed 1
            // yuan.
            price = 10000;
        }
        if (!readQuantity(quantity))
            return;
    }
    if (!orderConfirmed(kind, price, quantity))
        return;

    const int tradeMarket = CTZ_TradeManager::MarketExchangeToTradeExchange(data.market);
    if (tradeMarket == -1) {
        refuse(rules.exchangeUnknown, rules.exchangeUnknownWidth);
        return;
    }
    // Array new even for one record, because splitting may replace the array and sendRequests
    // frees it with delete[]. The parentheses start the record from zeroed fields.
    auto* requests = new (std::nothrow) CTZStockReqFun0200[1]();
    if (!requests)
        return;
    int count = 1;
    const QByteArray local = win32::toGbk(data.code);
    if (data.PrepareData0200(requests, local.constData(), tradeMarket, kind, dialog.priceTypeCode, price, quantity) == 0) {
        delete[] requests;
        refuse(rules.noHolder, 320);
        return;
    }
    // Stays 0 when the sweep order is within the maximum, which then goes out as the single
    // request prepared above.
    int split = 0;
    if (!rules.splitOnlyAboveMaximum) {
        char* snapshots = nullptr;
        int snapshotCount = 0;
        data.snapshotData(snapshots, snapshotCount);
        split = CTZ_TradeManager::StockSplitEntrust(requests, count, dialog.maxOrderQuantity,
                                                    reinterpret_cast<const CTZDCM_struStockMarketData*>(snapshots),
                                                    snapshots ? snapshotCount : 0);
    } else if (quantity > dialog.maxOrderQuantity) {
        split = splitRequests(requests, count, dialog.maxOrderQuantity);
    }
    if (split < 0) {
        // the user must not believe the order went out
        delete[] requests;
        refuse(rules.splitFailed);
        return;
    }
    // The array is freed inside this call and must not be touched afterwards.
    sendRequests(requests, count);
    if (rules.focusQuantityAfterSending)
        dialog.focusAndSelect(dialog.ui.iSpinEntrustAmount);
}

bool TZ_QOrderSender::sendRequests(CTZStockReqFun0200* requests, int count)
{
    // The helper must get the batch first, as the send call below names only the reply window.
    // Logging comes before the delete because it reads the records, and it runs for a failed send
    // too, as does the optional clearing.
    data.setEntrustRequests(requests, count, count);
    const bool sent = data.SendEntrustRequest(data.replyWindow()) >= 0;
    if (!sent)
        refuse(rules.sendFailed);
    CTZ_LogManager::TZ_AddStockEntrustReqLog(rules.logId, requests, count);
    delete[] requests;
    if (dialog.ui.checkOrderClear->isChecked())
        dialog.ui.iSpinEntrustAmount->clear();
    return sent;
}

// Works in two passes, counting the pieces and then filling an array of exactly that size. On -1
// the caller's array is untouched and still the caller's to free.
int TZ_QOrderSender::splitRequests(CTZStockReqFun0200*& requests, int& count, int maxQuantity)
{
    if (!requests || count <= 0 || maxQuantity <= 0)
        return -1;
    std::int64_t pieces = 0;
    for (int i = 0; i < count; ++i) {
        const std::int64_t quantity = requests[i].quantity;
        // Rounds up: 2500 with a maximum of 1000 gives 3499 / 1000 = 3, filled below as 1000, 1000
        // and 500. The 64-bit sum keeps large quantities from overflowing.
        pieces += quantity <= maxQuantity ? 1 : (quantity + maxQuantity - 1) / maxQuantity;
    }
    // Every request counts for at least one piece, so equal numbers mean that none has to be cut.
    if (pieces == count)
        return 0;
    if (pieces > CTZ_TradeManager::kMaxEntrustBatch)
        return -1;
    auto* cut = new (std::nothrow) CTZStockReqFun0200[size_t(pieces)]();
    if (!cut)
        return -1;
    int next = 0;
    for (int i = 0; i < count; ++i) {
        std::int64_t rest = requests[i].quantity;
        // Must use the same test as the count above, or the new array would be too short or partly
        // empty.
        if (rest <= maxQuantity) {
            cut[next++] = requests[i];
            continue;
        }
        while (rest > 0) {
            cut[next] = requests[i];
            cut[next].quantity = rest > maxQuantity ? maxQuantity : rest;
            rest -= cut[next].quantity;
            ++next;
        }
    }
    // The old array goes only after its records have been copied.
    delete[] requests;
    requests = cut;
    count = next;
    return 0;
}
