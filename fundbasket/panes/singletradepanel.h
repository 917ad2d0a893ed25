#pragma once

#include "include/SnapshotRecords.h"
#include "platform/tradehub/CTZMarketHKStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "platform/tradehub/FundAnswerRecords.h"
#include "platform/tradehub/StockTradeRecords.h"
#include <QByteArray>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class ClickableLabel;
class ClockTimer;
class CompleteLineEdit;
class DataManager;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QRadioButton;
class OperateHelper;
class SingleOrderSender;

// The order ticket of the module window: one code (Shenzhen or Shanghai stock, fund or ETF,
// or a Hong Kong share through one of the two connects), a price, an amount and the buy and
// sell buttons, with the account figures of the code around them. The query area holds three
// of them: both sides, buy only, sell only. All of it runs in the GUI thread; the worker
// objects it reads guard their own data.
class SingleTradePanel : public QWidget, public CTZTradeNormal, public CTZMarketHKStock
{
    Q_OBJECT

public:
    // Price kinds of Hong Kong orders, by the index of the kind box.
    static constexpr int HkPriceAuctionLimit = 10;    // "竞价限价"
    static constexpr int HkPriceEnhancedLimit = 11;   // "增强限价"
    static constexpr int HkPriceOddLotLimit = 12;     // "零股限价"
    // Trade exchanges of Hong Kong orders.
    static constexpr int HkExchangeShanghaiConnect = 13;
    static constexpr int HkExchangeShenzhenConnect = 14;
    static constexpr int AccountRetryMs = 1000;
    static constexpr int CodeListPollMs = 2000;
    // Bits of showPanelMessage's buttons and its results.
    static constexpr int ButtonOk = 0x400;
    static constexpr int ButtonCancel = 0x400000;
    static constexpr int ForecastMs = 1000;
    // Function id of the order answers.
    static constexpr int EntrustAnswerId = 110200;

    explicit SingleTradePanel(QWidget* parent = nullptr);
    ~SingleTradePanel() override;

    // Called once by the query area with the panel index 0, 1 or 2: the panel's window
    // becomes the market worker's snapshot target and the panel follows the window's state.
    void setDataManager(DataManager* dm, int panelIndex);
    // 0 both sides, 1 buy only, 2 sell only.
    void setTradeType(int type);
    int tradeType() const { return m_nTradeType; }
    // Recomputes the funds, buyable, sellable and holding figures of the code (visible panel
    // with a code only).
    void refreshAccountInfo();

    // Where the figures come from: the window's trade worker unless a test sets another.
    struct AccountSource
    {
        std::function<bool(CTZStockAnsFun0301* out)> findRmbFund;
        std::function<bool(const char* code, CTZStockAnsFun0302* out)> findHolding;
    };
    void setAccountSource(AccountSource source) { m_accountSource = std::move(source); }

    // Puts the code (local 8-bit, NUL padding allowed) into the code box.
    void setStockCodeText(QByteArray code);
    // A price clicked on the quote board: taken into the price box when the panel is visible
    // and the snapshot (412 bytes, 520 in Hong Kong mode) is of the panel's code.
    void setPriceFromBoard(QByteArray stockHQ, int priceType);

    // The module's message box: one at a time in the process; while one is open a further
    // call shows nothing and returns ButtonCancel. buttons: ButtonOk and/or ButtonCancel.
    static int showPanelMessage(QWidget* parent, const QString& text, int buttons);
    // Digits grouped by three with ','; a leading minus sign stays in front of the groups.
    static QString groupThousands(const QString& text);
    // "可用资金：" text of an available amount in yuan: whole yuan below 10,000,000, else
    // ten-thousands followed by "万".
    static QString availableFundText(double available);

    QString codeText() const;
    double priceValue() const;
    double amountValue() const;
    bool isHkMode() const { return m_bIsHk; }
    int hkExchange() const { return m_nHkExchange; }
    int hkPriceKind() const { return m_nHkPriceKind; }
    int hkUnit() const { return m_nHkUnit; }
    std::int64_t buyable() const { return m_nBuyable; }
    std::int64_t sellable() const { return m_nSellable; }
    std::int64_t redeemable() const { return m_nRedeemable; }
    std::int64_t inventoryGap() const { return m_nInventoryGap; }

