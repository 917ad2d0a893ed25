#pragma once

#include "equitydesk/preplaced/TZ_struPrePay.h"
#include "include/BasicInfoRecords.h"
#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/tradehub/TradeTypes.h"
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>

class CTZ_PrePayDataManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
namespace Ui {
class TZDialog_PrePay;
}

// The pre-placed order entry tab: a security, leg 1 (trigger, direction, price type, price or a
// board level to follow, quantity) and optionally leg 2, armed once leg 1 is filled, written
// into the pre-placed order store; also opens a stored order for changing when the pre-placed
// orders view asks. Nothing is sent to the broker here: the trigger engine does that later.
// GUI thread.
class TZDialog_PrePay : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    explicit TZDialog_PrePay(QWidget* parent = nullptr);
    ~TZDialog_PrePay() override;

    // The main window's store (not owned); before any button is used.
    void setPrePayManager(CTZ_PrePayDataManager* store) { prePayManager = store; }
    CTZ_PrePayDataManager* store() const { return prePayManager; }
    Ui::TZDialog_PrePay* form() const { return ui; }

    // The name of an order price-type code; empty for a code without one.
    static QString priceTypeText(int priceType);

    // Read by the main window and tests.
    const QString& currentOrderNumber() const { return orderNumber; }
    const QString& currentCode() const { return stockCode; }
    int currentMarket() const { return market; }
    int currentSecurityType() const { return securityType; }
    int currentPriceDecimals() const { return priceDecimals; }
    int lastFocusedPriceBox() const { return focusedPriceBox; }
    bool followsLevel(int leg) const { return leg == 0 ? followPrice1 : followPrice2; }
    int followedLevel(int leg) const { return leg == 0 ? followLevel1 : followLevel2; }

    // The turns of the timers, public so that tests run them without waiting.
    void trackFocus();
    void onCodeTableTimer();

    // The two save buttons: a new order ("预埋") or the change of the shown one ("修改"); true
    // when the record went to the store.
    bool savePrePay(bool change);
    // Some holding of the code has at least quantity available.
    bool hasAvailableShares(const QString& code, std::int64_t quantity) const;
    // The quantity rules of a STAR-market order; side 1 buy, 2 sell; leg 1 or 2 for the texts.
    bool checkStarQuantity(const QString& code, std::int64_t quantity, int priceType, int side, int leg);

signals:
    void MarketAnslysisSignal(int nMarketType, const char* pStockCode);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    // The widgets and state of one leg, so that both legs run through the same code.
    struct Leg
    {
        int number;                      // 1 or 2, as the messages name it
        QComboBox* condition;
        QDoubleSpinBox* triggerPrice;
        QComboBox* direction;
        QComboBox* priceTypeBox;
        QDoubleSpinBox* entrustPrice;
        QComboBox* follow;
        QSpinBox* quantity;
        int& priceType;
        bool& followPrice;
        int& followLevel;
    };

    Leg leg(int index);
    void setLegEnabled(const Leg& l, bool enabled);
    void applyPriceInputs(const Leg& l);
    void refillPriceTypes();

    void onCodeTextChanged(const QString& text);
    void clearSecurity();
    void updateDecimals();
    void newOrder();
    void onFollowChanged(int legIndex, int index);
    void onBoardClicked(PRICETYPE level, void* snapshot);
    bool openForChange(const TZ_struPrePay& posted);
    void fillLeg(const Leg& l, const PrePayLeg& stored);
    void resetIdle();
    void resetIdleWithSettings();
    void disableInputs();
    void requestHoldings();

    // The checks of one leg and its fields in the record; false after a refusal (its box shown).
    bool saveLeg(const Leg& l, PrePayLeg fields);
    bool legOrderPrice(const Leg& l, std::int64_t& price);
    const CTZDCM_struStockMarketData* snapshotOfCode() const;
    void showBox(const QString& text, int width);

    Ui::TZDialog_PrePay* ui = nullptr;
    CTZ_PrePayDataManager* prePayManager = nullptr;   // not owned
    QTimer codeTableTimer;
    int securityType = 0;
    int priceType1 = -1;
    int priceType2 = -1;
    QString orderNumber;
    int priceDecimals = 2;
    bool codeValid = false;
    int market = -1;
    QString stockCode;
    CTZDCM_StockBasicInfoData basicInfo;
    bool noPriceLimit = false;
    bool followPrice1 = false;
    int followLevel1 = -1;
    bool followPrice2 = false;
    int followLevel2 = -1;
    QTimer focusTimer;
    int focusedPriceBox = -1;   // 0 and 2 the trigger boxes, 1 and 3 the order price boxes of leg 1 and 2
};
