#pragma once

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;
class TZQBiz_QMarketBoard;

// The widgets of an order-entry form (the quick order and the sweep dialog): code, price
// type, price with its level choice, quantity, order buttons, the quantities shown, the three
// check boxes and the five-level board on the right. The sweep form has no creation and
// redemption buttons and a hint line instead.
class TZ_QOrderEntryForm
{
public:
    enum Variant { QuickOrder, Sweep };

    void setupUi(QWidget* dialog, Variant variant);

    QLabel* label = nullptr;
    QPushButton* btnEtfListInfo = nullptr;
    QLabel* labelFundAccount = nullptr;
    QLabel* labelFundAccountValue = nullptr;
    QLabel* labelStockCode = nullptr;
    QLineEdit* editStockCode = nullptr;
    QLabel* labelStockName = nullptr;
    QLabel* labelPriceType = nullptr;
    QComboBox* cmbPriceType = nullptr;
    QLabel* labelEntrustPrice = nullptr;
    QDoubleSpinBox* dSpinEntrustPrice = nullptr;
    QComboBox* cmbFloatType = nullptr;
    QLabel* labelEntrustAmount = nullptr;
    QSpinBox* iSpinEntrustAmount = nullptr;
    QPushButton* btnBuy = nullptr;
    QPushButton* btnSell = nullptr;
    QPushButton* btnPurchase = nullptr;      // quick order form only
    QPushButton* btnRedeem = nullptr;        // quick order form only
    QPushButton* btnCanBuy = nullptr;
    QPushButton* btnCanSell = nullptr;
    QPushButton* btnHold = nullptr;
    QLabel* labelHoldCostValue = nullptr;
    QCheckBox* checkFastKey = nullptr;
    QCheckBox* checkOrderConfirm = nullptr;
    QCheckBox* checkOrderClear = nullptr;
    QLabel* labelEntrustTip = nullptr;       // sweep form only
    TZQBiz_QMarketBoard* widgetMarketBoard = nullptr;
};