    // The buy (1) or sell (2) button: the checks of the GUI thread, then the order goes to the
    // window's worker thread; returns at once.
    void onSendClicked(int side);
    // Asks the worker for the earning forecast of a visible panel's ETF code.
    void requestForecast();
    // The results of this panel's orders and forecasts (null before setDataManager).
    OperateHelper* orderResults() const;

signals:
    void stockCodeChanged(QByteArray code, int exchangeType, bool isHk);
    void sendStockCode(QByteArray code);

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void buildForm();
    void makeConnections();
    void startAccountRetries();
    void loadHkTables();
    void registerWindow(int index);
    void applyStockCode();
    void resetFigures();
    void applyHkCode(const QString& code);
    void applyShareCode(const QString& code);
    int chooseHkExchange(const CTZDCM_HKStockBasicInfoData* info) const;
    void setPriceDecimals(int decimals);
    void setHkMode(bool hk);
    void showForecastEarn(double earn);
    void connectResults(OperateHelper* helper);
    void showForecastResult(bool empty, double earn, qlonglong gap);
    void showAmountMessage(const QString& text);
    bool onStockSnapshot(const MSG* msg);
    void onEntrustAnswer(const MSG* msg);
    void reloadEtfUnits();
    void setAmountByFraction(double fraction);
    void setAmountFromFigure(std::int64_t figure);
    // The shares of one buy lot: the Hong Kong stock's board lot, 100 for everything else.
    std::int64_t buyLot() const;
    // True once both code tables were there and the completion list is set.
    bool loadCodeCompleter();
    // A timer that calls attempt every intervalMs of the terminal's clock until it returns true.
    ClockTimer* startPoll(int intervalMs, std::function<bool()> attempt);
    void showTradeButtons(bool buy);
    void onCurrentEtfCodeChanged(QByteArray etfCode);
    void onStockCodeAndAmount(QByteArray stockCode, qlonglong sellAmount);
    void onCurrentEtfInfoChanged();
    void onCurrentEtfCountChanged();
    // The amount of the module's current ETF when it is a known ETF: units x creation unit,
    // 0 when not positive; false when the current ETF is not known or not of code (when given).
    bool currentEtfAmount(const QString* code, std::int64_t* amount, QString* name, QByteArray* etfCode) const;

    DataManager* m_pDataManager = nullptr;
    bool m_bPriceFilled = false;
    QString m_strHkName;
    std::int64_t m_nBuyable = -1;
    std::int64_t m_nSellable = -1;
    std::int64_t m_nRedeemable = -1;
    std::int64_t m_nInventoryGap = -1;
    int m_nTradeType = 0;
    bool m_bIsHk = false;
    int m_nHkPriceKind = HkPriceEnhancedLimit;
    int m_nHkExchange = -1;
    int m_nHkUnit = 0;   // no trading-unit check before the first Hong Kong code
    CTZDCM_struStockMarketData m_snapshot{};   // copy of the last snapshot message
    AccountSource m_accountSource;
    // shared with the queued calls, which may still run after the panel went
    std::shared_ptr<SingleOrderSender> m_spSender;
    ClockTimer* m_pForecastTimer = nullptr;

    CompleteLineEdit* editStockCode = nullptr;
    QLabel* labelStockName = nullptr;
    QRadioButton* radioButtonHS = nullptr;
    QRadioButton* radioButtonHZ = nullptr;
    QLabel* label_4 = nullptr;
    QDoubleSpinBox* boxStockPrice = nullptr;
    QLabel* labelForecastEarn = nullptr;
    QDoubleSpinBox* boxEntrustAmount = nullptr;
    QComboBox* comboBoxLimitPriceType = nullptr;
    ClickableLabel* fractionLabels[4] = {};
    ClickableLabel* unitLabels[12] = {};
    QPushButton* btnBuy = nullptr;
    QPushButton* btnSell = nullptr;
    QPushButton* btnRedeem = nullptr;
    QPushButton* btnApply = nullptr;
    ClickableLabel* labelBuyable = nullptr;
    ClickableLabel* labelSellable = nullptr;
    QLabel* labelAvailableFund = nullptr;
    ClickableLabel* labelPossessHold = nullptr;
    ClickableLabel* labelLack = nullptr;
    ClickableLabel* labelHold = nullptr;
    QCheckBox* boxOrderUnconfirm = nullptr;
    QCheckBox* boxOrderClear = nullptr;
    QCheckBox* checkBoxSell = nullptr;
};
