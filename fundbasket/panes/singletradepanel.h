#pragma once

#include "include/SnapshotRecords.h"
#include <QByteArray>
#include <QWidget>

class DataManager;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The order ticket of the module window: one code, a price, an amount and the buy and sell
// buttons. The query area holds three of them (both sides, buy only, sell only). This holds
// what the main widget and the message bridge rely on; the order side fills in the rest.
class SingleTradePanel : public QWidget
{
    Q_OBJECT

public:
    explicit SingleTradePanel(QWidget* parent = nullptr);
    ~SingleTradePanel() override;

    // Called once by the query area with the panel index 0, 1 or 2: the panel's window
    // becomes the market worker's snapshot target and the panel follows the window's state.
    void setDataManager(DataManager* dm, int panelIndex);
    // 0 both sides, 1 buy only, 2 sell only.
    void setTradeType(int type);
    int tradeType() const { return m_nTradeType; }
    void refreshAccountInfo();

    // Puts the code (local 8-bit, NUL padding allowed) into the code box.
    void setStockCodeText(QByteArray code);
    // A price clicked on the quote board: taken into the price box when the panel is visible
    // and the snapshot (412 bytes) is of the panel's code.
    void setPriceFromBoard(QByteArray stockHQ, int priceType);

    QString codeText() const;
    double priceValue() const;

signals:
    void stockCodeChanged(QByteArray code, int exchangeType, bool isHk);
    void sendStockCode(QByteArray code);

protected:
    void showEvent(QShowEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    void buildForm();
    void applyStockCode();
    void registerWindow(int index);

    DataManager* m_pDataManager = nullptr;
    int m_nTradeType = 0;
    bool m_bPriceFilled = false;
    CTZDCM_struStockMarketData m_snapshot{};   // copy of the last snapshot message
    QLineEdit* editStockCode = nullptr;
    QLabel* labelStockName = nullptr;
    QDoubleSpinBox* boxStockPrice = nullptr;
    QDoubleSpinBox* boxEntrustAmount = nullptr;
    QPushButton* btnBuy = nullptr;
    QPushButton* btnSell = nullptr;
};
