/*
 * Declares a tab that combines a position-aware base widget with trade and market data access, and
 * turns one chosen stock into an order. The controls feed m_direction, m_priceKind and
 * m_followMarket; these are gathered into m_settings, and pricing applies the settings to the one
 * entry in m_items. The stock fields are filled and cleared together, and an empty m_code means
 * that no stock is chosen. Requests are answered later by window messages, so the limits can lag
 * behind the choice of stock.
 */
#pragma once

#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include "spreadbook/common/CombRecords.h"
#include "spreadbook/tabs/CombTradeTab.h"
#include <QBasicTimer>
#include <QString>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TZ_QComboBox;

namespace comb {

// Single-stock adjust ("个股调整"): one stock, handled as a basket of one item, bought or sold
// into an open combination position of the current fund account.
class TZ_SingleAdjust : public CombTradeTab, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT
public:
    explicit TZ_SingleAdjust(QWidget* parent = nullptr);
    ~TZ_SingleAdjust() override;

    // The shell's calls.
    void activatePosition(const ArbPositionRecord& record) override { ActivatePosition(record.id); }
    void onPositionDeleted(bool all, const char* positionId) override { OnPositionDeleted(all, positionId); }

    void ActivatePosition(const char* positionId);
    void OnPositionDeleted(bool all, const char* positionId);
    // Sets or removes the not-traded mark on the item with this code and reprices if that
    // succeeded.
    void SetSampleTraded(const char* code, bool notTraded);

    void OnStockCodeChanged(const QString& text);
    void ClearStock();
    void LoadPositionList();
    void OnBtnNewPos();
    // Places one adjustment order into the chosen position after the checks and the user's
    // confirmation; the position is announced to the module whatever the outcome.
    void OnBtnTrade();
    void UpdateCanBuy();
    void UpdateCanSell();

    // "1234567" -> "1,234,567"
    static QString groupThousands(qint64 value);

    // What the tests read.
    const std::vector<BasketItemRecord>& items() const { return m_items; }
    const BasketOrderSettings& settings() const { return m_settings; }
    const QString& code() const { return m_code; }
    int market() const { return m_market; }
    bool hundredExempt() const { return m_hundredExempt; }
    bool followMarket() const { return m_followMarket; }
    int direction() const { return m_direction; }
    int codeTableTimerId() const { return m_timer.timerId(); }

protected:
    bool markSample(const char* code, bool notTraded) override;
    void recomputeMarkedSamples() override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void connectControls();
    void fillChoiceLists();
    void onDirectionChanged(int index);
    void togglePriceMode();
    void buildSettings();
    void recomputeSamples();
    void applySnapshotAnswer();
    std::int64_t canBuyPrice() const;
    // True when the user accepts, so it serves for notices and yes-or-no questions alike.
    bool showMessage(const QString& text, int width = 250, int sidePadding = 25);
    bool confirmOrder(const QString& positionId);
    bool directionsMatchPosition(const std::string& positionId);
    std::vector<ComEntrustItem> orderItems() const;
    bool findCombination(const std::string& positionId, std::string& comId);
    // A front of 0 reports a selection; OnBtnTrade passes 1 after an order.
    void announcePosition(const QString& positionId, LPARAM front);
    void showClosedTip(const std::string& positionId);

    // The controls are owned by the widget through Qt's parent chain, so they are not deleted
    // here.
    TZ_QComboBox* m_cmbSelectPos = nullptr;
    QPushButton* m_btnNewPos = nullptr;
    QLineEdit* m_lineEditStockCode = nullptr;
    QLabel* m_labelStockName = nullptr;
    QComboBox* m_cmbEntrustType = nullptr;
    QPushButton* m_btnEntrustPrice = nullptr;
    QComboBox* m_cmbEntrustPrice = nullptr;
    QDoubleSpinBox* m_doubleSpinBoxPrice = nullptr;
    QComboBox* m_cmbFloatPrice = nullptr;
    QSpinBox* m_spinEntrustAmount = nullptr;
    QPushButton* m_btnTrade = nullptr;
    QLabel* m_labelCanBuyValue = nullptr;
    QLabel* m_labelCanSellValue = nullptr;
    QLabel* m_labelTip = nullptr;   // "已平仓头寸不能进行"

    QString m_code;
    QString m_name;
    // -1 while no stock is chosen.
    int m_market = -1;
    // True for security classes 3 and 4, which may be bought in quantities that are not multiples
    // of 100. Known only once the snapshot is in.
    bool m_hundredExempt = false;
    // True from the choice of a stock until its first snapshot answer has set the price and the
    // limits.
    bool m_snapshotPending = false;
    BasketOrderSettings m_settings{};
    // 1 buys, 2 sells.
    int m_direction = 1;
    // Used only while m_followMarket is true; a typed price has a kind of its own.
    int m_priceKind = 23;
    bool m_followMarket = true;
    // Empty or exactly one entry.
    std::vector<BasketItemRecord> m_items;
    QBasicTimer m_timer;
};

} // namespace comb
