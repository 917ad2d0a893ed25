#pragma once

#include "frame/level2/Level2AccountRecord.h"
#include "include/MarketRecords.h"
#include <QString>

class Level2AccountDialog;
class Level2PurchaseDialog;

// The frame's Level1/Level2 market-data switch: it asks the market-data library for the Level2
// entitlement of a member account and reads the answer back, and keeps the market mode in
// ".\config\UserConfig.ini".
class Level2Controller
{
public:
    static constexpr int kEntitlementType = 1108;
    static constexpr int kStockMarketType = 10211;

    Level2Controller();
    ~Level2Controller();
    Level2Controller(const Level2Controller&) = delete;
    Level2Controller& operator=(const Level2Controller&) = delete;

    // Mode 1 back to Level1 (0); any other mode starts the switch to Level2: -1 after an
    // entitlement request or a failure, 1 when the member-account login runs.
    int SwitchMarketMode(int mode);
    bool CheckLevel2Right();
    int IsLevel2Requested() const { return m_level2Requested ? 1 : 0; }

    // 0 sent, -1 refused or no server.
    int SendLevel2Auth();
    // The first int32 of the library's answer, -1 without one.
    int ReadLevel2Auth();

    // "<program folder>/Data/RecordAccount.data"
    static QString RecordFilePath();

    int marketMode() const { return m_marketMode; }
    int serverId() const { return m_serverId; }
    const Level2AccountRecord& record() const { return m_record; }
    Level2AccountDialog* accountDialog() const { return m_accountDialog; }
    Level2PurchaseDialog* purchaseDialog() const { return m_purchaseDialog; }

private:
    bool CreateDialogs();
    bool FindStockServer();
    void ReleaseServerList();
    void WriteMarketMode(int mode);
    bool ReadRecord();
    void ClearRecord();
    void SaveRecord();
    QString SavedPhone() const;
    void RunMemberLogin();
    void OnMemberLogin(const QString& phone);

    int m_marketMode = 0;                 // 0 Level1, 1 Level2, as written to MarketMode
    bool m_level2Requested = false;
    int m_refusals = 0;                   // refusals in a row
    int m_serverId = -1;                  // the stock market-data server
    CTZDCMarketServerAccountInfo* m_servers = nullptr;   // the library's list, given back at the end
    int m_serverCount = 0;
    Level2AccountRecord m_record{};
    Level2AccountDialog* m_accountDialog = nullptr;
    Level2PurchaseDialog* m_purchaseDialog = nullptr;
};
