#pragma once

#include "equitydesk/TZ_QBaseDataOwner.h"
#include "include/BasicInfoRecords.h"
#include "include/ETFRecords.h"
#include "platform/tradehub/CTZMarketStock.h"
#include "platform/tradehub/CTZTradeNormal.h"
#include <QBasicTimer>
#include <QString>
#include <QWidget>

// The data companion of an entry dialog that works on one security at a time (the quick
// order dialog, kind 0, and the sweep dialog, kind 2). A hidden widget that is also a trade
// and a stock market-data object: its window handle is the reply address of its requests, so
// the holdings, fund, snapshot and order answers arrive here; it resolves an entered code,
// loads ETF lists, tells the owner, and reports the first failed order of an answer.
class TZ_QBaseData : public QWidget, public CTZTradeNormal, public CTZMarketStock
{
    Q_OBJECT

public:
    static constexpr int KIND_QUICK_ORDER = 0;
    static constexpr int KIND_SWEEP = 2;

    TZ_QBaseData();
    ~TZ_QBaseData() override;

    // The owner (parent of every box shown here, called back when it implements
    // TZ_QBaseDataOwner) and its form's widgets; before anything else.
    void setOwner(int kind, QWidget* owner, const TZ_QEntryForm* form);
    void startLoading();
    QString fundAccount() const;
    bool selectCode(const QString& code);
    // The market server's code table is loaded: a code it does not list is not a security.
    bool codeTableLoaded() const { return codeTablePresent(); }
    void loadEtfInfo(const QString& code, int market);
    // Whether the market holds a creation/redemption list of the code (the members stay as they are).
    bool hasEtfList(const QString& etf, int etfMarket) const;
    void showEtfList();
    // Gives the ETF blocks back and forgets the creation/redemption code and list kind.
    void releaseEtfInfo();
    // The popup of the list loaded last, or the message that there is none.
    void showLoadedEtfList();
    bool isStarMarket() const { return securityType == 21; }
    // A back-end text as the message box's rich text that shows it unchanged.
    static QString plainBoxText(const QString& text);
    void setEntrustRequests(const CTZStockReqFun0200* records, int count, int capacity);

    void holdData(char*& records, int& count);
    void fundData(char*& records, int& count);
    void snapshotData(char*& records, int& count);
    void newIssueData(char*& records, int& count);
    int tradeLinkId() const { return m_nTradeServerId; }
    int marketServerId() const { return m_nMarketServerId; }
    HWND replyWindow() { return win32Handle(); }
    bool isRetrying() const { return retryTimer.isActive(); }
    int retryTimerId() const { return retryTimer.timerId(); }

    QString code;
    QString name;
    int market = -1;
    int securityType = 0;
    CTZDCM_StockBasicInfoData basicInfo;
    CTZMD_struETFRedemptionHead* etfHead = nullptr;
    CTZMD_struETFRedemptionCodeList* etfComponents = nullptr;
    QString etfCode;
    int etfType = 0;

protected:
    void timerEvent(QTimerEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, long* result) override;

private:
    HWND win32Handle();
    bool codeTablePresent() const { return m_pCodeTable && m_nCodeTableCount > 0; }
    void requestHoldingsAndFund();
    // Loads the code table while it is missing, asking the server to tell this window when
    // it comes; the owner hears of its first arrival.
    void loadCodeTable();
    void releaseEtf();
    void reportOrderAnswers();
    void showMessage(const QString& text);
    TZ_QBaseDataOwner* callbacks() const;

    // Asks for the funds again a moment after an order answer or a fill (a holdings change),
    // once for a burst of them, so that the buyable quantity follows what was spent.
    void askFundsSoon();

    QBasicTimer retryTimer;
    QBasicTimer fundsTimer;
    bool codeTableAsked = false;
    bool codeTableTold = false;
    QLineEdit* quickCodeEdit = nullptr;
    QDoubleSpinBox* quickPriceBox = nullptr;
    QLineEdit* sweepCodeEdit = nullptr;
    QWidget* owner = nullptr;
    int ownerKind = KIND_QUICK_ORDER;
};
