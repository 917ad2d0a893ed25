#pragma once

#include "fundbasket/common/etfrecords.h"
#include <QByteArray>
#include <QString>
#include <QWidget>

class DataManager;
class QPushButton;

// The upper pane of the module window: the basket of the current ETF with its settings and
// trade buttons. This holds the signals and slots the main widget wires and the three buttons
// of its settings row; the basket side fills in the rest.
class TopBasketListArea : public QWidget
{
    Q_OBJECT

public:
    explicit TopBasketListArea(QWidget* parent = nullptr);
    ~TopBasketListArea() override;

    void setDataManager(DataManager* dm);
    // Switches to an ETF: the whole 24-byte code field.
    void setEtfCode(QByteArray etfCode);
    QByteArray etfCode() const { return m_baEtfCode; }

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

private:
    DataManager* m_pDataManager = nullptr;
    QByteArray m_baEtfCode;
    QPushButton* btnEtfList = nullptr;
    QPushButton* btnSetting = nullptr;
    QPushButton* btnAdd = nullptr;
};
