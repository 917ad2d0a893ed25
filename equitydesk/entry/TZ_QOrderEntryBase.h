#pragma once

#include "equitydesk/TZ_QBaseDataOwner.h"
#include "equitydesk/TZ_QEntryTab.h"
#include "equitydesk/entry/TZ_QOrderEntryForm.h"
#include "equitydesk/entry/TZ_QOrderRules.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/TradeTypes.h"
#include <QWidget>
#include <cstdint>

class QPushButton;
class TZ_QBaseData;
class TZ_QOrderSender;

// What the quick order and the sweep dialog share: the form on one security, its data helper,
// code entry and reset, the snapshot, fund and holdings answers, the buyable quantity, the
// quantity buttons, the price type and level choice, the board click, and the order path of
// TZ_QOrderSender. The dialogs add what is theirs (hot keys and ETF orders; the swept volume).
class TZ_QOrderEntryBase : public QWidget, public TZ_QBaseDataOwner, public TZ_QEntryTab
{
    Q_OBJECT

public:
    ~TZ_QOrderEntryBase() override;

    TZ_QOrderEntryForm& form() { return ui; }
    TZ_QBaseData* dataObject() const { return data; }
    void fillFromHolding(const char* record) override;
    // The data helper's answers.
    void onSnapshotArrived() override;
    void onFundArrived() override;
    void onHoldArrived() override;
    void onCodeTableArrived() override;

    int marketStatusValue() const { return marketStatus; }
    int priceTypeCodeValue() const { return priceTypeCode; }
    int levelPriceTypeValue() const { return levelPriceType; }
    bool isLevelPricing() const { return levelPricing; }
    bool isBondUnits() const { return bondUnits; }
    std::int64_t buyableQuantity() const { return buyable; }
    std::int64_t sellableQuantity() const { return sellable; }
    std::int64_t holdingQuantity() const { return holding; }
    int maxOrderQuantityValue() const { return maxOrderQuantity; }

signals:
    void MarketAnslysisSignal(int nMarketType, const char* pStockCode);

protected:
    TZ_QOrderEntryBase(int ownerKind, TZ_QOrderEntryForm::Variant variant, const TZ_QOrderRules& rules,
                       QWidget* parent);

    // The steps both dialogs take at start: helper loading, connections, board, cleared form,
    // price types and the level list.
    void initialise();
    // The ETF part of an accepted code.
    virtual void lookUpEtf(const QString& code) = 0;
    // After the board click set the price: the sweep fills the volume.
    virtual void afterBoardPrice(PRICETYPE type, const CTZDCM_struStockMarketData& snapshot)
    {
        (void)type;
        (void)snapshot;
    }

    void onCodeChanged(const QString& text);
    void resetForm();
    void updateBuyable();
    void onQuantityButton(QPushButton* button);
    void onLevelChosen(int index);
    void onPriceTypeChanged();
    void onBoardClicked(PRICETYPE type, void* snapshot);
    void onPriceEdited(double value);
    void onQuantityEdited();
    // The order path of the dialog's rules; kind 1 buy, 2 sell, 60 to 63 new issues.
    void sendOrder(int kind);

    // The helper's snapshot record of the selected code; null when there is none.
    const CTZDCM_struStockMarketData* snapshotOfCode() const;
    bool hasSnapshotData() const;
    QString quantityText() const;
    void focusAndSelect(QWidget* box);
    void showBox(const QString& text, int width = 250);

    friend class TZ_QOrderSender;

    TZ_QOrderEntryForm ui;
    const TZ_QOrderRules& rules;
    TZ_QBaseData* data = nullptr;
    int marketStatus = 0;
    int levelPriceType = PRICETYPE_NONE;
    int priceTypeCode = 0;
    bool levelPricing = false;
    bool fillPriceOnSnapshot = false;
    bool bondUnits = false;
    // a fund the market creates and redeems (it has a creation/redemption list): whatever its
    // security kind, its shares are bought in lots of 100
    bool fundInLots = false;
    int maxOrderQuantity = 1000000;
    std::int64_t buyable = 0;
    std::int64_t sellable = 0;
    std::int64_t holding = 0;
    int priceDecimals = 2;
    // A code typed before the code table came, checked when it comes.
    QString waitingCode;
};
