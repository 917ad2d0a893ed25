#pragma once

#include "platform/win32/Win32Types.h"
#include "serverpick/CSiteDialogFrame.h"
#include "serverpick/SiteRecords.h"
#include <QString>
#include <vector>

class QLabel;
class QTimerEvent;

namespace Ui {
class CDlgSiteManager;
}

// "通讯设置": the market sites and the trade sites of one account type, the choice of the
// site each connection uses, the fastest-site and routing switches, and the site editor
// and speed-test dialogs. A market choice relinks the market servers at once; a trade
// choice only marks the site that the next login connects to first.
class CDlgSiteManager : public CSiteDialogFrame
{
    Q_OBJECT

public:
    CDlgSiteManager(int accountType, QWidget* parent = nullptr);
    ~CDlgSiteManager() override;

    // The speed-test dialog's window, to which every speed answer is passed on.
    void SetSpeedWnd(HWND wnd);
    // Starts both speed tests again when wnd is the speed-test dialog's window.
    void ReSpeedServer(HWND wnd);

    // Writes back what changed; the flags tell which side was written.
    void Save(bool& tradeChanged, bool& marketChanged, bool& reserved);

protected:
    void timerEvent(QTimerEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private slots:
    void on_btn_Cancel_clicked();
    void on_btn_MAdd_clicked();
    void on_btn_TAdd_clicked();
    void on_btn_MModify_clicked();
    void on_btn_TModify_clicked();
    void on_btn_MDelete_clicked();
    void on_btn_TDelete_clicked();
    void on_btn_SiteSpeed_clicked();
    void on_ckBox_MFast_clicked(bool checked);
    void on_ckBox_TFast_clicked(bool checked);
    void on_ckBox_AutoLink_clicked(bool checked);
    void on_cmBox_Market_currentIndexChanged(int index);
    void on_cmBox_Trade_currentIndexChanged(int index);
    void on_cmBox_Place_currentIndexChanged(int index);
    void on_cmBox_SysType_currentIndexChanged(int index);

private:
    void FindLinkedMarketSite();
    void FindLinkedTradeSite();
    void FillPlaceAndSystemLists();
    void FillMarketList(int select);
    void FillTradeList(int select);
    void ChooseMarketSite(int index);
    void ChooseTradeSite(int index);
    void LinkMarketServers(int start);
    void EndAllMarketServers();
    bool IsLinkedMarketSite(const TZ_MarketInfo& site);
    void SetMarketButtons(int index);
    void SetTradeButtons();
    void UpdateSpeedButton();
    void StartMarketSpeedTest();
    void StartTradeSpeedTest();
    void OnMarketSpeedAnswer(const char* head);
    void OnTradeSpeedAnswer(char* head);
    void ShowMark(QLabel* mark, bool good);
    int CurrentTradeSite() const;
    bool IsMarketIndex(int index) const;
    bool IsTradeIndex(int index) const;
    void EditSite(bool market, int index);
    // Tells the user and answers true when another site of the list has the entered name, or
    // the entered address and port within the same kind (sameKind(site)).
    template <typename Site, typename SameKind>
    bool RefusedAsDuplicate(const std::vector<Site>& sites, const Site& entered, int port, int index,
                            SameKind sameKind);
    void StoreMarketSite(const QString& name, bool domain, const QString& address, int port, int index);
    void StoreTradeSite(const QString& name, bool domain, const QString& address, int port, int index);

    Ui::CDlgSiteManager* ui;
    int accountType;
    std::vector<TZ_MarketInfo> marketSites;    // store order
    std::vector<TZ_TradeInfo> tradeSites;      // every account type, store order
    std::vector<TZ_MarketInfo> savedMarketSites;
    std::vector<TZ_TradeInfo> savedTradeSites;
    int linkedMarketIndex = -1;
    int linkedTradeIndex = -1;
    bool marketFastest = false;
    bool tradeAutoRouting = false;
    bool tradeFastest = false;
    bool savedMarketFastest = false;
    bool savedTradeAutoRouting = false;
    bool savedTradeFastest = false;
    bool ready = false;
    bool fillingMarket = false;
    bool fillingTrade = false;
    bool relinkOnMarketChoice = true;          // false while set-up selects the site already linked
    int tradeTimerId = -1;
    HWND speedWindow = 0;
    bool speedWindowSet = false;
};
