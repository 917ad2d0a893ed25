#pragma once

#include "platform/tradelink/TradeLinkRecords.h"
#include "serverpick/CSiteDialogFrame.h"
#include "serverpick/SiteRecords.h"
#include <vector>

class QStandardItemModel;
class QModelIndex;
class QCloseEvent;

namespace Ui {
class CDlgSiteSpeed;
}

// "站点测速": the trade sites of one account type and all market sites with their measured
// delay and state. It asks for no measurement itself: its parent, the communication
// settings dialog, runs the speed tests and passes every answer message on to it.
class CDlgSiteSpeed : public CSiteDialogFrame
{
    Q_OBJECT

public:
    // parent must be the communication settings dialog.
    CDlgSiteSpeed(int accountType, QWidget* parent);
    ~CDlgSiteSpeed() override;

    void SetMarketSites(const std::vector<TZ_MarketInfo>& sites, int current);
    // Also makes the parent pass speed answers on to this dialog.
    void SetTradeSites(const std::vector<TZ_TradeInfo>& sites, int current);
    void GetSelectSite(int& market, int& trade) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private slots:
    void on_rBtn_Trade_clicked();
    void on_rBtn_Market_clicked();
    void on_btn_Speed_clicked();
    void on_btn_Select_clicked();
    void on_btn_Cancel_clicked();
    void on_tV_MSite_doubleClicked(const QModelIndex& index);
    void on_tV_TSite_doubleClicked(const QModelIndex& index);

private:
    void ShowChosenTable();
    bool OnMarketSpeedAnswer(const char* head);
    bool OnTradeSpeedAnswer(char* head);
    void ShowRating(QStandardItemModel* model, int row, int rating, int delay);
    void ChooseMarketRow(int row);
    void ChooseTradeRow(int row);
    int FindTradeSiteOfRow(int row) const;
    int FindRowOfTradeSite(int site) const;
    void ColourRow(QStandardItemModel* model, int row, bool chosen);

    Ui::CDlgSiteSpeed* ui;
    QStandardItemModel* marketModel;
    QStandardItemModel* tradeModel;
    int accountType;
    std::vector<TZ_MarketInfo> marketSites;   // row r of the market table is site r
    std::vector<TZ_TradeInfo> tradeSites;     // every account type
    int selectedMarket = -1;
    int selectedTrade = -1;                   // index in tradeSites
    int tradeRowCount = -1;
};
