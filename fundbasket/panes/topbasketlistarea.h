#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <QWidget>

class BasketModel;
class BasketView;
class DataManager;
class EtfComboBox;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;

// The upper pane of the module window: the basket of the current ETF with the basket-wide
// settings (units, order switches, price choice per side, sell share and rounding), the filter
// boxes of the basket table, the fund bar, the footer figures of both sides and the six trade
// buttons. The settings live in basketSet and go to the market worker after every change.
class TopBasketListArea : public QWidget
{
    Q_OBJECT

public:
    explicit TopBasketListArea(QWidget* parent = nullptr);
    ~TopBasketListArea() override;

    // Joins the pane, its table and its picker to the two workers; once, after they exist.
    void setDataManager(DataManager* dm);
    // Switches to an ETF: the whole 24-byte code field. Ignored while "锁定" is checked.
    void setEtfCode(QByteArray etfCode);
    QByteArray etfCode() const { return m_baEtfCode; }
    UiBasketSet basketSet() const { return m_basketSet; }

    void updateFundInfo(double usableFund, double securityValue, double totalFund);
    void updateBalanceInfo(double suspendValue, double limitUpValue, double limitDownValue);
    // 14 numbers: the ETF's prices and both sides' figures; 4: only both sides' counts and
    // order values; empty: every figure "-"; any other length is ignored.
    void updateBenefitInfo(QVariantList benefitInfo);
    void relayBasketTask(QString strArbPosIdentify, BasketBuySell basketBuySell);
    void relaySingleCalCount();

    BasketView* basketTable() const;
    // The height at which the area shows rows basket rows without scrolling up or down, with
    // the scroll bars that a narrow window brings.
    int heightForBasketRows(int rows) const;
    BasketModel* basketModel() const;
    EtfComboBox* etfBox() const;
    // Below the width of the one-line form the area stacks it: the sell half of the footer
    // under the buy half, the fund bar in two lines, the window buttons after the filters.
    // narrowWidth is the least width of that stacked form.
    bool isNarrow() const { return m_bNarrow; }
    // the basket rows the stacked form keeps in sight
    static constexpr int NarrowBasketRows = 6;
    int narrowWidth() const;

signals:
    void updateBasketCodeChanged(QByteArray etfCode);
    void updateBasketSetChanged(UiBasketSet set, bool isRefresh);
    void updateTitleChanged(QString text);
    void tradeButtonClicked(int tradeType, QString buttonName);
    void basketLocalTradeSignal(QString strArbPosIdentify, BasketBuySell basketBuySell);
    void singleCalCountSignal();
    void stkCostInfoSignal(CostRecord costRecord);
    void multipleClicked();
    void etfListClicked();
    void settingClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Form;

    void arrange(bool narrow);
    bool m_bNarrow = false;
    int m_nWideWidth = 0;     // least width of the one-line form
    int m_nNarrowWidth = 0;   // least width of the stacked one

    void setupForm();
    void setupSettingsRow();
    void setupFooter();
    void setupTable();
    void fillUnitBox();
    void connectSwitch(QAbstractButton* box, std::uint8_t UiBasketSet::*flag);
    void connectPriceBox(QComboBox* box, std::int32_t UiBasketSet::*priceType);
    void connectFloatBox(QComboBox* box, std::int32_t UiBasketSet::*floatTicks);
    void connectTradeButton(QAbstractButton* button, int tradeType);
    // A basket trade while constituents have no price: says which and sends nothing.
    bool refuseUnpricedBasket(int tradeType, const QString& buttonName);
    void connectSellShare(QAbstractButton* button, std::uint8_t share, float ratio);
    void onFilterClicked(QAbstractButton* box);
    void openStockTradeSet(int side);
    void onTableDoubleClicked(const QModelIndex& index);
    void sendBasketSet() { emit updateBasketSetChanged(m_basketSet, false); }

    Form* ui;
    QByteArray m_baEtfCode;
    UiBasketSet m_basketSet;
    DataManager* m_pDataManager = nullptr;
    QButtonGroup* m_pFilterGroup = nullptr;
};
