#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QDialog>

class UiDataManager;

// The buy or sell settings of one constituent of the basket: its own price mode, price level,
// float and the two flags of that side, in place of the basket-wide settings. The dialog only
// builds the record; the basket pane stores it after the user confirmed.
class BasketBuySellSet : public QDialog
{
    Q_OBJECT

public:
    explicit BasketBuySellSet(QWidget* parent = nullptr);
    ~BasketBuySellSet() override;

    // side 1 buy, 2 sell; store may be null, the form then stays as built.
    void setItem(const BasketListInfo& row, int side, UiDataManager* store);
    // All zero until "确定"; then the code and the one side's block.
    StockTradeSet stockTradeSet() const { return m_result; }

    // Stored price type -> row of the price-type box: the automatic level and anything not
    // offered show "自动盘口".
    static int priceTypeToIndex(int priceType);
    // Stored float ticks -> row of the float box: an offset not offered shows the first row.
    static int floatTicksToIndex(int floatTicks);

private:
    struct Form;

    void setupForm();
    void initControls();
    void refresh();
    void onModeChanged(int mode);
    void onOk();

    Form* ui;
    BasketListInfo m_item;
    int m_nSide = 0;
    UiDataManager* m_pStore = nullptr;
    StockTradeSet m_result;
};
