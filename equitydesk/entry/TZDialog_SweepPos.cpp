/*
 * Turns a click on a level of the order book into an order quantity, on top of the base class's
 * form and order path. The base sets the clicked price first and then calls afterBoardPrice, which
 * adds up the volumes with levelSum, adjusts them to the trading unit and fills the quantity box.
 * The two buttons send what the form then holds.
 */
#include "equitydesk/entry/TZDialog_SweepPos.h"

#include "equitydesk/TZ_QBaseData.h"
#include "equitydesk/entry/TZ_QOrderSender.h"
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

TZDialog_SweepPos::TZDialog_SweepPos(QWidget* parent)
    : TZ_QOrderEntryBase(TZ_QBaseData::KIND_SWEEP, TZ_QOrderEntryForm::Sweep, TZ_QOrderRules::sweep(), parent)
{
    // Called here and not in the base constructor, because lookUpEtf is pure virtual there and
    // reaches this class's version only from here on.
    initialise();
    connect(ui.btnBuy, &QPushButton::clicked, this, [this] { sendOrder(1); });
    connect(ui.btnSell, &QPushButton::clicked, this, [this] { sendOrder(2); });
    // the sweep has no hot keys: the captions never change
    connect(ui.checkFastKey, &QCheckBox::clicked, this, [this] {
        ui.btnBuy->setText(QStringLiteral("买入"));
        ui.btnSell->setText(QStringLiteral("卖出"));
    });
    ui.checkFastKey->setEnabled(false);
}

void TZDialog_SweepPos::sendOrder(int direction)
{
    TZ_QOrderEntryBase::sendOrder(direction);
}

int TZDialog_SweepPos::splitRequests(CTZStockReqFun0200*& requests, int& count, int maxQuantity)
{
    return TZ_QOrderSender::splitRequests(requests, count, maxQuantity);
}

void TZDialog_SweepPos::lookUpEtf(const QString& code)
{
    if (code.startsWith(QLatin1String("51")) || code.startsWith(QLatin1String("159"))) {
        data->loadEtfInfo(code, data->market);
        ui.btnEtfListInfo->show();
    } else {
        ui.btnEtfListInfo->hide();
    }
}

std::int64_t TZDialog_SweepPos::levelSum(int type, const CTZDCM_struStockMarketData& snapshot, std::int64_t sellable)
{
    int askLevels = 0;
    int bidLevels = 0;
    // The type's position in its range gives the number of levels: 8 among the asks gives 11 - 8 =
    // 3, 14 among the bids gives 14 - 11 = 3.
    if (type == PRICETYPE_LIMITUP)
        askLevels = 10;
    else if (type >= PRICETYPE_ASK10 && type <= PRICETYPE_ASK1)
        askLevels = 11 - type;
    else if (type >= PRICETYPE_BID1 && type <= PRICETYPE_BID10)
        bidLevels = type - 11;
    else if (type == PRICETYPE_LIMITDOWN)
        bidLevels = 10;
    std::int64_t sum = 0;
    for (int level = 0; level < askLevels; ++level)
        sum += snapshot.askVolume[level];
    // Only the bid side goes on to the cap by the sellable quantity, where -1 means unknown and
    // leaves the sum as it is.
    if (bidLevels == 0)
        return sum;
    for (int level = 0; level < bidLevels; ++level)
        sum += snapshot.bidVolume[level];
    if (sellable >= 0 && sellable < sum)
        return sellable;
    return sum;
}

void TZDialog_SweepPos::afterBoardPrice(PRICETYPE type, const CTZDCM_struStockMarketData& snapshot)
{
    std::int64_t volume = levelSum(type, snapshot, sellable);
    // bonds of that market are quoted in lots of ten
    if (bondUnits && snapshot.market == 1)
        volume *= 10;
    if (volume <= 0) {
        ui.iSpinEntrustAmount->setValue(0);
        return;
    }
    const bool bidSide = type >= PRICETYPE_BID1 && type <= PRICETYPE_LIMITDOWN;
    // Asks are rounded up to whole lots, so 250 becomes 349 / 100 * 100 = 300; bids keep their
    // exact figure.
    if (!bondUnits && !bidSide)
        volume = (volume + 99) / 100 * 100;
    // The minimum is taken in 64 bits, before the cast to int could cut the number.
    ui.iSpinEntrustAmount->setValue(int(std::min<std::int64_t>(volume, ui.iSpinEntrustAmount->maximum())));
}
